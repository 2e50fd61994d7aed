/*
 * Tests PelmoraAudioProcessor's fixed identity, its silent processBlock, its saved-state format
 * and how each saved member is read back, the device label list, its look-and-feel lifetime and
 * the open-file limit it sets at start. Blocks reach setStateInformation in one of two ways. wrap
 * builds well-formed XML through JUCE's binary wrapper. rawState writes the same header by hand
 * around exact bytes, so a test can pass text that is cut short or damaged. Most damage tests end
 * with expectFirstUseDefaults, because a bad block must be ignored as a whole rather than read in
 * part.
 */
#include "app/PelmoraAudioProcessor.h"
#include "core/SupportedModels.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

namespace
{
// Callers pass only well-formed XML, because the parsed element goes straight to copyXmlToBinary.
juce::MemoryBlock wrap (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

void restore (PelmoraAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// These are the values a processor holds before any state is restored. Damaged-input tests expect
// them unchanged, which shows that nothing from the block was applied, not even attributes read
// before the damage.
void expectFirstUseDefaults (PelmoraAudioProcessor& p)
{
    EXPECT_EQ (p.editorWidth, 1280);
    EXPECT_EQ (p.editorHeight, 780);
    EXPECT_TRUE (p.userLibraryFolders.isEmpty());
    EXPECT_TRUE (p.hiddenDefaultLibraryFolders.isEmpty());
    EXPECT_TRUE (p.defaultLibraryFolder.isEmpty());
    EXPECT_TRUE (p.lastFileChooserFolder.isEmpty());
    EXPECT_FALSE (p.addSlotNumPrefix);
    EXPECT_TRUE (p.deviceLabels.isEmpty());
    EXPECT_FALSE (p.assignedDevice.has_value());
}

// Decodes the saved block through the same wrapper, so tests inspect the XML exactly as it was
// stored. The result is null if the block does not decode.
std::unique_ptr<juce::XmlElement> stateXml (PelmoraAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// A block as the wrapper stores it, around text given byte for byte; its length
// field counts exactly these bytes, so nothing terminates the text.
juce::MemoryBlock rawState (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // A fixed magic value, then the byte count of the text. No terminating zero is written after
    // the text, so only this count bounds what the parser may read.
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    return block;
}
} // namespace

// Checks the fixed facts: no input buses, one stereo output bus named Output, MIDI in and out, one
// program and no tail.
TEST (ProcessorBasics, IdentityAndBuses)
{
    PelmoraAudioProcessor p;
    EXPECT_EQ (p.getName(), "Pelmora");
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    juce::AudioProcessor::BusesLayout layout;
    // Only the output bus changes between cases. Mono and stereo must be accepted and 5.1 refused.
    for (const auto& [set, supported] : { std::pair { juce::AudioChannelSet::mono(), true },
                                          std::pair { juce::AudioChannelSet::stereo(), true },
                                          std::pair { juce::AudioChannelSet::create5point1(), false } })
    {
        layout.outputBuses = { set };
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), supported) << set.getDescription();
    }
}

// The buffer starts at 0.5, so a zero magnitude afterwards proves that processBlock cleared it.
// The note-on must still be in the MIDI buffer.
TEST (ProcessorBasics, ProcessBlockWritesSilenceAndLeavesMidi)
{
    PelmoraAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);

