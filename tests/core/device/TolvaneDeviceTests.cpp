/*
 * Feeds hand-built SysEx frames straight into the device's MIDI input callback and checks what it
 * keeps: which messages it drops, how dump parts are collected and capped, how multi-part name
 * lists are put together and applied to the slot table only when their last part arrives, and how
 * device information is read. The DeviceInputTest fixture builds every frame from the first
 * supported model's ids, so a test changes one header byte to make a foreign message. After each
 * message a test reads the device's take methods, which report a change once and then clear it, or
 * reads the slot table directly.
 */
#include "core/PresetFile.h"
#include "core/SupportedModels.h"
#include "core/Sysex.h"
#include "core/TolvaneDevice.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include <gtest/gtest.h>

// What the device makes of messages arriving on its input, delivered straight
// to its callback as the input thread would.
namespace
{
// One name-list entry as the fixture writes it: raw name bytes, of which at most 24 are written,
// and the category byte.
struct Entry
{
    std::vector<juce::uint8> name;
    int category = 0;
};

std::vector<juce::uint8> textBytes (const char* text)
{
    // The string's bytes without its terminating zero, so a name or info text holds no 0x00 unless
    // a test adds one.
    return { reinterpret_cast<const juce::uint8*> (text), reinterpret_cast<const juce::uint8*> (text) + strlen (text) };
}

// Shows how much of an unfinished name list the device holds.
class InspectedDevice : public TolvaneDevice
{
public:
    using TolvaneDevice::getPendingNameListEntries;
    using TolvaneDevice::TolvaneDevice;
};

class DeviceInputTest : public ::testing::Test
{
protected:
    // Frames a message as start, manufacturer, model, device id, command, 0x00, the payload, a
    // checksum byte and end, so it is always 8 bytes longer than its payload: 12 text bytes give a
    // 20-byte info message.
    Sysex::Message frame (juce::uint8 command, const std::vector<juce::uint8>& payload) const
    {
        Sysex::Message m { Sysex::start, model.manufacturerId, model.modelId, model.deviceId, command, 0x00 };
        for (auto b : payload)
            m.push_back (b);
        // Placeholder for the checksum, which fixChecksum fills in over the finished bytes.
        m.push_back (0);
        m.push_back (Sysex::end);
        fixChecksum (m);
        return m;
    }

    // Payload is part count, part number, the first slot as encodeSlot's two bytes, then 32 bytes
    // per entry, so entries begin at message byte 10.
    Sysex::Message nameListPart (int count, int number, int firstSlot, const std::vector<Entry>& entries) const
    {
        const auto s = encodeSlot (firstSlot);
        std::vector<juce::uint8> payload { static_cast<juce::uint8> (count), static_cast<juce::uint8> (number), s[0], s[1] };
        for (const auto& e : entries)
        {
            std::vector<juce::uint8> bytes (32, 0);
            // Names longer than 24 bytes are cut; shorter ones stay zero-padded.
            std::copy (e.name.begin(), e.name.begin() + static_cast<long> (juce::jmin<size_t> (24, e.name.size())), bytes.begin());
            // Category sits at entry byte 24; bytes 25 to 31 stay zero.
            bytes[24] = static_cast<juce::uint8> (e.category);
            payload.insert (payload.end(), bytes.begin(), bytes.end());
        }
        return frame (Sysex::Command::nameListPart, payload);
    }

    Sysex::Message namedListPart (int count, int number, int firstSlot, int entries, const juce::String& prefix) const
    {
        std::vector<Entry> list;
        for (int i = 0; i < entries; ++i)
            list.push_back ({ textBytes ((prefix + juce::String (firstSlot + i)).toRawUTF8()), (firstSlot + i) % 19 });
        return nameListPart (count, number, firstSlot, list);
    }

    void receive (const Sysex::Message& bytes)
    {
        // No source device is given: the callback gets the bytes as one MidiMessage, on the test's
        // own thread.
        device.handleIncomingMidiMessage (nullptr, juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size())));
    }

    // Slots are numbered from 1, the table's vector from 0.
    DeviceSlot slotAt (int slot) const { return device.getSlotTable().getSlots()[slot - 1]; }

    // Every frame the fixture builds carries this model's manufacturer, model and device ids.
    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    InspectedDevice device { model };
};
} // namespace

