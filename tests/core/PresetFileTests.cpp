/*
 * Tests how preset files of a model are read, listed, renamed and written. A preset file holds one
 * dump of one model as system-exclusive messages. Support helpers build dumps, write them, make
 * sparse files and measure bytes read. PresetFileTest gives each test a temporary library folder,
 * filled through addPreset and addBytes. The tests cover slot-number prefixes and legal file
 * names, and header reads on short, missing or odd files. They also cover which files the scan
 * keeps and in what order, renames that replace a file whole and keep its permissions, and size
 * bounds.
 */
#include "core/PresetFile.h"
#include "core/PresetFileReadAhead.h"
#include "core/SupportedModels.h"
#include "support/ChildProcessRun.h"
#include "support/DumpFixtures.h"
#include "support/FailingWrites.h"
#include "support/TestPaths.h"
#include "support/PresetFileNames.h"
#include "support/ProcessReads.h"
#include "support/SparseFile.h"

#include <gtest/gtest.h>

#include <future>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Copies of the first and second supported models' descriptors, taken fresh on each call.
ModelDescriptor tolvane() { return getSupportedModels()[0].descriptor; }
ModelDescriptor lusko() { return getSupportedModels()[1].descriptor; }

// Used to compare a file's bytes before and after an operation.
juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}


// A library folder for one test, with helpers that write preset files into it.
class PresetFileTest : public ::testing::Test
{
protected:
    // Writes a dump of the given model, name, part count and category. The defaults give a
    // one-part Tolvane preset in category 1.
    juce::File addPreset (const juce::String& fileName, const juce::String& presetName, int parts = 1,
                          const ModelDescriptor& model = tolvane(), int category = 1)
    {
        const auto file = folder.getChildFile (fileName);
        writeMessages (file, makePresetDump (model, presetName, parts, category));
        return file;
    }

    juce::File addBytes (const juce::String& fileName, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (fileName);
        // JUCE's replaceWithData deletes the file when given no bytes, so an empty file is made
        // with create() instead.
        if (bytes.isEmpty())
            file.create();
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    TemporaryFolder folder;
};
} // namespace

TEST (PresetFile, SlotPrefix)
{
    struct Case
    {
        const char* fileName;
        int expected;
    };
    // A prefix counts only as exactly three ASCII digits followed by an underscore, starting the
    // file's own name, with a value from 1 to the slot count. 000, values past 360, two or four
    // digits, another separator, a leading character and full-width digits all give -1. The
    // extension plays no part. Only the last path part is read, so "123_dir/045_Pad.syx" gives 45.
    const Case cases[] = {
        { "001_Pad.syx", 1 },     { "360_Pad.syx", 360 },    { "361_Pad.syx", -1 },  { "000_Pad.syx", -1 },
        { "12_Pad.syx", -1 },     { "1234_Pad.syx", -1 },    { "abc_Pad.syx", -1 },  { "001.syx", -1 },
        { "001_.syx", 1 },        { "005_Pad.bak.syx", 5 },  { "005_Pad", 5 },       { "099_x.syx", 99 },
        { "01a_Pad.syx", -1 },    { "007-Pad.syx", -1 },     { "Pad.syx", -1 },      { "_001_Pad.syx", -1 },
        { "042_Ünïcode.syx", 42 }, { "é01_Pad.syx", -1 },     { "１２３_Pad.syx", -1 }, { "123_dir/Pad.syx", -1 },
        { "123_dir/045_Pad.syx", 45 }, { "001_", 1 },        { "001", -1 },          { ".001_Pad", -1 },
    };

    TemporaryFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        EXPECT_EQ (parseSlotPrefix (folder.getChildFile (juce::CharPointer_UTF8 (c.fileName)), 360), c.expected);
    }

    // With 128 slots, 200 lies past the count and is no prefix.
    EXPECT_EQ (parseSlotPrefix (folder.getChildFile ("200_Pad.syx"), 128), -1) << "the slot count bounds the prefix";
}

