/*
 * Tests parseBankFile, which turns a byte stream of sysex messages into entries that each hold a
 * preset's name, its parts and the slot taken from a preceding slot marker, or -1 when there is
 * none. BankBuilder concatenates markers, whole preset dumps and single messages in test order.
 * This lets cases interleave markers with broken, foreign or reordered parts. The cases fix the
 * rules: a marker applies to the next complete preset, a later marker replaces a pending one,
 * out-of-range markers are ignored, and a dropped preset takes its pending marker with it. The
 * last test writes a bank file and checks that the file round-trips.
 */
#include "core/BankFile.h"
#include "core/PresetFile.h"
#include "core/SupportedModels.h"
#include "support/DumpFixtures.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Index 0 of the supported models is used as the model under test, and index 1 as the foreign
// model.
ModelDescriptor tolvane() { return getSupportedModels()[0].descriptor; }
ModelDescriptor lusko() { return getSupportedModels()[1].descriptor; }

// Builds a bank message by message, in the order a test lists them.
class BankBuilder
{
public:
    BankBuilder& marker (int slot, const ModelDescriptor& model = tolvane())
    {
        return message (makeSlotMarker (model, slot));
    }

    // Appends every part of a dump in order; tests that need parts missing or out of order call
    // message() one part at a time instead.
    BankBuilder& preset (const Sysex::Dump& parts)
    {
        for (const auto& p : parts)
            message (p);
        return *this;
    }

    BankBuilder& message (const Sysex::Message& m)
    {
        bytes.append (m.data(), m.size());
        return *this;
    }

    juce::MemoryBlock bytes;
};

// Projects entries onto slots and names so that a whole bank can be compared with one EXPECT_EQ.
std::vector<int> slotsOf (const BankContents& contents)
{
    std::vector<int> slots;
    for (const auto& e : contents.entries)
        slots.push_back (e.slot);
    return slots;
}

juce::StringArray namesOf (const BankContents& contents)
{
    juce::StringArray names;
    for (const auto& e : contents.entries)
        names.add (e.name);
    return names;
}
} // namespace

TEST (BankFile, SlotMarkerLayout)
{
    struct Case
    {
        int slot;
        juce::uint8 high, low;
    };
    // The marker carries slot minus one as two 7-bit halves: 129 gives 128, which is 0x01 and
    // 0x00, and 360 gives 359, which is 2 * 128 + 103, so 0x02 and 0x67.
    const Case cases[] = { { 1, 0x00, 0x00 }, { 128, 0x00, 0x7F }, { 129, 0x01, 0x00 }, { 360, 0x02, 0x67 } };

    const auto model = tolvane();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        const auto m = makeSlotMarker (model, c.slot);
        // The checksum is the low 7 bits of the sum of the nonzero header bytes and the two slot
        // bytes; the zero bytes do not change the sum.
        const std::vector<juce::uint8> expected { 0xF0, model.manufacturerId, 0x7D, 0x00, 0x01, 0x00, c.high, c.low,
                                                  static_cast<juce::uint8> ((model.manufacturerId + 0x7D + 0x01 + c.high + c.low) & 0x7F),
                                                  0xF7 };
        EXPECT_EQ (m, expected);
    }
}

TEST (BankFile, SinglePresetFileIsABankOfOne)
{
    const auto dump = makePresetDump (tolvane(), "Solo", 3);
    const auto contents = parseBankFile (tolvane(), joinMessages (dump));

    ASSERT_EQ (contents.entries.size(), 1u);
    EXPECT_EQ (contents.entries[0].name, "Solo");
    // A file of one preset without a marker still gives one entry, with slot -1.
    EXPECT_EQ (contents.entries[0].slot, -1);
    EXPECT_EQ (contents.entries[0].parts, dump);
}