TEST_F (DeviceInputTest, DropsEverythingButTheDevicesOwnSysex)
{
    // Changes one byte and recomputes the checksum, so that byte alone makes the message foreign:
    // index 1 is the maker, 2 the model, 3 the device id, 6 the part count, 7 the part number.
    auto withByte = [] (Sysex::Message m, size_t index, juce::uint8 value)
    {
        m[index] = value;
        fixChecksum (m);
        return m;
    };
    // 12 text bytes, the length an accepted info reply reaches; the 17-byte case below has only 9.
    const auto info = frame (Sysex::Command::info, textBytes ("ABCDEFGHIJKL"));
    const auto dumpPart = makePresetDump (model, "Pad", 1, 2).front();
    // A one-part list naming slots 1 to 3.
    const auto names = namedListPart (1, 1, 1, 3, "Name ");
    // The second supported model, whose model id differs from the fixture's.
    const auto lusko = getSupportedModels()[1].descriptor;

    struct Case { const char* what; Sysex::Message bytes; };
    // The 7-byte message has no checksum byte; the short name list has 3 payload bytes, 11 bytes
    // in all.
    const Case cases[] = {
        { "7-byte SysEx", { Sysex::start, model.manufacturerId, model.modelId, 0x00, Sysex::Command::info, 0x00, Sysex::end } },
        { "note-on", { 0x90, 0x40, 0x7F } },
        { "program change", { 0xC0, 0x05 } },
        { "info of another device id", withByte (info, 3, 0x01) },
        { "info of the other model", withByte (info, 2, lusko.modelId) },
        { "info of another maker", withByte (info, 1, 0x7E) },
        { "dump part of another device id", withByte (dumpPart, 3, 0x05) },
        { "name list of another device id", withByte (names, 3, 0x7F) },
        { "name list shorter than 12 bytes", frame (Sysex::Command::nameListPart, { 1, 1, 0 }) },
        { "name list with part count 0", withByte (names, 6, 0) },
        { "name list with part number 0", withByte (names, 7, 0) },
        { "name list with part number above count", withByte (names, 7, 2) },
        { "info of 17 bytes", frame (Sysex::Command::info, textBytes ("ABCDEFGHI")) },
        { "unknown command", frame (0x55, textBytes ("ABCDEFGHIJKL")) },
    };

    // Each case is checked right after it arrives, so none may leave state behind that a later
    // check would show.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        receive (c.bytes);
        EXPECT_FALSE (device.takeInfoChanged());
        EXPECT_TRUE (device.getDeviceInfo().isEmpty());
        EXPECT_FALSE (device.takeSlotsChanged());
        EXPECT_TRUE (device.takeDumpParts().empty());
        EXPECT_TRUE (slotAt (1).name.isEmpty());
    }

    // The same messages with the device's own ids do get through.
    receive (info);
    EXPECT_TRUE (device.takeInfoChanged());
    receive (dumpPart);
    EXPECT_EQ (device.takeDumpParts().size(), 1u);
    receive (names);
    EXPECT_TRUE (device.takeSlotsChanged());
}

TEST_F (DeviceInputTest, CollectsDumpPartsInArrivalOrderAndRestartsOnPartOne)
{
    // Parts 1 and 2 of a three-part dump whose part 3 never comes; seed 1 makes its bytes differ
    // from the real dump's.
    const auto stale = makePresetDump (model, "Stale", 3, 1, 20, 1);
    const auto dump = makePresetDump (model, "Lead", 3, 4, 20, 2);

    receive (stale[0]);
    receive (stale[1]);
    for (const auto& part : dump)
        receive (part);

    // Equal vectors: the real dump's four parts in their order, and nothing of the stale dump,
    // which the new part 1 discarded.
    EXPECT_EQ (device.takeDumpParts(), dump);
    // Taking the parts empties the store.
    EXPECT_TRUE (device.takeDumpParts().empty());
}

TEST_F (DeviceInputTest, NeverCollectsMorePartsThanADumpCanHave)
{
    // Part 2 of a three-part dump, sent 1000 times with no part 1 before it and no last part after
    // it.
    auto part = makePresetDump (model, "Loop", 3, 1, 200).at (1);
    for (int i = 0; i < 1000; ++i)
        receive (part);
    // The count stops at Sysex::maxDumpParts.
    EXPECT_EQ (device.takeDumpParts().size(), static_cast<size_t> (Sysex::maxDumpParts));
}