TEST (PresetFile, LegalFileNameNeverNamesAWindowsDevice)
{
    // Characters not allowed in file names are dropped. When the part before the first dot,
    // without trailing spaces, is a reserved device name in any case, an underscore goes right
    // after that name, before any spaces or extension. Reserved names are CON, NUL, AUX, CONIN$,
    // CONOUT$, and COM or LPT followed by one digit or one of the single marks these cases give.
    // Longer names, names with words before them, COM10 and doubled marks are left alone.
    const struct
    {
        const char* presetName;
        const char* expected;
    } cases[] = {
        { "Warm Pad", "Warm Pad" },
        { "a/b:c", "abc" },
        { "\"/:", "" },
        { "CON", "CON_" },
        { "con", "con_" },
        { "Nul.txt", "Nul_.txt" },
        { "COM1", "COM1_" },
        { "lpt9.v2", "lpt9_.v2" },
        { "AUX .x", "AUX_ .x" },
        { "COM10", "COM10" },
        { "CONSOLE", "CONSOLE" },
        { "My CON", "My CON" },
        { "COM0", "COM0_" },
        { "lpt0.x", "lpt0_.x" },
        { "CONIN$", "CONIN$_" },
        { "CONOUT$", "CONOUT$_" },
        { "conout$.syx", "conout$_.syx" },
        { "CONOUT", "CONOUT" },
        { "CONOUT$$", "CONOUT$$" },
        { "COM\xc2\xb9", "COM\xc2\xb9_" },
        { "com\xc2\xb2", "com\xc2\xb2_" },
        { "LPT\xc2\xb3.v2", "LPT\xc2\xb3_.v2" },
        { "COM\xe2\x81\xb4", "COM\xe2\x81\xb4" }, // a superscript four names no port
        { "LPT\xc2\xb9\xc2\xb9", "LPT\xc2\xb9\xc2\xb9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeLegalPresetFileName (juce::CharPointer_UTF8 (c.presetName)), juce::String (juce::CharPointer_UTF8 (c.expected)))
            << c.presetName;
}

TEST_F (PresetFileTest, HeaderGivesNameAndCategory)
{
    struct Case
    {
        const char* what;
        Sysex::Dump dump;
        juce::String expectedName;
        int expectedCategory;
    };
    const auto model = tolvane();
    // A category past the last known one (18) reads as -1. A name field with no printable byte
    // gives the file's name without extension but keeps the category, while a field of spaces
    // gives an empty name. A dump of another model gives the file name and -1.
    const Case cases[] = {
        { "name and category", makePresetDump (model, "Warm Pad", 1, 2), "Warm Pad", 2 },
        { "last category", makePresetDump (model, "Chord", 1, 18), "Chord", 18 },
        { "category past the list", makePresetDump (model, "Odd", 1, 19), "Odd", -1 },
        { "no printable name byte", makePresetDumpWithNameField (model, { 0x01, 0x02, 0x00 }), "file", 1 },
        { "only spaces", makePresetDumpWithNameField (model, std::vector<juce::uint8> (24, ' ')), "", 1 },
        { "other model", makePresetDump (lusko(), "Lusko Pad"), "file", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case rewrites the same file, and a header read always carries id 0.
        const auto file = folder.getChildFile ("file.syx");
        writeMessages (file, c.dump);
        const auto preset = readPresetHeader (model, file);
        EXPECT_EQ (preset.id, 0);
        EXPECT_EQ (preset.file, file);
        EXPECT_EQ (preset.name, c.expectedName);
        EXPECT_EQ (preset.category, c.expectedCategory);
    }
}

TEST_F (PresetFileTest, HeaderOfAMissingOrShortFileKeepsTheFileName)
{
    // The name falls back to the file name without extension, slot prefix included, and the
    // category to -1.
    const auto missing = readPresetHeader (tolvane(), folder.getChildFile ("007_Gone.syx"));
    EXPECT_EQ (missing.name, "007_Gone");
    EXPECT_EQ (missing.category, -1);

    // Cut inside the name field: too short to hold the name.
    auto bytes = joinMessages (makePresetDump (tolvane(), "Cut Short"));
    // Thirty bytes end before the name field does; the rename test places that field at bytes 10
    // to 33 of the first message.
    bytes.setSize (30);
    const auto shortFile = addBytes ("short.syx", bytes);
    EXPECT_EQ (readPresetHeader (tolvane(), shortFile).name, "short");

   #if JUCE_LINUX
    // Opened without a writer, a FIFO would hold the read for ever.
    const auto fifo = folder.getChildFile ("fifo.syx");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Run on another thread, so a blocked open fails the test after ten seconds instead of hanging
    // it.
    auto header = std::async (std::launch::async, [&] { return readPresetHeader (tolvane(), fifo); });
    if (header.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the read blocked on the FIFO";
        // A writer that comes and goes lets the blocked open end.
        while (header.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
        {
            // A non-blocking open of the write end fails while no reader has the FIFO open, so the
            // loop keeps retrying until the blocked read side has opened.
            const auto writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
    }
    // An unreadable FIFO is named from its file name, as a missing file is.
    EXPECT_EQ (header.get().name, "fifo");
   #endif
}

TEST_F (PresetFileTest, HeaderIsReadEvenWhenTheRestOfTheFileIsBroken)
{
    auto dump = makePresetDump (tolvane(), "Half", 2);
    // Dropping the last message of a two-part dump leaves the header readable, but the scan no
    // longer takes the file for a preset.
    dump.pop_back();
    const auto file = folder.getChildFile ("half.syx");
    writeMessages (file, dump);

    EXPECT_EQ (readPresetHeader (tolvane(), file).name, "Half");
    EXPECT_TRUE (scanLibraryFolder (tolvane(), folder.getFile()).isEmpty());
}

TEST (PresetFile, LibraryOrder)
{
    TemporaryFolder folder;
    auto preset = [&folder] (const char* fileName, const char* name)
    { return LibraryPreset { 0, folder.getChildFile (fileName), name, -1 }; };

    juce::Array<LibraryPreset> presets { preset ("y.syx", "Beta"), preset ("010_a.syx", "Zed"), preset ("x.syx", "alpha"),
                                         preset ("005_q.syx", "lead"), preset ("002_b.syx", "Bass"),
                                         preset ("005_p.syx", "Keys") };
    std::sort (presets.begin(), presets.end(),
               [] (const LibraryPreset& a, const LibraryPreset& b) { return compareLibraryPresets (a, b, 360); });

    // Files with a valid prefix come first in slot order, with ties broken by name (Keys before
    // lead). Files without one follow, ordered by name ignoring case, so alpha comes before Beta.
    EXPECT_EQ (fileNamesOf (presets).joinIntoString (" "), "002_b.syx 005_p.syx 005_q.syx 010_a.syx x.syx y.syx");

    // A prefix past the slot count is no prefix.
    EXPECT_TRUE (compareLibraryPresets (preset ("a.syx", "a"), preset ("361_b.syx", "b"), 360));
    // Names equal but for case compare equal both ways: the file does not break the tie.
    EXPECT_FALSE (compareLibraryPresets (preset ("a.syx", "same"), preset ("b.syx", "SAME"), 360));
    EXPECT_FALSE (compareLibraryPresets (preset ("b.syx", "SAME"), preset ("a.syx", "same"), 360));
}

TEST_F (PresetFileTest, ScanListsTheModelsPresetFilesInLibraryOrder)
{
    addPreset ("010_a.syx", "Zed");
    addPreset ("002_b.syx", "Bass", 3);
    addPreset ("x.syx", "alpha");
    addPreset ("y.syx", "Beta");

    const auto presets = scanLibraryFolder (tolvane(), folder.getFile());
    EXPECT_EQ (fileNamesOf (presets).joinIntoString (" "), "002_b.syx 010_a.syx x.syx y.syx");
    ASSERT_EQ (presets.size(), 4);
    EXPECT_EQ (presets[0].name, "Bass");
    EXPECT_EQ (presets[0].category, 1);
    // Scanned presets carry id 0 and take name and category from the header; "Bass" was written in
    // category 1.
    EXPECT_EQ (presets[0].id, 0);
}

TEST_F (PresetFileTest, ScanLeavesOutWhatIsNotOnePresetOfTheModel)
{
    addPreset ("good.syx", "Good");

    // Two presets in one file make a bank, which the scan does not list as a preset.
    juce::MemoryBlock bank;
    appendMessages (bank, makePresetDump (tolvane(), "One"));
    appendMessages (bank, makePresetDump (tolvane(), "Two"));
    addBytes ("bank.syx", bank);

    addPreset ("lusko.syx", "Other", 1, lusko());
    const juce::String text ("just some text\n");
    addBytes ("text.syx", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    addBytes ("empty.syx", {});
    addPreset ("wrong-extension.txt", "Hidden");

    auto truncated = joinMessages (makePresetDump (tolvane(), "Cut", 2));
    truncated.setSize (truncated.getSize() - 1);
    addBytes ("truncated.syx", truncated);

    // A directory named like a preset, and a preset one level down, are both left out: only
    // regular files directly in the folder are read.
    folder.getChildFile ("sub.syx").createDirectory();
    folder.getChildFile ("sub").createDirectory();
    writeMessages (folder.getChildFile ("sub/nested.syx"), makePresetDump (tolvane(), "Nested"));

    const auto presets = scanLibraryFolder (tolvane(), folder.getFile());
    EXPECT_EQ (fileNamesOf (presets).joinIntoString (" "), "good.syx");

    // Scanning for the other model lists only its own file.
    EXPECT_EQ (fileNamesOf (scanLibraryFolder (lusko(), folder.getFile())).joinIntoString (" "), "lusko.syx");
}

TEST_F (PresetFileTest, ScanAcceptsStrayBytesBetweenMessages)
{
    const auto dump = makePresetDump (tolvane(), "Stray", 2);
    juce::MemoryBlock bytes;
    appendMessages (bytes, { dump[0] });
    // Bytes outside any message, between the two parts and after the last, are skipped and do not
    // spoil the preset.
    bytes.append ("\x01\x02\x03", 3);
    appendMessages (bytes, { dump[1] });
    bytes.append ("\x7F", 1);
    addBytes ("stray.syx", bytes);

    const auto presets = scanLibraryFolder (tolvane(), folder.getFile());
    ASSERT_EQ (presets.size(), 1);
    EXPECT_EQ (presets[0].name, "Stray");
}

TEST_F (PresetFileTest, ScanNamesPresetsAsTheHeaderDoes)
{
    // A name field of a single zero byte falls back to the file name, while one of spaces gives an
    // empty name, just as readPresetHeader does.
    writeMessages (folder.getChildFile ("003_unnamed.syx"), makePresetDumpWithNameField (tolvane(), { 0x00 }));
    writeMessages (folder.getChildFile ("004_blank.syx"), makePresetDumpWithNameField (tolvane(), std::vector<juce::uint8> (24, ' ')));

    const auto presets = scanLibraryFolder (tolvane(), folder.getFile());
    ASSERT_EQ (presets.size(), 2);
    EXPECT_EQ (presets[0].name, "003_unnamed");
    EXPECT_EQ (presets[1].name, "");
}

#if JUCE_LINUX
// Opening a FIFO for reading blocks until a writer comes, so a scan that
// opened one would never end.
TEST_F (PresetFileTest, ScanListsOnlyRegularFilesAndLinksToThem)
{
    addPreset ("good.syx", "Good");
    const auto fifo = folder.getChildFile ("fifo.syx");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // createSymbolicLink is called on the link's target. linked.syx points to a preset,
    // to-fifo.syx to the FIFO, and dangling.syx to a file that does not exist.
    ASSERT_TRUE (folder.getChildFile ("good.syx").createSymbolicLink (folder.getChildFile ("linked.syx"), false));
    ASSERT_TRUE (fifo.createSymbolicLink (folder.getChildFile ("to-fifo.syx"), false));
    ASSERT_TRUE (folder.getChildFile ("gone.syx").createSymbolicLink (folder.getChildFile ("dangling.syx"), false));

    auto scan = std::async (std::launch::async, [this] { return scanLibraryFolder (tolvane(), folder.getFile()); });
    if (scan.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the scan blocked on the FIFO";
        // A writer that comes and goes lets each blocked read end.
        while (scan.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
        {
            const auto writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
    }
    // Only the preset and the link to it are listed; the FIFO, the link to it and the dangling
    // link are not.
    EXPECT_EQ (fileNamesOf (scan.get()).joinIntoString (" "), "good.syx linked.syx");
}

namespace
{
// Peak resident memory of this process so far (ctest runs each test in a process of its own).
juce::int64 peakResidentBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // ru_maxrss is given in kilobytes on Linux, hence the factor of 1024.
    return static_cast<juce::int64> (usage.ru_maxrss) * 1024;
}
} // namespace

TEST_F (PresetFileTest, ScanOfALargeJunkFileCostsAboutItsOwnSize)
{
    // Four million empty messages: F0 F7 pairs.
    constexpr size_t junkSize = 8 << 20;
    {
        juce::MemoryBlock junk (junkSize);
        auto* bytes = static_cast<juce::uint8*> (junk.getData());
        for (size_t i = 0; i < junkSize; i += 2)
        {
            bytes[i] = Sysex::start;
            bytes[i + 1] = Sysex::end;
        }
        addBytes ("junk.syx", junk);
    }
    addPreset ("good.syx", "Good");

    const auto before = peakResidentBytes();
    const auto presets = scanLibraryFolder (tolvane(), folder.getFile());
    // The peak is a high-water mark, so this counts only growth beyond whatever peak the process
    // had already reached.
    const auto grown = peakResidentBytes() - before;

    EXPECT_EQ (fileNamesOf (presets).joinIntoString (" "), "good.syx");
    // Allows up to three times the file's size for reading and splitting the junk.
    EXPECT_LT (grown, static_cast<juce::int64> (3 * junkSize));
}
#endif

TEST (PresetFile, ScanOfAMissingFolderIsEmpty)
{
    TemporaryFolder folder;
    // A folder that does not exist and a path naming a file both give an empty list.
    EXPECT_TRUE (scanLibraryFolder (tolvane(), folder.getChildFile ("nowhere")).isEmpty());

    const auto file = folder.getChildFile ("a.syx");
    writeMessages (file, makePresetDump (tolvane(), "A"));
    EXPECT_TRUE (scanLibraryFolder (tolvane(), file).isEmpty()) << "a file is not a folder";
}

TEST_F (PresetFileTest, RenameInPlaceChangesOnlyTheNameAndFirstChecksum)
{
    const auto file = addPreset ("pad.syx", "Old Name", 3);
    const auto before = splitSysex (readAll (file));

    ASSERT_TRUE (renamePresetFile (tolvane(), file, file, "New"));

    const auto after = splitSysex (readAll (file));
    ASSERT_EQ (after.size(), before.size());
    EXPECT_EQ (after[1], before[1]);
    EXPECT_EQ (after[2], before[2]);
    ASSERT_EQ (after[0].size(), before[0].size());
    for (size_t i = 0; i < after[0].size(); ++i)
    {
        // The name field is bytes 10 to 33 of the first message, the 24 bytes other tests fill
        // with spaces. The checksum sits second to last, just before the end byte. Every other
        // byte must stay as it was.
        const bool inName = i >= 10 && i < 34;
        const bool checksum = i == after[0].size() - 2;
        if (! inName && ! checksum)
        {
            EXPECT_EQ (after[0][i], before[0][i]) << "byte " << i;
        }
    }
    EXPECT_EQ (readDumpName (tolvane(), after[0].data(), after[0].size()), juce::String ("New"));
    // The stored checksum must equal one recomputed over the renamed message.
    EXPECT_EQ (after[0][after[0].size() - 2], computeChecksum (after[0].data(), after[0].size()));
    EXPECT_EQ (readAll (file).getSize(), joinMessages (after).getSize()) << "nothing but the messages";
    // The first count ignores hidden files and the second does not, so a hidden temporary file
    // left behind shows only in the second.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

TEST_F (PresetFileTest, RenameToAnotherFileLeavesTheSourceAlone)
{
    const auto source = addPreset ("010_pad.syx", "Pad");
    const auto sourceBytes = readAll (source);
    const auto target = folder.getChildFile ("010_Lead.syx");

    ASSERT_TRUE (renamePresetFile (tolvane(), source, target, "Lead"));
    // When source and target differ, the source stays byte for byte as it was.
    EXPECT_EQ (readAll (source), sourceBytes);
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Lead");

    // An existing target is replaced whole, not appended to.
    ASSERT_TRUE (renamePresetFile (tolvane(), source, target, "Lead 2"));
    // The name field has a fixed size, so the size stays that of the source only if the old target
    // was replaced whole.
    EXPECT_EQ (readAll (target).getSize(), sourceBytes.getSize());
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Lead 2");
}

#if JUCE_LINUX
// A private preset stays private under its new name, a shared one shared,
// a read-only one read-only, whether the name was free or held a preset the
// user chose to overwrite. As a user without privileges: the superuser
// writes read-only files too.
TEST (PresetFile, RenameKeepsWhoMayReadAndWriteThePreset)
{
    runAsUnprivilegedUser ([]
    {
        TemporaryFolder folder;
        const auto source = folder.getChildFile ("Pad.syx");
        writeMessages (source, makePresetDump (tolvane(), "Pad"));
        // Every mode is tried both with a free target name and over an existing target.
        for (const auto overOldFile : { false, true })
        for (const auto mode : { 0600, 0664, 0444, 0400 })
        {
            SCOPED_TRACE (juce::String::formatted ("%o%s", mode, overOldFile ? " over an old file" : ""));
            ASSERT_EQ (chmod (source.getFullPathName().toRawUTF8(), static_cast<mode_t> (mode)), 0);
            const auto target = folder.getChildFile ("Lead.syx");
            target.deleteFile();
            if (overOldFile)
                writeMessages (target, makePresetDump (tolvane(), "Old"));

            ASSERT_TRUE (renamePresetFile (tolvane(), source, target, "Lead", overOldFile));
            struct stat info {};
            ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
            // Only the permission bits are compared.
            EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode));
            EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Lead");
            // Only the source and the target remain after each rename.
            EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2)
                << "no temporary file left";
        }
    });
}
#endif

TEST_F (PresetFileTest, RenameRefusesWhatIsNotAPresetOfTheModel)
{
    const auto target = addPreset ("target.syx", "Keep Me");
    const auto targetBytes = readAll (target);

    struct Case
    {
        const char* what;
        juce::File source;
    };
    // For a missing source, another model's preset, or text, the rename must fail and leave the
    // existing target byte for byte.
    const Case cases[] = {
        { "missing source", folder.getChildFile ("missing.syx") },
        { "other model", addPreset ("lusko.syx", "Lusko", 1, lusko()) },
        { "text", addBytes ("text.syx", juce::MemoryBlock ("hello", 5)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (renamePresetFile (tolvane(), c.source, target, "New"));
        EXPECT_EQ (readAll (target), targetBytes);
    }
}

TEST_F (PresetFileTest, AFailedWriteLeavesTheOldFileWhole)
{
    // A big preset, so the write runs into a file-size limit part way through.
    const auto file = addPreset ("big.syx", "Big", 30);
    const auto before = readAll (file);
    ASSERT_GT (before.getSize(), 1000u);

    bool renamed = false;
    {
        // Scoped, so writes fail only during the rename and the checks after it read normally.
        const FailingWrites failing (file);
        renamed = renamePresetFile (tolvane(), file, file, "Renamed");
    }

    EXPECT_FALSE (renamed);
    EXPECT_EQ (readAll (file), before);
    // The failed write leaves just the original in the folder.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

#if JUCE_WINDOWS
// Windows will not replace a file that another program holds open without
// letting it be deleted (an editor, a backup tool, a virus scanner); POSIX
// renames over open files, so this is Windows' own way to fail a write.
TEST_F (PresetFileTest, AFileHeldOpenElsewhereIsLeftWholeWithNothingBesideIt)
{
    const auto file = addPreset ("held.syx", "Held", 3);
    const auto before = readAll (file);

    // Shares reading and writing but not deletion, which is what the comment above says keeps
    // Windows from replacing the file.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE (handle, INVALID_HANDLE_VALUE);
    const auto written = writePresetFile (file, makePresetDump (tolvane(), "New"));
    // Closed right after the write, so the last write in the test can succeed.
    CloseHandle (handle);

    EXPECT_FALSE (written);
    EXPECT_EQ (readAll (file), before);
    juce::StringArray names;
    for (const auto& child : folder.getFile().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (child.getFileName());
    EXPECT_EQ (names.joinIntoString (", "), "held.syx") << "no temporary file left";

    EXPECT_TRUE (writePresetFile (file, makePresetDump (tolvane(), "New"))) << "once it is let go";
    EXPECT_EQ (readPresetHeader (tolvane(), file).name, "New");
}
#endif

TEST_F (PresetFileTest, WritingIntoAMissingFolderFails)
{
    // The write must not create the missing folder.
    EXPECT_FALSE (writePresetFile (folder.getChildFile ("gone/new.syx"), makePresetDump (tolvane(), "New")));
    EXPECT_FALSE (folder.getChildFile ("gone").exists());
}

TEST_F (PresetFileTest, LoadRegularFileReadsOnlyRegularFilesAndLinksToThem)
{
    const auto preset = addPreset ("preset.syx", "Kept", 3);
    const auto empty = addBytes ("empty.syx", {});
    struct Case { juce::File file; bool loads; };
    std::vector<Case> cases = {
        { preset, true },
        { empty, true },
        { folder.getChildFile ("missing.syx"), false },
        { folder.getFile(), false },
    };
   #if JUCE_LINUX
    const auto link = folder.getChildFile ("link.syx");
    ASSERT_TRUE (preset.createSymbolicLink (link, false));
    cases.push_back ({ link, true });
    // Opened without a writer, a FIFO would hold the read for ever.
    const auto fifo = folder.getChildFile ("fifo.syx");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    cases.push_back ({ fifo, false });
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // What the block held before is replaced, never added to.
        juce::MemoryBlock bytes ("left over", 9);
        auto load = std::async (std::launch::async, [&] { return loadRegularFile (c.file, bytes); });
        ASSERT_EQ (load.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the load blocked";
        // An empty file still loads. A missing path, a folder and a FIFO are unreadable, and the
        // FIFO must not block the load.
        EXPECT_EQ (load.get(), c.loads ? FileLoad::loaded : FileLoad::unreadable);
        if (c.loads)
        {
            // Compared as strings: JUCE's block comparison hands memcmp a null pointer when empty.
            const auto expected = readAll (preset == c.file || c.file.isSymbolicLink() ? preset : c.file);
            EXPECT_EQ (bytes.toBase64Encoding(), expected.toBase64Encoding());
        }
    }
}

namespace
{
// A dump of the most parts there are, each as large as the model makes one,
// filling exactly `size` bytes.
SynthProtocol::Dump makeDumpOfSize (const ModelDescriptor& model, const juce::String& name, juce::int64 size)
{
    // Spreads size over the most parts: each gets size / parts bytes and the first size % parts
    // get one more. For example, size 10 over 4 parts gives 3, 3, 2, 2.
    const auto parts = Sysex::maxDumpParts;
    SynthProtocol::Dump dump;
    for (int n = 1; n <= parts; ++n)
        dump.push_back (makeDumpPart (model, parts, n, static_cast<size_t> (size / parts + (n <= size % parts ? 1 : 0))));
    SynthProtocol::writeName (model, dump.front(), name);
    // The checksum is set after the name is written, since writing the name changes the first
    // message.
    SynthProtocol::setChecksum (dump.front());
    return dump;
}
} // namespace

// Where presets are looked for, a file larger than any preset of the model
// is no preset; the import, which also reads banks, takes files up to its
// own bound. Each file holds a preset and then a hole: read whole, it would
// pass for a preset, since the bytes outside its messages are skipped.
TEST_F (PresetFileTest, AFileLargerThanAnyPresetIsNoPresetAndOneOverTheImportBoundIsNeverRead)
{
    const auto preset = joinMessages (makePresetDump (tolvane(), "Big"));
    addPreset ("good.syx", "Good");
    const auto big = folder.getChildFile ("big.syx");
    const auto renamed = folder.getChildFile ("renamed.syx");
    const auto largest = getLargestPresetFileSize (tolvane());
    // The test needs a gap between the largest preset and the import bound, so each case can land
    // on its own side of both.
    ASSERT_LT (largest, maxPresetFileSize);

    struct Case
    {
        const char* what;
        juce::int64 size;
        bool preset;
        FileLoad load;
    };
    // The scan and the read-ahead accept files up to the largest preset size. loadRegularFile
    // loads files up to and including maxPresetFileSize and reports tooLarge beyond that.
    const Case cases[] = {
        { "the largest preset", largest, true, FileLoad::loaded },
        { "one byte over it", largest + 1, false, FileLoad::loaded },
        { "exactly the import bound", maxPresetFileSize, false, FileLoad::loaded },
        { "one byte over that", maxPresetFileSize + 1, false, FileLoad::tooLarge },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Writes the preset's bytes and then a hole up to the case's size, so the file reads as a
        // preset if it is read whole.
        ASSERT_TRUE (writeSparseFile (big, preset, c.size));
        const auto loads = c.load == FileLoad::loaded;

        juce::MemoryBlock bytes ("left over", 9);
        EXPECT_EQ (loadRegularFile (big, bytes), c.load) << "as the import reads it";
        // A tooLarge load leaves the block empty rather than keeping "left over".
        EXPECT_EQ (static_cast<juce::int64> (bytes.getSize()), loads ? c.size : 0);
        EXPECT_EQ (fileNamesOf (scanLibraryFolder (tolvane(), folder.getFile())).joinIntoString (" "),
                   c.preset ? "big.syx good.syx" : "good.syx");
        EXPECT_EQ (PresetFileReadAhead::read (tolvane(), big).result,
                   c.preset ? PresetFileReadAhead::Result::preset : PresetFileReadAhead::Result::notAPreset)
            << "the upload names it as no preset";
        if (! c.preset)
        {
            // A file the scan rejects is refused by the rename, which creates no target.
            EXPECT_FALSE (renamePresetFile (tolvane(), big, renamed, "Renamed"));
            EXPECT_FALSE (renamed.exists());
        }
    }
}

// Sixteen sample dumps of another device in the shown folder held the
// window for seconds on every scan, each read whole before it was found to
// be no preset. The largest preset the model makes is still listed.
TEST_F (PresetFileTest, TheScanPassesOverFilesLargerThanAnyPresetUnread)
{
    const auto largest = getLargestPresetFileSize (tolvane());
    const auto head = joinMessages (makePresetDump (tolvane(), "Sample"));
    // One file just over the largest preset and one of 60 MiB, each starting with a real preset.
    for (const auto size : { largest + 1, juce::int64 { 60 } << 20 })
        ASSERT_TRUE (writeSparseFile (folder.getChildFile ("sample " + juce::String (size) + ".syx"), head, size));
    addPreset ("good.syx", "Good");

    const auto before = countBytesReadByThisProcess();
    EXPECT_EQ (fileNamesOf (scanLibraryFolder (tolvane(), folder.getFile())).joinIntoString (" "), "good.syx");
    // A negative count means bytes read cannot be measured here, so only the listing is checked.
    if (before >= 0)
    {
        // Under 1 MiB read for the whole scan means neither large file was read through.
        EXPECT_LT (countBytesReadByThisProcess() - before, juce::int64 { 1 } << 20) << "the large files were read";
    }

    // The largest preset, whole and in the most parts there are.
    const auto file = folder.getChildFile ("largest.syx");
    writeMessages (file, makeDumpOfSize (tolvane(), "Largest", largest));
    // The exact size puts the file right on the largest-preset bound, which must still be listed.
    ASSERT_EQ (file.getSize(), largest);
    const auto listed = scanLibraryFolder (tolvane(), folder.getFile());
    EXPECT_EQ (fileNamesOf (listed).joinIntoString (" "), "good.syx largest.syx");
    EXPECT_EQ (listed.getLast().name, "Largest");
    const auto read = PresetFileReadAhead::read (tolvane(), file);
    EXPECT_EQ (read.result, PresetFileReadAhead::Result::preset);
    // The read-ahead must return every part of the largest dump.
    EXPECT_EQ (read.parts.size(), static_cast<size_t> (Sysex::maxDumpParts));
}

// The scan sized its buffer from the file's length, so such a file in the
// shown folder ended the program at every start.
TEST_F (PresetFileTest, AFileLargerThanMemoryLeavesTheScanStanding)
{
    addPreset ("good.syx", "Good");
    const auto huge = folder.getChildFile ("huge.syx");
    // A 1 TiB file with a hole; on file systems that cannot hold one, the test is skipped.
    if (! writeSparseFile (huge, joinMessages (makePresetDump (tolvane(), "Huge")), juce::int64 { 1 } << 40))
        GTEST_SKIP() << "this file system holds no 1 TiB file with a hole";

    juce::MemoryBlock bytes;
    // The size alone makes it tooLarge, so nothing of the file is read into the block.
    EXPECT_EQ (loadRegularFile (huge, bytes), FileLoad::tooLarge);
    EXPECT_EQ (fileNamesOf (scanLibraryFolder (tolvane(), folder.getFile())).joinIntoString (" "), "good.syx");
    EXPECT_FALSE (renamePresetFile (tolvane(), huge, huge, "Renamed"));
    // The refused rename leaves the huge file at its full size.
    EXPECT_EQ (huge.getSize(), juce::int64 { 1 } << 40);
}
