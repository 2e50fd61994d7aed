/*
 * Exercises the SysEx helpers against the first supported model. It covers request and store
 * framing, the checksum, two-byte slot numbers, and the recognition and validation of multi-part
 * preset dumps. It also covers reading and writing the name and category in a dump's first part,
 * and cutting raw bytes into F0..F7 messages. Parts come from the makeDumpPart and makePresetDump
 * fixtures; as the cases edit them, byte 3 is the device id, byte 4 the command, byte 6 the part
 * count and byte 7 the part number.
 */
#include "core/SupportedModels.h"
#include "core/Sysex.h"
#include "support/DumpFixtures.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Built once and returned by reference; tests that need another device id take a copy.
const ModelDescriptor& tolvane()
{
    static const auto model = getSupportedModels()[0].descriptor;
    return model;
}

Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

// Builds a single 40-byte part whose 24-byte name field at offset 10 is zeroed and then filled
// from the front, so bytes after the given ones stay zero.
Bytes withName (std::initializer_list<juce::uint8> field)
{
    auto part = makeDumpPart (tolvane(), 1, 1, 40);
    std::fill (part.begin() + 10, part.begin() + 34, juce::uint8 (0));
    std::copy (field.begin(), field.end(), part.begin() + 10);
    return part;
}

std::optional<juce::String> nameOf (const Bytes& part)
{
    return readDumpName (tolvane(), part.data(), part.size());
}
} // namespace

// The frame is F0, manufacturer, model, device id, command, a zero byte, payload, checksum, F7.
// The checksum is the low 7 bits of the sum of bytes 1 to size-3, here manufacturer + model + 0 +
// 0x40 + 0.
TEST (SysexFrame, RequestWithoutPayloadIsEightBytes)
{
    const auto& m = tolvane();
    const auto bytes = bytesOf (buildRequest (m, 0x40, {}));
    const juce::uint8 c = static_cast<juce::uint8> ((m.manufacturerId + m.modelId + 0x40) & 0x7F);
    EXPECT_EQ (bytes, (Bytes { 0xF0, m.manufacturerId, m.modelId, 0x00, 0x40, 0x00, c, 0xF7 }));
}

TEST (SysexFrame, RequestCarriesPayloadAndDeviceId)
{
    auto m = tolvane();
    m.deviceId = 5;
    const auto bytes = bytesOf (buildRequest (m, 0x20, { 0x00, 0x00, 0x02, 0x67 }));
    ASSERT_EQ (bytes.size(), 12u);
    EXPECT_EQ (bytes[3], 5);
    EXPECT_EQ (bytes[4], 0x20);
    EXPECT_EQ (bytes[5], 0x00);
    EXPECT_EQ (Bytes (bytes.begin() + 6, bytes.begin() + 10), (Bytes { 0x00, 0x00, 0x02, 0x67 }));
    // computeChecksum takes the whole framed message, so it recomputes what buildRequest wrote
    // into byte 10.
    EXPECT_EQ (bytes[10], computeChecksum (bytes.data(), bytes.size()));
    EXPECT_EQ (bytes.back(), 0xF7);
}