TEST (BankFile, MarkersAndInterruptions)
{
    const auto m = tolvane();
    const auto a = makePresetDump (m, "A", 2);
    const auto b = makePresetDump (m, "B", 3);
    const auto c = makePresetDump (m, "C");
    const auto other = makePresetDump (lusko(), "Other", 2);

    struct Case
    {
        const char* what;
        BankBuilder bank;
        std::vector<int> slots;
        juce::StringArray names;
    };
    // Slots line up with names: "A", "B", "C" with markers 12 and 300 give 12, -1, 300, because a
    // marker is used up by the preset right after it. Marker 361 lies past the slot count, so it
    // is ignored and the pending 5 survives. In "two markers in a row" the later 6 wins. A marker
    // met inside B's parts is held for A, the next preset that completes.
    const Case cases[] = {
        { "markers on the first and third", BankBuilder().marker (12).preset (a).preset (b).marker (300).preset (c),
          { 12, -1, 300 }, { "A", "B", "C" } },
        { "marker past the slot count", BankBuilder().marker (361).preset (a), { -1 }, { "A" } },
        { "marker past the slot count keeps an earlier one", BankBuilder().marker (5).marker (361).preset (a), { 5 }, { "A" } },
        { "two markers in a row", BankBuilder().marker (5).marker (6).preset (a).preset (c), { 6, -1 }, { "A", "C" } },
        { "marker inside a preset is for the next",
          BankBuilder().message (b[0]).marker (40).message (b[1]).message (b[2]).preset (a), { -1, 40 }, { "B", "A" } },
        { "parts out of order", BankBuilder().message (b[0]).message (b[2]).message (b[1]).preset (c), { -1 }, { "C" } },
        { "new preset before the last one ended", BankBuilder().message (b[0]).message (b[1]).preset (a), { -1 }, { "A" } },
        { "dropped preset takes its marker along", BankBuilder().marker (9).message (b[0]).preset (a), { -1 }, { "A" } },
        { "part with another part count", BankBuilder().message (b[0]).message (a[1]).message (b[2]).preset (c), { -1 }, { "C" } },
        { "unfinished at the end", BankBuilder().preset (c).message (b[0]).message (b[1]), { -1 }, { "C" } },
        { "another model's presets", BankBuilder().preset (other).preset (a).preset (other), { -1 }, { "A" } },
        { "stray bytes and foreign messages", BankBuilder().message ({ 0x01, 0x02 }).message ({ 0xF0, 0x43, 0x10, 0xF7 }).preset (a),
          { -1 }, { "A" } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.what);
        const auto contents = parseBankFile (m, tc.bank.bytes);
        EXPECT_EQ (slotsOf (contents), tc.slots);
        EXPECT_EQ (namesOf (contents), tc.names);
    }
}

TEST (BankFile, MarkersOfAnotherMakerAreNotMarkers)
{
    auto foreign = makeSlotMarker (tolvane(), 20);
    // Only the maker byte changes, and the checksum is recomputed. The marker is therefore
    // rejected for its maker alone, not for a bad checksum.
    foreign[1] = 0x41;
    fixChecksum (foreign);

    const auto contents = parseBankFile (tolvane(), BankBuilder().message (foreign).preset (makePresetDump (tolvane(), "A")).bytes);
    EXPECT_EQ (slotsOf (contents), std::vector<int> { -1 });
}

TEST (BankFile, MarkerChecksumIsNotVerified)
{
    auto marker = makeSlotMarker (tolvane(), 33);
    // Byte 8 is the marker's checksum in the layout above; corrupting it still leaves slot 33
    // assigned.
    marker[8] ^= 0x55;
    const auto contents = parseBankFile (tolvane(), BankBuilder().message (marker).preset (makePresetDump (tolvane(), "A")).bytes);
    EXPECT_EQ (slotsOf (contents), std::vector<int> { 33 });
}

TEST (BankFile, UnnamedPresetsAreNumberedAmongTheEntriesRead)
{
    const auto m = tolvane();
    const auto named = makePresetDump (m, "First");
    // A name field holding no printable name gets a generated "Preset N", where N counts entries
    // actually read. That is why the dropped broken preset makes the unnamed one "Preset 1", and
    // why a name of 24 spaces stays empty instead of being numbered.
    const auto unnamed = makePresetDumpWithNameField (m, { 0x01, 0x00 });
    const auto spaces = makePresetDumpWithNameField (m, std::vector<juce::uint8> (24, ' '));
    auto broken = makePresetDump (m, "Broken", 2);

    EXPECT_EQ (namesOf (parseBankFile (m, BankBuilder().preset (named).preset (unnamed).bytes)),
               juce::StringArray ({ "First", "Preset 2" }));
    EXPECT_EQ (namesOf (parseBankFile (m, BankBuilder().message (broken[0]).preset (unnamed).bytes)),
               juce::StringArray ({ "Preset 1" }));
    EXPECT_EQ (namesOf (parseBankFile (m, BankBuilder().preset (spaces).preset (unnamed).bytes)),
               juce::StringArray ({ "", "Preset 2" }));
}