    p.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (ProcessorState, FirstStartHasDefaults)
{
    PelmoraAudioProcessor p;
    expectFirstUseDefaults (p);
}

// Every saved member is set to a value other than its default, so a member that the writer or the
// reader skipped would come back as its default and fail.
TEST (ProcessorState, RoundTripReproducesEveryMember)
{
    PelmoraAudioProcessor source;
    source.editorWidth = 1600;
    source.editorHeight = 900;
    source.userLibraryFolders = { "/music/a", "/music/b" };
    source.hiddenDefaultLibraryFolders = { "music", "desktop" };
    source.defaultLibraryFolder = "/music/a";
    source.lastFileChooserFolder = "/tmp/chooser";
    source.addSlotNumPrefix = true;
    source.setDeviceLabel ("key-1", "Studio");
    source.getOrAddDeviceLabel ("key-2").productId = 2;
    // assignedDevice is set here but must come back empty, because it is not part of the saved
    // state.
    source.assignedDevice = getSupportedModels()[0].descriptor;

    juce::MemoryBlock block;
    source.getStateInformation (block);
    PelmoraAudioProcessor copy;
    restore (copy, block);

    EXPECT_EQ (copy.editorWidth, 1600);
    EXPECT_EQ (copy.editorHeight, 900);
    EXPECT_EQ (copy.userLibraryFolders, source.userLibraryFolders);
    EXPECT_EQ (copy.hiddenDefaultLibraryFolders, source.hiddenDefaultLibraryFolders);
    EXPECT_EQ (copy.defaultLibraryFolder, "/music/a");
    EXPECT_EQ (copy.lastFileChooserFolder, "/tmp/chooser");
    EXPECT_TRUE (copy.addSlotNumPrefix);
    ASSERT_EQ (copy.deviceLabels.size(), 2);
    // key-1 was given only a label, so its productId stays unset. key-2 was given only a
    // productId, so its label stays empty.
    EXPECT_EQ (copy.deviceLabels[0].id, "key-1");
    EXPECT_EQ (copy.deviceLabels[0].label, "Studio");
    EXPECT_FALSE (copy.deviceLabels[0].productId.has_value());
    EXPECT_EQ (copy.deviceLabels[1].id, "key-2");
    EXPECT_TRUE (copy.deviceLabels[1].label.isEmpty());
    EXPECT_EQ (copy.deviceLabels[1].productId, std::optional<juce::uint8> (2));
    EXPECT_FALSE (copy.assignedDevice.has_value());
}

// Pins the saved layout: exactly five root attributes in this order, then exactly three child
// lists in this order.
TEST (ProcessorState, WrittenLayout)
{
    PelmoraAudioProcessor p;
    p.setDeviceLabel ("a", "Desk");
    p.getOrAddDeviceLabel ("b").productId = 7;
    const auto xml = stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PelmoraState");

    const juce::StringArray attributes { "editorWidth", "editorHeight", "defaultLibraryFolder", "lastFileChooserFolder", "addSlotNumPrefix" };
    ASSERT_EQ (xml->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    // A false flag is written as "0".
    EXPECT_EQ (xml->getStringAttribute ("addSlotNumPrefix"), "0");

    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "UserLibraryFolders");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "HiddenDefaultLibraryFolders");
    const auto* labels = xml->getChildElement (2);
    EXPECT_EQ (labels->getTagName(), "DeviceLabels");
    ASSERT_EQ (labels->getNumChildElements(), 2);
    // An entry without a productId writes no productId attribute. An entry with an empty label
    // still writes label="".
    EXPECT_FALSE (labels->getChildElement (0)->hasAttribute ("productId"));
    EXPECT_TRUE (labels->getChildElement (1)->hasAttribute ("label"));
    EXPECT_EQ (labels->getChildElement (1)->getStringAttribute ("label"), "");
    EXPECT_EQ (labels->getChildElement (1)->getStringAttribute ("productId"), "7");
}

TEST (ProcessorState, DamagedOrForeignStateLeavesDefaults)
{
    const auto good = wrap ("<PelmoraState editorWidth='900'/>");
    auto badMagic = good;
    // Flipping bits in byte 0 breaks the magic value.
    static_cast<char*> (badMagic.getData())[0] ^= 0x55;
    auto zeroLength = good;
    // Zeroes bytes 4 to 7, the length field that follows the magic.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto truncated = good;
    // Halving the block leaves the stored length larger than the bytes that remain.
    truncated.setSize (good.getSize() / 2);

    juce::MemoryBlock notXml;
    {
        juce::MemoryOutputStream out (notXml, false);
        out.writeInt (0x21324356);
        out.writeInt (12);
        // Only the first 12 bytes of the text are written, matching the length field, and they are
        // not XML.
        out.write ("not xml at all", 12);
    }

    // A 3-byte UTF-8 lead with nothing after it, just before the closing '>'.
    juce::MemoryBlock brokenUtf8;
    {
        const char text[] = "<PelmoraState editorWidth='900'><UserLibraryFolders></Hid\xeb\xeb>";
        juce::MemoryOutputStream out (brokenUtf8, false);
        out.writeInt (0x21324356);
        // sizeof counts the array's terminating zero, so the length field includes that zero too.
        out.writeInt (static_cast<int> (sizeof (text)));
        out.write (text, sizeof (text));
    }

    struct Case { const char* what; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (8, true) },
        { "wrong magic", badMagic },
        { "length zero", zeroLength },
        { "truncated", truncated },
        { "text that is not XML", notXml },
        { "malformed UTF-8", brokenUtf8 },
        { "another root", wrap ("<SomethingElse editorWidth='900'/>") },
        { "random bytes", juce::MemoryBlock ("\x01\x02\x03\x04\xff\xfe\xfd\xfc\x10\x20\x30", 11) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PelmoraAudioProcessor p;
        restore (p, c.block);
        expectFirstUseDefaults (p);
    }

    PelmoraAudioProcessor p;
    // A null pointer and a negative size must leave the defaults as well.
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (good.getData(), -5);
    expectFirstUseDefaults (p);
}