// A device that sends parts of any size, or never ends a dump, costs at most
// what one preset file can hold.
TEST_F (DeviceInputTest, NeverCollectsMoreBytesThanADumpCanHold)
{
    // A dump part exactly `bytes` long: 8 framing bytes plus bytes - 8 payload bytes, whose first
    // two land at message bytes 6 and 7 as count and number.
    auto partOf = [this] (int count, int number, size_t bytes)
    {
        std::vector<juce::uint8> payload (bytes - 8, 0x11);
        payload[0] = static_cast<juce::uint8> (count);
        payload[1] = static_cast<juce::uint8> (number);
        return frame (Sysex::Command::dumpPart, payload);
    };
    auto bytesOf = [] (const Sysex::Dump& parts)
    {
        size_t total = 0;
        for (const auto& p : parts)
            total += p.size();
        return total;
    };
    const auto maxDumpBytes = static_cast<size_t> (getLargestPresetFileSize (device.getDescriptor()));
    const auto quarter = maxDumpBytes / 4;

    // A 200-byte part 1, then eight parts of a quarter of the limit each: 200 plus three quarters
    // fits, a fourth quarter would not, since four quarters leave at most 3 bytes to spare, so 4
    // parts remain.
    receive (partOf (100, 1, 200));
    const auto huge = partOf (100, 2, quarter);
    for (int i = 0; i < 8; ++i)
        receive (huge);
    const auto parts = device.takeDumpParts();
    EXPECT_EQ (parts.size(), 4u);
    EXPECT_LE (bytesOf (parts), maxDumpBytes);

    // A part 1 larger than any preset begins nothing; what follows it is no dump.
    receive (partOf (2, 1, maxDumpBytes + 1));
    receive (partOf (2, 2, 100));
    // Only one part is left to take, so the oversized part 1 and the part after it are not kept
    // together.
    EXPECT_EQ (device.takeDumpParts().size(), 1u);
}

// What else the input thread keeps has a size of its own, whatever arrives:
// one name-list entry per slot, twelve characters of device information.
TEST_F (DeviceInputTest, HugeOrEndlessRepliesKeepNoMoreThanTheirOwnSize)
{
    // Part 1 of 2 with 100000 entries, over 3.2 MB, far more entries than the model has slots.
    const auto manyEntries = namedListPart (2, 1, 1, 100000, "Many ");
    receive (manyEntries);
    EXPECT_LE (device.getPendingNameListEntries(), model.slotCount);

    // Part 2 of 3, repeated with no part 3, so the list never ends.
    const auto middle = namedListPart (3, 2, 121, 120, "Middle ");
    for (int i = 0; i < 20000; ++i)
        receive (middle);
    EXPECT_LE (device.getPendingNameListEntries(), model.slotCount);
    // No list was completed, so the table was not touched.
    EXPECT_FALSE (device.takeSlotsChanged());

    // An info reply of 8 MiB (8 << 20 bytes) of 'A'.
    receive (frame (Sysex::Command::info, std::vector<juce::uint8> (size_t { 8 } << 20, 'A')));
    EXPECT_TRUE (device.takeInfoChanged());
    EXPECT_EQ (device.getDeviceInfo().length(), 12);
}

TEST_F (DeviceInputTest, NameListFillsTheTableOnlyWhenItsLastPartArrives)
{
    // Three parts of 120 entries each, together naming slots 1 to 360.
    const auto part1 = namedListPart (3, 1, 1, 120, "First ");
    const auto part2 = namedListPart (3, 2, 121, 120, "Second ");
    const auto part3 = namedListPart (3, 3, 241, 120, "Third ");
    // 10 header bytes, 120 × 32 entry bytes, then checksum and end: 10 + 3840 + 2 = 3852.
    ASSERT_EQ (part1.size(), 3852u);
    // The first slot is sent as slot - 1 in two 7-bit bytes: 121 becomes 0x00 0x78 (120), and 241
    // becomes 0x01 0x70 (128 + 112).
    EXPECT_EQ (part2[8], 0x00);
    EXPECT_EQ (part2[9], 0x78);
    EXPECT_EQ (part3[8], 0x01);
    EXPECT_EQ (part3[9], 0x70);

    receive (part1);
    receive (part2);
    EXPECT_FALSE (device.takeSlotsChanged());
    EXPECT_TRUE (slotAt (1).name.isEmpty());
    // Slots from both received parts are still empty.
    EXPECT_TRUE (slotAt (200).name.isEmpty());

    receive (part3);
    EXPECT_TRUE (device.takeSlotsChanged());
    // The change is reported once; taking it clears it.
    EXPECT_FALSE (device.takeSlotsChanged());

    const auto slots = device.getSlotTable().getSlots();
    for (int slot = 1; slot <= 360; ++slot)
    {
        const auto prefix = slot <= 120 ? "First " : slot <= 240 ? "Second " : "Third ";
        ASSERT_EQ (slots[slot - 1].name, prefix + juce::String (slot)) << slot;
        // Categories follow namedListPart's slot % 19.
        ASSERT_EQ (slots[slot - 1].category, slot % 19) << slot;
    }
}