TEST (BankFile, CompletePartsThatFailValidationAreDropped)
{
    // All parts arrive in order, but the first is too short to hold a name.
    const auto m = tolvane();
    // Its parts arrive complete and in order, yet validation rejects it for its length alone;
    // fixChecksum keeps the checksum out of the reason.
    Sysex::Message tooShort { 0xF0, m.manufacturerId, m.modelId, 0x00, 0x10, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0xF7 };
    fixChecksum (tooShort);

    const auto contents = parseBankFile (m, BankBuilder().marker (3).message (tooShort).preset (makePresetDump (m, "Next")).bytes);
    EXPECT_EQ (namesOf (contents), juce::StringArray ({ "Next" }));
    // Marker 3 was pending when the invalid preset completed, so it is gone and "Next" gets -1.
    EXPECT_EQ (slotsOf (contents), std::vector<int> { -1 }) << "the marker went with the dropped preset";
}

TEST (BankFile, EmptyAndForeignDataGiveNoEntries)
{
    // Empty input, only another model's preset, and markers with no preset after them all give no
    // entries.
    EXPECT_TRUE (parseBankFile (tolvane(), {}).entries.empty());
    EXPECT_TRUE (parseBankFile (tolvane(), joinMessages (makePresetDump (lusko(), "L"))).entries.empty());
    EXPECT_TRUE (parseBankFile (tolvane(), BankBuilder().marker (4).marker (5).bytes).entries.empty());
}

TEST (BankFile, ExportedBankParsesBackIntoTheSamePresetsAndSlots)
{
    // Library files as the export meets them: some with a slot prefix, some without.
    const auto model = tolvane();
    TemporaryFolder folder;
    struct Source
    {
        const char* fileName;
        const char* presetName;
        int parts;
    };
    // Two of the file names carry a slot prefix and one does not, so the expected slots 1, -1,
    // 129, 360 follow the file names, not the order.
    const Source sources[] = {
        { "001_Init.syx", "Init", 1 }, { "Brass Stab.syx", "Brass Stab", 2 }, { "129_Wide Pad.syx", "Wide Pad", 4 },
        { "360_Last.syx", "Last", 3 },
    };

    juce::MemoryBlock bank;
    std::vector<Sysex::Dump> written;
    for (const auto& s : sources)
    {
        const auto file = folder.getChildFile (s.fileName);
        writeMessages (file, makePresetDump (model, s.presetName, s.parts, 4));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto parts = splitSysex (bytes);
        ASSERT_TRUE (isValidPresetDump (model, parts));
        // Only a prefix of at least 1 adds a marker; "Brass Stab.syx" has none and is written
        // without one.
        if (const auto slot = parseSlotPrefix (file, model.slotCount); slot >= 1)
        {
            const auto marker = makeSlotMarker (model, slot);
            bank.append (marker.data(), marker.size());
        }
        appendMessages (bank, parts);
        written.push_back (parts);
    }

    const auto bankFile = folder.getChildFile ("bank.syx");
    ASSERT_TRUE (bankFile.replaceWithData (bank.getData(), bank.getSize()));
    juce::MemoryBlock readBack;
    ASSERT_TRUE (bankFile.loadFileAsData (readBack));

    const auto contents = parseBankFile (model, readBack);
    ASSERT_EQ (contents.entries.size(), 4u);
    EXPECT_EQ (slotsOf (contents), (std::vector<int> { 1, -1, 129, 360 }));
    for (size_t i = 0; i < contents.entries.size(); ++i)
    {
        SCOPED_TRACE (sources[i].fileName);
        EXPECT_EQ (contents.entries[i].name, sources[i].presetName);
        // Parts must come back byte for byte, not just the names.
        EXPECT_EQ (contents.entries[i].parts, written[i]);
    }

    // The same bytes parsed for the other model find nothing, because every preset and marker here
    // belongs to the first model.
    EXPECT_TRUE (parseBankFile (lusko(), readBack).entries.empty()) << "the import's other model finds nothing";
}