// Character references are where JUCE's parser can be led past the end of its
// text; a state with one it cannot read is not well-formed and is ignored whole.
TEST (ProcessorState, MalformedReferencesLeaveDefaults)
{
    // Each text either ends inside a reference, so that only the stored length bounds it, or holds
    // a reference that is empty, zero, above U+10FFFF, too long, malformed, unknown, upper-case or
    // a bare ampersand. Each must be rejected whole, so even editorHeight="5" is not taken.
    const char* const cases[] = {
        "<PelmoraState x=\"&#x",  // cut off by the end of the block
        "<PelmoraState editorHeight=\"5\" defaultLibraryFolder=\"C:/a&#x",
        "<PelmoraState editorHeight=\"5\" defaultLibraryFolder=\"C:/a&#",
        "<PelmoraState editorHeight=\"5\" defaultLibraryFolder=\"C:/a&",
        "<PelmoraState editorHeight=\"5\" x=\"&#x;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&#;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&#0;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&#x110000;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&#x000000041;\"/>", // more digits than the parser reads
        "<PelmoraState editorHeight=\"5\" x=\"&#12a;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&#xg;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&foo;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"&AMP;\"/>",
        "<PelmoraState editorHeight=\"5\" x=\"a & b\"/>",
        "<PelmoraState editorHeight=\"5\">&#x</PelmoraState>",
    };
    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        PelmoraAudioProcessor p;
        restore (p, rawState (text));
        expectFirstUseDefaults (p);
    }

    // A NUL inside the text, here inside a reference, ends nothing: the text is damaged.
    const char inEntity[] = "<PelmoraState x=\"&#x\0\" editorHeight=\"5\"/>";
    // A zero after the closing tag is also damage, because the stored length includes it.
    const char atEnd[] = "<PelmoraState editorHeight=\"5\"/>\0";
    for (const auto& text : { std::string (inEntity, sizeof (inEntity) - 1), std::string (atEnd, sizeof (atEnd) - 1) })
    {
        SCOPED_TRACE (text.size());
        PelmoraAudioProcessor p;
        restore (p, rawState (text));
        expectFirstUseDefaults (p);
    }
}

namespace
{
// Restored on a thread of its own: a parser caught in a loop never returns, so
// the test fails and ends the process rather than hang the run.
void restoreOrGiveUp (PelmoraAudioProcessor& p, const juce::MemoryBlock& block)
{
    std::atomic<bool> done { false };
    // The thread captures p and block by reference. That holds only because it is either joined
    // before returning or the process ends.
    std::thread reader ([&] { restore (p, block); done = true; });
    // Polls every 10 ms, so the wait lasts at most about patientWaitMs.
    for (int waited = 0; ! done && waited < patientWaitMs; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (! done)
    {
        ADD_FAILURE() << "reading the state never ended";
        // Flushes first because _Exit skips stdio cleanup and would lose the failure message.
        // _Exit also skips destructors, so the still-joinable reader thread is never destroyed,
        // which would otherwise call terminate.
        std::fflush (stdout);
        std::_Exit (1);
    }
    reader.join();
}
} // namespace

TEST (ProcessorState, ProcessingInstructionsBeyondALeadingDeclarationLeaveDefaults)
{
    // Processing instructions after content, including one shaped like an XML declaration, make
    // the whole state rejected. The third case is an unterminated run that must still end.
    const char* const cases[] = {
        "<PelmoraState editorHeight=\"5\"><DeviceLabels>text<?pi?>more</DeviceLabels></PelmoraState>",
        "<PelmoraState editorHeight=\"5\">x<?xml version=\"1.0\"?>y</PelmoraState>",
        "<tat><?\x3f?>?\x3f?",
    };
    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        PelmoraAudioProcessor p;
        restoreOrGiveUp (p, rawState (text));
        expectFirstUseDefaults (p);
    }