// A list with a part missing would show the missing part's presets as free
// slots, which an upload then fills without asking: it is not applied.
TEST_F (DeviceInputTest, NameListWithAPartMissingLeavesTheTableUnchanged)
{
    // A complete one-part list, so the table holds "Old" names before any case runs.
    const auto old = namedListPart (1, 1, 1, 360, "Old ");
    receive (old);
    const auto before = device.getSlotTable().getSlots();

    const auto p1 = namedListPart (3, 1, 1, 120, "New ");
    const auto p2 = namedListPart (3, 2, 121, 120, "New ");
    const auto p3 = namedListPart (3, 3, 241, 120, "New ");
    struct Case { const char* missing; std::vector<Sysex::Message> parts; };
    const Case cases[] = {
        { "the last part", { p1, p2 } },
        { "a middle part", { p1, p3 } },
        { "the first part", { p2, p3 } },
        { "every part before the last", { p3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("missing ") + c.missing);
        receive (old); // done with: the next part begins nothing
        // A complete list applies at once, which this confirms before each case's parts arrive.
        ASSERT_TRUE (device.takeSlotsChanged());
        for (const auto& part : c.parts)
            receive (part);

        // Without every part of a list, nothing is applied and no change is reported.
        EXPECT_FALSE (device.takeSlotsChanged());
        const auto after = device.getSlotTable().getSlots();
        for (int i = 0; i < after.size(); ++i)
            ASSERT_EQ (after[i].name, before[i].name) << "slot " << i + 1;
    }
}

TEST_F (DeviceInputTest, SecondPartOneRestartsTheNameList)
{
    // The abandoned list names slot 3; the restarted one does not, so slot 3 must end up empty.
    receive (namedListPart (2, 1, 1, 3, "Abandoned "));
    // A second part 1, naming only slots 1 and 2, begins the list anew.
    receive (namedListPart (2, 1, 1, 2, "Kept "));
    // The last part names slots 4 and 5.
    receive (namedListPart (2, 2, 4, 2, "Kept "));

    EXPECT_TRUE (device.takeSlotsChanged());
    EXPECT_EQ (slotAt (1).name, "Kept 1");
    EXPECT_EQ (slotAt (2).name, "Kept 2");
    // Applying a list empties every slot it does not name, so slot 3 could hold a name only if the
    // abandoned part had been kept.
    EXPECT_TRUE (slotAt (3).name.isEmpty());
    EXPECT_EQ (slotAt (4).name, "Kept 4");
}

// Every entry counts and the list applies them in order, however its parts came.
TEST_F (DeviceInputTest, NameListAppliesEveryEntryInOrder)
{
    const auto whole = namedListPart (2, 1, 1, 360, "First ");
    // Part 2 names slot 5 again, after part 1 named it "First 5".
    const auto again = namedListPart (2, 2, 5, 1, "Again ");
    // List A never gets its part 3 and list B never gets a part 1: B's parts carry on A's pending
    // list, b3 ends it, and B's names replace A's in slots 121 to 240.
    const auto a1 = namedListPart (3, 1, 1, 120, "A ");
    const auto a2 = namedListPart (3, 2, 121, 120, "A ");
    const auto b2 = namedListPart (3, 2, 121, 120, "B ");
    const auto b3 = namedListPart (3, 3, 241, 120, "B ");
    // A thousand copies of a part 2 of 3, then one complete list.
    std::vector<Sysex::Message> stream (1000, a2);
    stream.push_back (namedListPart (1, 1, 1, 360, "Last "));

    struct Case
    {
        const char* what;
        std::vector<Sysex::Message> parts;
        std::function<juce::String (int)> expected;
    };
    const Case cases[] = {
        { "a later part names a slot again", { whole, again },
          [] (int slot) { return slot == 5 ? "Again 5" : "First " + juce::String (slot); } },
        { "a list without its last part, then one without its part 1", { a1, a2, b2, b3 },
          [] (int slot) { return (slot <= 120 ? "A " : "B ") + juce::String (slot); } },
        { "a long stream of parts that never end a list", stream, [] (int slot) { return "Last " + juce::String (slot); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty table, so names left by an earlier case cannot pass.
        device.getSlotTable().clearAll();
        for (const auto& part : c.parts)
            receive (part);

        EXPECT_TRUE (device.takeSlotsChanged());
        const auto slots = device.getSlotTable().getSlots();
        for (int slot = 1; slot <= 360; ++slot)
            if (slots[slot - 1].name != c.expected (slot))
            {
                ADD_FAILURE() << "slot " << slot << " holds \"" << slots[slot - 1].name << "\", not \"" << c.expected (slot) << "\"";
                // One failure per case is enough; the remaining slots would only repeat it.
                break;
            }
    }
}

TEST_F (DeviceInputTest, ReadsNameListEntries)
{
    // Slot 7 already has a name and category 1, to show that an entry with a bad category still
    // replaces the name.
    device.getSlotTable().setSlot (7, "Was here", 1);

    // 0xE9 is é in Latin-1, read here as "Café".
    std::vector<juce::uint8> latin1 { 'C', 'a', 'f', 0xE9 };
    std::vector<Entry> entries = {
        { textBytes ("ABCDEFGHIJKLMNOPQRSTUVWX"), 3 }, // slot 5: 24 characters, no 0x00
        { {}, 5 },                                     // slot 6: empty name
        { textBytes ("Bad category"), 19 },            // slot 7
        { latin1, 2 },                                 // slot 8
        { textBytes ("  spaced  "), 18 },              // slot 9
    };
    // Five entries from slot 5, covering slots 5 to 9.
    auto part = nameListPart (1, 1, 5, entries);
    part.insert (part.end() - 2, { 1, 2, 3 }); // a remainder shorter than an entry is ignored
    // The inserted bytes change the sum, so the checksum is set again.
    fixChecksum (part);
    receive (part);

    struct Case { int slot; juce::String name; int category; };
    // Slots 4 and 10 lie outside the list; an empty name reads category -1 whatever its byte says;
    // category 19 is out of range and reads -1 while its name stays; spaces at either end are
    // kept.
    const Case cases[] = {
        { 4, "", -1 },
        { 5, "ABCDEFGHIJKLMNOPQRSTUVWX", 3 },
        { 6, "", -1 },
        { 7, "Bad category", -1 },
        { 8, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), 2 },
        { 9, "  spaced  ", 18 },
        { 10, "", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        EXPECT_EQ (slotAt (c.slot).name, c.name);
        EXPECT_EQ (slotAt (c.slot).category, c.category);
    }
}

TEST_F (DeviceInputTest, EntriesBeyondTheLastSlotAreIgnored)
{
    // Ten entries from slot 355 would reach slot 364; slots 361 to 364 fall off the table.
    receive (namedListPart (1, 1, 355, 10, "Edge "));
    EXPECT_TRUE (device.takeSlotsChanged());
    EXPECT_EQ (slotAt (360).name, "Edge 360");
    EXPECT_TRUE (slotAt (1).name.isEmpty());
    EXPECT_EQ (device.getSlotTable().getSlots().size(), 360);

    // The first slot's high byte counts whole: 0A 00 is slot 1281, not slot 257.
    auto high = namedListPart (1, 1, 257, 10, "High ");
    // 0x0A × 128 + 0x00 = 1280 = slot - 1; only the low three bits of 0x0A would be 2, giving 256.
    high[8] = 0x0A;
    high[9] = 0x00;
    fixChecksum (high);
    receive (high);
    // The list still applies with no entry in range, so the whole table ends up empty, "Edge 360"
    // included.
    EXPECT_TRUE (device.takeSlotsChanged());
    for (int slot : { 1, 257, 360 })
        EXPECT_TRUE (slotAt (slot).name.isEmpty()) << slot;
}

TEST_F (DeviceInputTest, StoresDeviceInformation)
{
    // Info text is read as at most 12 bytes, up to the first 0x00, each byte as Latin-1 (0xC4
    // becomes Ä), with trailing spaces kept.
    struct Case { const char* what; std::vector<juce::uint8> text; juce::String expected; };
    const Case cases[] = {
        { "12 characters", textBytes ("TV 2.04 R117"), "TV 2.04 R117" },
        { "ends at 0x00", { 'V', '1', 0, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' }, "V1" },
        { "Latin-1", { 'A', 0xC4, 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }, juce::String (juce::CharPointer_UTF8 ("A\xc3\x84" "B         ")) },
        { "longer reply reads 12", textBytes ("0123456789ABCDEF"), "0123456789AB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        receive (frame (Sysex::Command::info, c.text));
        EXPECT_TRUE (device.takeInfoChanged());
        // The change is reported once per reply.
        EXPECT_FALSE (device.takeInfoChanged());
        EXPECT_EQ (device.getDeviceInfo(), c.expected);
    }
}