TEST (SysexChecksum, SumsBytesOneToSizeMinusThreeAndWraps)
{
    struct Case { const char* what; Bytes message; juce::uint8 expected; };
    // Expected sums: 0x01 + 0x02 + 0x40 = 0x43; 0x7F + 0x7F + 0x02 = 0x100, whose low 7 bits are
    // 0; a 4-byte message sums only byte 1.
    const Case cases[] = {
        { "no payload", { 0xF0, 0x01, 0x02, 0x00, 0x40, 0x00, 0x00, 0xF7 }, 0x43 },
        // 0x7F * 4 + 0x03 = 0x1FF: the 8-bit sum wraps and keeps the low 7 bits.
        { "sum of 0x1FF", { 0xF0, 0x7F, 0x7F, 0x7F, 0x7F, 0x03, 0x55, 0xF7 }, 0x7F },
        { "sum of 0x100", { 0xF0, 0x7F, 0x7F, 0x02, 0x00, 0xF7 }, 0x00 },
        { "ignores F0, old checksum and F7", { 0xF0, 0x05, 0x7E, 0xF7 }, 0x05 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = c.message;
        fixChecksum (m);
        EXPECT_EQ (m[m.size() - 2], c.expected);
        EXPECT_EQ (m.back(), 0xF7);
    }
}

TEST (SysexChecksum, TooShortMessagesAreLeftAlone)
{
    // Empty, one-byte and two-byte messages have no checksum slot between F0 and F7, so they must
    // come back unchanged.
    for (Bytes m : { Bytes {}, Bytes { 0xF0 }, Bytes { 0xF0, 0xF7 } })
    {
        const auto before = m;
        fixChecksum (m);
        EXPECT_EQ (m, before);
    }
}

TEST (SysexSlots, EncodeAndDecode)
{
    struct Case { int slot; juce::uint8 high, low; };
    // Slots are 1-based, and slot-1 is split into 7-bit halves: slot 360 gives 359 = 2 × 128 +
    // 103, so 0x02, 0x67.
    const Case cases[] = { { 1, 0x00, 0x00 }, { 128, 0x00, 0x7F }, { 129, 0x01, 0x00 }, { 256, 0x01, 0x7F }, { 360, 0x02, 0x67 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        const auto e = encodeSlot (c.slot);
        EXPECT_EQ (e[0], c.high);
        EXPECT_EQ (e[1], c.low);
        EXPECT_EQ (decodeSlot (e[0], e[1]), c.slot);
    }
}

TEST (SysexStore, BuiltFromStoredPart)
{
    auto m = tolvane();
    auto part = makeDumpPart (m, 3, 2, 100);
    part[3] = 0x09; // a stored part from another device id
    part[5] = 0x44;
    part[part.size() - 2] = 0x00; // stale checksum must not be copied

    // The device id and byte 5 in the header come from the model and zero, not from the part. The
    // layout is an 8-byte header with command 0x13 and slot 129 as 0x01 0x00, then the part's
    // count and number, then its bytes from 8 up to its checksum, then a new checksum and F7. A
    // 100-byte part gives 8 + 2 + 90 + 2 = 102.
    const auto store = bytesOf (buildStoreMessage (m, part, 129));
    ASSERT_EQ (store.size(), 102u);
    EXPECT_EQ (Bytes (store.begin(), store.begin() + 8), (Bytes { 0xF0, m.manufacturerId, m.modelId, 0x00, 0x13, 0x00, 0x01, 0x00 }));
    EXPECT_EQ (store[8], 3);
    EXPECT_EQ (store[9], 2);
    EXPECT_TRUE (std::equal (part.begin() + 8, part.end() - 2, store.begin() + 10));
    EXPECT_EQ (store[store.size() - 2], computeChecksum (store.data(), store.size()));
    EXPECT_EQ (store.back(), 0xF7);
}

TEST (SysexDump, IsDumpMessage)
{
    const auto& m = tolvane();
    const auto good = makeDumpPart (m, 2, 2, 12);
    struct Case { const char* what; size_t index; juce::uint8 value; bool expected; };
    // Each case edits one byte of a good 12-byte part: maker, model and command are checked, and
    // so is a part number in 1..count, but the device id is not.
    const Case cases[] = {
        { "well formed", 0, 0xF0, true },
        { "not SysEx", 0, 0x90, false },
        { "other maker", 1, 0x41, false },
        { "other model", 2, 0x7E, false },
        { "other device id is fine", 3, 0x05, true },
        { "other command", 4, 0x11, false },
        { "part count 0", 6, 0x00, false },
        { "part number 0", 7, 0x00, false },
        { "part number above count", 7, 0x03, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = good;
        p[c.index] = c.value;
        EXPECT_EQ (isDumpMessage (m, p.data(), p.size()), c.expected);
    }
    EXPECT_FALSE (isDumpMessage (m, nullptr, 12));
    // The given length is what counts, not the buffer: 9 bytes is refused even though 12 are
    // there.
    EXPECT_FALSE (isDumpMessage (m, good.data(), 9));
}

TEST (SysexDump, ValidPresetDump)
{
    const auto& m = tolvane();
    const auto two = makePresetDump (m, "Two", 2, 1, 30);

    // A dump must be non-empty with its parts in order, and 127 parts is the most accepted.
    EXPECT_FALSE (isValidPresetDump (m, {}));
    EXPECT_TRUE (isValidPresetDump (m, two));
    EXPECT_FALSE (isValidPresetDump (m, { two[1], two[0] }));
    EXPECT_TRUE (isValidPresetDump (m, makePresetDump (m, "Max", 127, 1, 26)));

    Sysex::Dump tooMany;
    // These are 128 parts that all claim a count of 127, with part numbers capped at 127, so the
    // count cannot match.
    for (int i = 1; i <= 128; ++i)
        tooMany.push_back (makeDumpPart (m, 127, std::min (i, 127), 36));
    EXPECT_FALSE (isValidPresetDump (m, tooMany));

    EXPECT_FALSE (isValidPresetDump (m, { makeDumpPart (m, 1, 1, 35) }));
    // 36 bytes is the shortest first part accepted.
    EXPECT_TRUE (isValidPresetDump (m, { makeDumpPart (m, 1, 1, 36) }));

    struct Case { const char* what; size_t part; ptrdiff_t index; juce::uint8 value; bool expected; };
    // Negative indices count from the end: -2 is the checksum and -1 the F7. Checksum, device id
    // and byte 5 go unchecked, while count, closing F7, model and command are checked.
    const Case cases[] = {
        { "wrong checksum", 0, -2, 0x00, true },
        { "other device id", 1, 3, 0x09, true },
        { "byte 5 set", 0, 5, 0x33, true },
        { "count disagrees with parts", 1, 6, 0x03, false },
        { "missing F7", 1, -1, 0x00, false },
        { "other model", 0, 2, 0x7E, false },
        { "not a dump part", 1, 4, 0x13, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto parts = two;
        auto& p = parts[c.part];
        p[c.index >= 0 ? static_cast<size_t> (c.index) : p.size() - static_cast<size_t> (-c.index)] = c.value;
        EXPECT_EQ (isValidPresetDump (m, parts), c.expected);
    }
}

TEST (SysexDump, ReadName)
{
    struct Case { const char* what; Bytes field; std::optional<juce::String> expected; };
    // Leading unprintable bytes are skipped, the name runs to the next unprintable byte, and
    // spaces are then trimmed. Bytes 0x1F and below, and 0x7F and above, count as unprintable.
    // With no printable byte there is no name.
    const Case cases[] = {
        { "only zeros", {}, std::nullopt },
        { "leading spaces", { ' ', ' ', 'P', 'a', 'd' }, juce::String ("Pad") },
        { "leading unprintables", { 0x01, 0x02, 'P', 'a', 'd' }, juce::String ("Pad") },
        { "stops at first unprintable", { 'P', 'a', 'd', 0x00, 'L', 'e', 'a', 'd' }, juce::String ("Pad") },
        { "high bytes are unprintable", { 0x80, 0xFF, 'K', 'e', 'y', 0xE9, 's' }, juce::String ("Key") },
        { "only unprintables", { 0x7F, 0x1F, 0x80 }, std::nullopt },
        { "trailing spaces trimmed", { 'B', 'a', 's', 's', ' ', ' ' }, juce::String ("Bass") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto part = makeDumpPart (tolvane(), 1, 1, 40);
        std::fill (part.begin() + 10, part.begin() + 34, juce::uint8 (0));
        std::copy (c.field.begin(), c.field.end(), part.begin() + 10);
        EXPECT_EQ (nameOf (part), c.expected);
    }
}

TEST (SysexDump, ReadNameFieldEdges)
{
    auto spaces = withName ({});
    std::fill (spaces.begin() + 10, spaces.begin() + 34, juce::uint8 (' '));
    // Spaces are printable, so a name is found but trims to empty, unlike an all-zero field.
    ASSERT_TRUE (nameOf (spaces).has_value());
    EXPECT_TRUE (nameOf (spaces)->isEmpty());

    auto full = withName ({});
    for (int i = 0; i < 24; ++i)
        full[static_cast<size_t> (10 + i)] = static_cast<juce::uint8> ('A' + i);
    EXPECT_EQ (nameOf (full), juce::String ("ABCDEFGHIJKLMNOPQRSTUVWX"));

    // Names are read only from a first part: part 2 gives nothing even with text at the offset.
    auto second = makePresetDump (tolvane(), "Pad", 2, 1, 30)[1];
    std::copy_n ("Pad", 3, second.begin() + 10);
    EXPECT_FALSE (nameOf (second).has_value());

    const auto cut = withName ({ 'P', 'a', 'd' });
    // The field ends at byte 34, so a 33-byte length yields nothing.
    EXPECT_FALSE (readDumpName (tolvane(), cut.data(), 33).has_value());
    EXPECT_EQ (readDumpName (tolvane(), cut.data(), 34), juce::String ("Pad"));
}

TEST (SysexDump, ReadCategory)
{
    struct Case { int part; juce::uint8 byte9; std::optional<int> expected; };
    // Byte 9 of a first part holds the category, valid from 0 to 18; other parts give nothing.
    const Case cases[] = { { 1, 0, 0 }, { 1, 18, 18 }, { 1, 19, std::nullopt }, { 1, 0xFF, std::nullopt }, { 2, 3, std::nullopt } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.byte9);
        auto p = makeDumpPart (tolvane(), 2, c.part, 40);
        p[9] = c.byte9;
        EXPECT_EQ (readDumpCategory (tolvane(), p.data(), p.size()), c.expected);
    }
}

TEST (SysexDump, WriteName)
{
    struct Case { const char* what; juce::String name; Bytes expectedField; std::optional<juce::String> readBack; };
    const auto thirty = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    Bytes first24;
    for (int i = 0; i < 24; ++i)
        first24.push_back (static_cast<juce::uint8> (thirty[i]));
    // A character outside the accepted range, é here, leaves its zero, but later characters still
    // land at their own index, so reading stops at "Pa". An empty name leaves an all-zero field,
    // which reads back as no name.
    const Case cases[] = {
        { "short name padded", "Pad", { 'P', 'a', 'd' }, juce::String ("Pad") },
        { "cut after 24", thirty, first24, thirty.substring (0, 24) },
        { "out of range character leaves zero in place", juce::String::fromUTF8 ("Pa\xc3\xa9" "d"), { 'P', 'a', 0, 'd' }, juce::String ("Pa") },
        { "empty clears", "", {}, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Filling with 0x55 shows that the whole 24-byte field is cleared before writing, while
        // bytes 9 and 34 beside it keep their value.
        auto part = makeDumpPart (tolvane(), 1, 1, 40, 0x55);
        writeDumpName (tolvane(), part, c.name);
        Bytes expected (24, 0);
        std::copy (c.expectedField.begin(), c.expectedField.end(), expected.begin());
        EXPECT_EQ (Bytes (part.begin() + 10, part.begin() + 34), expected);
        EXPECT_EQ (part[9], 0x55) << "bytes outside the field are untouched";
        EXPECT_EQ (part[34], 0x55);
        EXPECT_EQ (nameOf (part), c.readBack);
    }

    // A part shorter than the field's end is left untouched.
    auto tooShort = makeDumpPart (tolvane(), 1, 1, 33, 0x55);
    const auto before = tooShort;
    writeDumpName (tolvane(), tooShort, "Pad");
    EXPECT_EQ (tooShort, before);
}

TEST (SysexSplit, CutsMessagesFromF0ToF7)
{
    struct Case { const char* what; Bytes input; std::vector<Bytes> expected; };
    // A message runs from an F0 to the next F7. Bytes outside a message, a lone F7 and an
    // unfinished tail are dropped, and an F0 inside a message is kept as data.
    const Case cases[] = {
        { "stray bytes and unfinished tail", { 0x00, 0xF0, 0x01, 0xF7, 0x55, 0xF0, 0x02 }, { { 0xF0, 0x01, 0xF7 } } },
        { "empty", {}, {} },
        { "back to back", { 0xF0, 0xF7, 0xF0, 0x03, 0xF7 }, { { 0xF0, 0xF7 }, { 0xF0, 0x03, 0xF7 } } },
        { "inner F0 is data", { 0xF0, 0x01, 0xF0, 0x02, 0xF7 }, { { 0xF0, 0x01, 0xF0, 0x02, 0xF7 } } },
        { "lone F7 skipped", { 0xF7, 0xF0, 0x01, 0xF7 }, { { 0xF0, 0x01, 0xF7 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (splitSysex (juce::MemoryBlock (c.input.data(), c.input.size())), c.expected);
    }
}

TEST (SysexSplit, FileOfDumpRoundTrips)
{
    const auto dump = makePresetDump (tolvane(), "Round Trip", 3, 4, 70);
    // joinMessages concatenates the parts, and splitting gives them back byte for byte; name and
    // category come from part 0.
    const auto parts = splitSysex (joinMessages (dump));
    EXPECT_EQ (parts, dump);
    EXPECT_TRUE (isValidPresetDump (tolvane(), parts));
    EXPECT_EQ (readDumpName (tolvane(), parts[0].data(), parts[0].size()), juce::String ("Round Trip"));
    EXPECT_EQ (readDumpCategory (tolvane(), parts[0].data(), parts[0].size()), 4);
}

// A file's content is judged in place exactly as its split messages would be.
TEST (SysexSplit, PresetFileContentJudgedAsItsMessages)
{
    const auto& m = tolvane();
    auto block = [] (std::initializer_list<Sysex::Dump> dumps, const Bytes& tail = {})
    {
        juce::MemoryBlock b;
        for (const auto& d : dumps)
            appendMessages (b, d);
        b.append (tail.data(), tail.size());
        return b;
    };
    const auto two = makePresetDump (m, "Two", 2, 1, 30);
    const auto max = makePresetDump (m, "Max", 127, 1, 26);
    Sysex::Dump strayBetween { two[0], { 0x01, 0x02 }, two[1] }; // the stray bytes hold no F0
    Sysex::Dump oneTooMany = max;
    oneTooMany.push_back ({ 0xF0, 0xF7 });

    struct Case { const char* what; juce::MemoryBlock bytes; bool valid; };
    // A file is valid only when its messages form exactly one dump. Stray non-F0 bytes and an
    // unfinished tail are ignored, but an extra message (even a bare F0 F7), a second preset, or
    // no message at all makes it invalid.
    const Case cases[] = {
        { "two parts", block ({ two }), true },
        { "stray bytes between and after", block ({ strayBetween }, { 0x7F }), true },
        { "unfinished message after", block ({ two }, { 0xF0, 0x01 }), true },
        { "127 parts", block ({ max }), true },
        { "a 128th message", block ({ oneTooMany }), false },
        { "two presets", block ({ two, two }), false },
        { "parts swapped", block ({ { two[1], two[0] } }), false },
        { "first part too short", block ({ { makeDumpPart (m, 1, 1, 35) } }), false },
        { "empty", {}, false },
        { "no message", block ({}, { 0x01, 0xF7, 0x02 }), false },
        { "junk pairs", block ({ Sysex::Dump (1000, Bytes { 0xF0, 0xF7 }) }), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isValidPresetFile (m, c.bytes), c.valid);
        // The same verdict must come from splitting first, so the in-place file check and
        // splitSysex agree on every case.
        EXPECT_EQ (isValidPresetDump (m, splitSysex (c.bytes)), c.valid);
    }
}