    PelmoraAudioProcessor p;
    // A declaration at the very start is allowed, whitespace may follow it, and the state is read.
    restoreOrGiveUp (p, rawState ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PelmoraState editorHeight=\"5\"/>"));
    EXPECT_EQ (p.editorHeight, 5);
}

TEST (ProcessorState, WellFormedReferencesAreRead)
{
    PelmoraAudioProcessor p;
    // Covers the five named entities, decimal and hex references to the same character, a
    // reference beyond the 16-bit range and a newline. Each becomes exactly one character in the
    // value.
    restore (p, rawState ("<PelmoraState defaultLibraryFolder=\"&amp;&lt;&gt;&quot;&apos;&#233;&#xE9;&#x1F3B9;&#10;\"/>"));
    EXPECT_EQ (p.defaultLibraryFolder, juce::String (juce::CharPointer_UTF8 ("&<>\"'\xc3\xa9\xc3\xa9\xf0\x9f\x8e\xb9\n")));

    // What the writer escapes reads back as it was.
    PelmoraAudioProcessor written;
    // These characters must be escaped by the writer: ampersand, quotes, angle brackets and a tab
    // here, and CR, LF and newline in the label entry's id and label.
    written.defaultLibraryFolder = juce::String (juce::CharPointer_UTF8 ("C:/M\xc3\xbcsik & \"Pads\"\t<1>"));
    written.deviceLabels.add ({ "key\r\n", "Line\none", std::nullopt });
    juce::MemoryBlock block;
    written.getStateInformation (block);
    PelmoraAudioProcessor read;
    restore (read, block);
    EXPECT_EQ (read.defaultLibraryFolder, written.defaultLibraryFolder);
    ASSERT_EQ (read.deviceLabels.size(), 1);
    EXPECT_EQ (read.deviceLabels[0].id, "key\r\n");
    EXPECT_EQ (read.deviceLabels[0].label, "Line\none");
}

TEST (ProcessorState, RootTagIgnoresCaseAndAbsentPartsKeepDefaults)
{
    PelmoraAudioProcessor p;
    // Only the root and the list tag are lower-case here; both still match. editorWidth is absent,
    // so it keeps 1280.
    restore (p, wrap ("<pelmorastate editorHeight='600'><userlibraryfolders><Folder path='/x'/></userlibraryfolders></pelmorastate>"));
    EXPECT_EQ (p.editorHeight, 600);
    EXPECT_EQ (p.editorWidth, 1280);
    EXPECT_EQ (p.userLibraryFolders, juce::StringArray ("/x"));
    EXPECT_TRUE (p.deviceLabels.isEmpty());
}

TEST (ProcessorState, SizesAreTakenAsStored)
{
    // Sizes beyond any screen saturate rather than overflow.
    constexpr int huge = 1 << 30;
    struct Case { const char* text; int size; };
    // Each value is read as a leading integer: blanks and a plus sign are skipped, trailing text
    // is ignored, and no digits gives 0. Every oversized value shown, from 2147483647 up, comes
    // back as plus or minus 1073741824.
    const Case cases[] = { { "900", 900 }, { "-3", -3 }, { "wide", 0 }, { "", 0 }, { " +640px", 640 },
                           { "2147483647", huge }, { "2147483648", huge }, { "-2147483648", -huge },
                           { "99999999999999999999", huge }, { "-99999999999999999999", -huge } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        PelmoraAudioProcessor p;
        restore (p, wrap (juce::String ("<PelmoraState editorWidth='") + c.text + "' editorHeight='" + c.text + "'/>"));
        EXPECT_EQ (p.editorWidth, c.size);
        EXPECT_EQ (p.editorHeight, c.size);
    }
}

TEST (ProcessorState, SlotPrefixFlagReading)
{
    struct Case { const char* text; bool on; };
    // As the cases show, leading blanks are skipped and a value starting with 1, t or y in either
    // case is true. Everything else, including empty, is false.
    const Case cases[] = { { "1", true }, { "true", true }, { "Yes", true }, { " t", true },
                           { "0", false }, { "no", false }, { "", false }, { "false", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        PelmoraAudioProcessor p;
        restore (p, wrap (juce::String ("<PelmoraState addSlotNumPrefix='") + c.text + "'/>"));
        EXPECT_EQ (p.addSlotNumPrefix, c.on);
    }
}

TEST (ProcessorState, FolderListsKeepEachValueOnce)
{
    PelmoraAudioProcessor p;
    restore (p, wrap ("<PelmoraState><UserLibraryFolders><Folder path='/a'/><Folder path='/a'/><Folder/><Other path='/b'/></UserLibraryFolders>"
                      "<HiddenDefaultLibraryFolders><Folder id='music'/><Folder id='music'/><Folder id='desktop'/></HiddenDefaultLibraryFolders></PelmoraState>"));
    // User folders keep the first of two equal paths. A Folder without a path adds an empty entry.
    // The Other element's path is read too, so the child's tag name is not checked.
    EXPECT_EQ (p.userLibraryFolders, juce::StringArray ({ "/a", "", "/b" }));
    EXPECT_EQ (p.hiddenDefaultLibraryFolders, juce::StringArray ({ "music", "desktop" }));
}

TEST (ProcessorState, DeviceLabelReading)
{
    struct Case { const char* what; const char* children; std::optional<juce::uint8> productId; const char* label; };
    // A productId is kept only within 0..255 and is read as a leading integer, so 'abc' gives 0
    // and '  17x' gives 17. A repeated id merges into one entry, which takes the later label, and
    // the later productId only when that productId is valid.
    const Case cases[] = {
        { "valid id", "<Device id='k' label='L' productId='2'/>", 2, "L" },
        { "300 is dropped", "<Device id='k' label='L' productId='300'/>", std::nullopt, "L" },
        { "-1 is dropped", "<Device id='k' label='L' productId='-1'/>", std::nullopt, "L" },
        { "no digits reads as 0", "<Device id='k' label='L' productId='abc'/>", 0, "L" },
        { "leading blanks and trailing text", "<Device id='k' productId='  17x'/>", 17, "" },
        { "huge value is dropped", "<Device id='k' productId='99999999999999999999'/>", std::nullopt, "" },
        { "later duplicate wins", "<Device id='k' label='A' productId='3'/><Device id='k' label='B' productId='4'/>", 4, "B" },
        { "later duplicate without valid id keeps earlier id", "<Device id='k' label='A' productId='3'/><Device id='k' label='B' productId='999'/>", 3, "B" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PelmoraAudioProcessor p;
        restore (p, wrap (juce::String ("<PelmoraState><DeviceLabels>") + c.children + "</DeviceLabels></PelmoraState>"));
        ASSERT_EQ (p.deviceLabels.size(), 1);
        EXPECT_EQ (p.deviceLabels[0].id, "k");
        EXPECT_EQ (p.deviceLabels[0].label, c.label);
        EXPECT_EQ (p.deviceLabels[0].productId, c.productId);
    }

    PelmoraAudioProcessor p;
    // Entries with no id or an empty id are skipped.
    restore (p, wrap ("<PelmoraState><DeviceLabels><Device label='no id'/><Device id='' label='empty id'/></DeviceLabels></PelmoraState>"));
    EXPECT_TRUE (p.deviceLabels.isEmpty());
}

// Only a damaged or hand-edited state holds lists this long, but reading one
// must not keep the window from showing for minutes: each list is read in
// time that grows with its length, not with its square.
TEST (ProcessorState, HugeListsAreReadInLinearTime)
{
    constexpr int entries = 200000; // read one by one against the list, minutes
    struct Case
    {
        const char* list;
        const char* child;
        std::function<int (const PelmoraAudioProcessor&)> count;
    };
    // Each case builds one list of 200000 distinct entries. A reader that checked each new entry
    // against all earlier ones would make about 2 × 10^10 comparisons.
    const Case cases[] = {
        { "UserLibraryFolders", "<Folder path='/music/folder %d'/>", [] (auto& p) { return p.userLibraryFolders.size(); } },
        { "HiddenDefaultLibraryFolders", "<Folder id='key %d'/>", [] (auto& p) { return p.hiddenDefaultLibraryFolders.size(); } },
        { "DeviceLabels", "<Device id='usb device %d' label='L'/>", [] (auto& p) { return p.deviceLabels.size(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list);
        std::string text = std::string ("<PelmoraState><") + c.list + ">";
        // The longest child, the Device template with a six-digit number, is 42 bytes, so 80 bytes
        // is enough.
        char child[80];
        for (int i = 0; i < entries; ++i)
        {
            std::snprintf (child, sizeof (child), c.child, i);
            text += child;
        }
        text += std::string ("</") + c.list + "></PelmoraState>";

        PelmoraAudioProcessor p;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // rawState is used so that the timed read goes through setStateInformation just as a saved
        // block would.
        restore (p, rawState (text));
        const auto took = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_EQ (c.count (p), entries);
        // The whole restore, parsing included, must finish within patientWaitMs.
        EXPECT_LT (took, patientWaitMs);
    }
}

TEST (DeviceLabels, SetFindAndRemove)
{
    PelmoraAudioProcessor p;
    p.setDeviceLabel ("none", "");
    EXPECT_TRUE (p.deviceLabels.isEmpty()) << "an empty label adds nothing";

    p.setDeviceLabel ("a", "First");
    p.setDeviceLabel ("b", "Second");
    p.getOrAddDeviceLabel ("c").productId = 1;
    ASSERT_EQ (p.deviceLabels.size(), 3);

    p.setDeviceLabel ("a", "Renamed");
    EXPECT_EQ (p.findDeviceLabel ("a")->label, "Renamed");
    EXPECT_EQ (p.deviceLabels.size(), 3);

    // Clearing the label of an entry that has no learned productId removes the entry.
    p.setDeviceLabel ("a", "");
    EXPECT_EQ (p.findDeviceLabel ("a"), nullptr);
    EXPECT_EQ (p.deviceLabels[0].id, "b") << "later entries move up";

    p.setDeviceLabel ("c", "Named");
    p.setDeviceLabel ("c", "");
    ASSERT_NE (p.findDeviceLabel ("c"), nullptr) << "an entry with a learned model id stays";
    EXPECT_TRUE (p.findDeviceLabel ("c")->label.isEmpty());

    EXPECT_EQ (p.findDeviceLabel ("B"), nullptr) << "ids compare case-sensitively";
    // getOrAddDeviceLabel returns the existing entry for b, so only b and c remain and the count
    // stays 2.
    EXPECT_EQ (&p.getOrAddDeviceLabel ("b"), p.findDeviceLabel ("b"));
    EXPECT_EQ (p.deviceLabels.size(), 2);
}

TEST (ProcessorBasics, ItsLookAndFeelIsTheDefaultWhileItLives)
{
    {
        PelmoraAudioProcessor p;
        // While the processor lives, its lookAndFeel is JUCE's default, and it gives the Jost
        // typeface for a plain 14-point font.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &p.lookAndFeel);

        const juce::Font defaultFont (14.0f);
        const auto face = p.lookAndFeel.getTypefaceForFont (defaultFont);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Jost");
    }
    EXPECT_EQ (dynamic_cast<PelmoraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "a destroyed processor leaves no dangling default";
}

#if ! JUCE_WINDOWS
// A delete holds open each file it asks about: the program started under the
// usual soft limit on open files may hold as many as the hard limit allows.
TEST (ProcessorBasics, StartingLiftsTheSoftLimitOnOpenFilesToTheHardOne)
{
    rlimit before {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max <= 64)
        GTEST_SKIP() << "a hard limit of " << before.rlim_max << " leaves nothing to lower";
    // Puts the original limits back when the test ends, even after a failed ASSERT, so later tests
    // run with them.
    struct Restore
    {
        rlimit limit;
        ~Restore() { setrlimit (RLIMIT_NOFILE, &limit); }
    } restore { before };

    auto usual = before;
    // The soft limit is set to 1024, or one below the hard limit if that is smaller, so that
    // lifting it can be seen. A hard limit of 512 gives 511.
    usual.rlim_cur = std::min<rlim_t> (1024, before.rlim_max - 1);
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &usual), 0);

    // Constructing the processor must raise the soft limit to the hard one and leave the hard
    // limit unchanged.
    PelmoraAudioProcessor p;
    rlimit now {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ (now.rlim_cur, before.rlim_max);
    EXPECT_EQ (now.rlim_max, before.rlim_max);
}
#endif
