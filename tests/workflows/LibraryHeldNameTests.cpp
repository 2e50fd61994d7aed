#include "workflows/FileActionsTestSupport.h"

#include "core/FileIdentity.h"
#include "core/NameHolder.h"
#include "core/PresetFileWriter.h"
#include "support/OddEntries.h"
#include "workflows/LibraryFileActions.h"

#include <algorithm>

#if JUCE_LINUX
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/resource.h>
#endif

// What holds the name a rename or a Save as writes, and what an answer about it covers.

// Whatever holds the name a rename or a Save as writes is met as the write
// meets it: a link whose target is gone, a link or hard link to another
// preset and a named pipe are asked about (by the rename's question, or the
// chooser's where it saw the name taken) and replaced only on that answer; a
// folder ends in one error. Each ends at once, never in a loop.
TEST_F (FileActions, ANameHeldByAnythingButAPresetFileIsAskedAboutOrRefused)
{
    using Kind = OddEntries::Kind;
    enum class Action { rename, saveAs };
    struct Case
    {
        Action action;
        Kind kind;
        const char* answer;  // nullptr: no prompt may come
        bool done;           // renamed or saved, else refused
        const char* written; // where the preset went, after the row's own number; nullptr: nowhere
    };
    const Case cases[] = {
        { Action::rename, Kind::linkToNowhere, "Overwrite", true, ".syx" },
        { Action::rename, Kind::linkToNowhere, "Keep both", true, "(2).syx" },
        { Action::rename, Kind::linkToPreset, "Overwrite", true, ".syx" },
        { Action::rename, Kind::hardLink, "Overwrite", true, ".syx" },
        { Action::rename, Kind::pipe, "Overwrite", true, ".syx" },
        { Action::rename, Kind::folder, "Overwrite", false, nullptr },
        { Action::rename, Kind::folder, "Keep both", true, "(2).syx" },
        // The chooser warned about a name it saw taken; a link to nowhere it may not have.
        { Action::saveAs, Kind::linkToNowhere, "Replace", true, ".syx" },
        { Action::saveAs, Kind::linkToPreset, nullptr, true, ".syx" },
        { Action::saveAs, Kind::hardLink, nullptr, true, ".syx" },
        { Action::saveAs, Kind::pipe, nullptr, true, ".syx" },
        { Action::saveAs, Kind::folder, nullptr, false, nullptr },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        const auto number = juce::String (++row);
        SCOPED_TRACE (juce::String (c.action == Action::rename ? "rename onto " : "save as onto ") + OddEntries::describe (c.kind)
                      + ", " + (c.answer != nullptr ? c.answer : "no question"));
        const auto mine = writePreset (library(), "Mine " + number + ".syx", "Mine", 1);
        const auto other = writePreset (library(), "Other " + number + ".syx", "Other", 2);
        const auto otherBefore = readAll (other);
        const auto taken = library().getChildFile ("Taken " + number + ".syx");
        if (! OddEntries::make (c.kind, taken, other))
            continue;
        const auto heldBy = NameHolder::of (taken).getKind();
        rescan();

        if (c.action == Action::rename)
            rename (mine.getFileName(), "Taken " + number);
        else
            saveAs (mine.getFileName(), taken);
        if (c.answer != nullptr)
        {
            const auto prompt = waitForPrompt ("File already exists");
            ASSERT_TRUE (prompt.has_value());
            EXPECT_TRUE (prompt->message.startsWith ("\"" + taken.getFileName() + "\" already exists"));
            bench.pressPromptButton (c.answer);
        }
        const auto status = waitForStatus();
        ASSERT_EQ (bench.findPrompt(), nullptr) << "no question after the answer";

        if (c.action == Action::rename)
        {
            EXPECT_EQ (status, c.done ? "Renamed preset to Taken " + number : "Couldn't rename " + mine.getFileName());
            EXPECT_EQ (mine.existsAsFile(), ! c.done);
        }
        else
        {
            EXPECT_EQ (status, c.done ? "Saved preset to " + taken.getFullPathName() : juce::String ("Couldn't save preset"));
        }
        if (c.written != nullptr)
        {
            const auto written = library().getChildFile ("Taken " + number + c.written);
            EXPECT_EQ (NameHolder::of (written).getKind(), NameHolder::Kind::file);
            EXPECT_EQ (presetNameIn (written), c.action == Action::rename ? "Taken " + number : juce::String ("Mine"));
            if (written != taken)
            {
                EXPECT_EQ (NameHolder::of (taken).getKind(), heldBy) << "what held the name is left as it was";
            }
        }
        else
        {
            EXPECT_EQ (NameHolder::of (taken).getKind(), heldBy);
        }
        EXPECT_EQ (readAll (other), otherBefore) << "the preset a link led to is never written through it";
    }
}

// "Overwrite" and "Replace" answer for the file that held the name when the
// question was asked: one that took the name while the prompt was open (a
// download's, another program's) is asked about before it is replaced. So
// when another program saves by deleting the file and writing it anew, which
// the file system may give the deleted file's number. Where the file asked
// about cannot be replaced while the answer holds it (Windows), the answer
// takes it and the other program's file is left whole.
TEST_F (FileActions, AnAnswerCoversTheFileItWasAskedAboutNotOneThatTookItsNameSince)
{
    enum class Action { rename, saveAs, exportBank };
    enum class Meanwhile { movedOver, writtenAnew, movedAwayAndAnotherMovedOn };
    struct Case
    {
        Action action; // a Save as or export whose chooser gave the name without its extension
        const char* answer;
    };
    const Case actions[] = { { Action::rename, "Overwrite" }, { Action::saveAs, "Replace" }, { Action::exportBank, "Replace" } };

    for (const auto& c : actions)
        for (const auto meanwhile : { Meanwhile::movedOver, Meanwhile::writtenAnew, Meanwhile::movedAwayAndAnotherMovedOn })
        {
            SCOPED_TRACE (juce::String (c.action == Action::rename ? "rename" : c.action == Action::saveAs ? "save as" : "export")
                          + (meanwhile == Meanwhile::movedOver     ? ", moved over"
                             : meanwhile == Meanwhile::writtenAnew ? ", written anew"
                                                                   : ", moved away and another moved on"));
            for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
                f.deleteFile();
            const auto mine = writePreset (library(), "Mine.syx", "Mine", 1);
            const auto taken = writePreset (library(), "Taken.syx", "Taken", 2);
            rescan();

            if (c.action == Action::rename)
            {
                rename ("Mine.syx", "Taken");
            }
            else if (c.action == Action::saveAs)
            {
                saveAs ("Mine.syx", library().getChildFile ("Taken"));
            }
            else
            {
                selectFiles ({ "Mine.syx", "Taken.syx" });
                bench.fileDialogs.queueAnswer ({ library().getChildFile ("Taken") });
                bench.getEditor().setStatusText ("Ready");
                bench.getEditor().doExportPresets();
            }
            ASSERT_TRUE (waitForPrompt ("File already exists").has_value());

            // Meanwhile another program puts another file under the name.
            const auto newer = writePreset (library().getParentDirectory(), "Newer.syx", "Newer", 3);
            const auto newerBytes = readAll (newer);
            const auto away = library().getParentDirectory().getChildFile ("Away.syx");
            auto tookName = true;
            if (meanwhile == Meanwhile::writtenAnew)
            {
                ASSERT_TRUE (taken.deleteFile());
                tookName = taken.replaceWithData (newerBytes.getData(), newerBytes.getSize());
            }
            else if (meanwhile == Meanwhile::movedOver)
            {
                tookName = newer.moveFileTo (taken);
            }
            else
            {
                ASSERT_TRUE (taken.moveFileTo (away));
                ASSERT_TRUE (newer.moveFileTo (taken));
            }
            EXPECT_EQ (tookName, meanwhile != Meanwhile::movedOver || ! heldFileKeepsItsName);

            bench.pressPromptButton (c.answer);
            if (tookName)
            {
                const auto again = waitForPrompt ("File already exists");
                ASSERT_TRUE (again.has_value()) << "the newer file was replaced unasked";
                EXPECT_TRUE (again->message.startsWith ("\"Taken.syx\" already exists"));
                EXPECT_EQ (readAll (taken), newerBytes);
                bench.pressPromptButton (c.answer);
            }
            else
            {
                // Refused, the other program's file is its own still.
                EXPECT_EQ (readAll (newer), newerBytes);
            }

            const auto status = waitForStatus();
            EXPECT_EQ (bench.findPrompt(), nullptr);
            if (c.action == Action::rename)
            {
                EXPECT_EQ (status, "Renamed preset to Taken");
                EXPECT_EQ (presetNameIn (taken), "Taken");
            }
            else if (c.action == Action::saveAs)
            {
                EXPECT_EQ (status, "Saved preset to " + taken.getFullPathName());
                EXPECT_EQ (presetNameIn (taken), "Mine");
            }
            else
            {
                EXPECT_TRUE (status.startsWith ("Exported 2 presets to " + taken.getFullPathName())) << status;
            }
            EXPECT_EQ (mine.existsAsFile(), c.action != Action::rename);
            if (meanwhile == Meanwhile::movedAwayAndAnotherMovedOn)
            {
                EXPECT_EQ (presetNameIn (away), "Taken") << "the file moved away is left as it is";
            }
            newer.deleteFile();
            away.deleteFile();
        }
}

// A link, or a hard link, under another name reaches the preset's file but
// is an entry of its own: a rename onto it is asked about, and a Save as
// onto it writes a copy of its own. The list then shows what a rescan shows.
TEST_F (FileActions, AnotherNameOfThePresetsFileIsAnotherEntry)
{
    using Kind = OddEntries::Kind;
    struct Case
    {
        Kind kind;
        bool rename; // else Save as
        const char* answer; // to the rename's question
        const char* files;  // afterwards
    };
    const Case cases[] = {
        { Kind::linkToPreset, true, "Cancel", "Lead.syx, Pad.syx" },
        { Kind::linkToPreset, true, "Overwrite", "Pad.syx" },
        { Kind::hardLink, true, "Cancel", "Lead.syx, Pad.syx" },
        { Kind::hardLink, true, "Overwrite", "Pad.syx" },
        { Kind::hardLink, true, "Keep both", "Pad(2).syx, Pad.syx" },
        { Kind::linkToPreset, false, nullptr, "Lead.syx, Pad.syx" },
        { Kind::hardLink, false, nullptr, "Lead.syx, Pad.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rename ? "rename onto " : "save as onto ") + OddEntries::describe (c.kind) + ", "
                      + (c.answer != nullptr ? c.answer : ""));
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto lead = writePreset (library(), "Lead.syx", "Lead", 1);
        const auto leadBefore = readAll (lead);
        const auto pad = library().getChildFile ("Pad.syx");
        if (! OddEntries::make (c.kind, pad, lead))
            continue;
        rescan();

        if (c.rename)
        {
            rename ("Lead.syx", "Pad");
            const auto prompt = waitForPrompt ("File already exists");
            ASSERT_TRUE (prompt.has_value()) << "the other name was taken for the preset's own";
            bench.pressPromptButton (c.answer);
        }
        else
        {
            saveAs ("Lead.syx", pad);
            EXPECT_EQ (waitForStatus(), "Saved preset to " + pad.getFullPathName());
            EXPECT_EQ (NameHolder::of (pad).getKind(), NameHolder::Kind::file) << "a copy of its own";
            EXPECT_FALSE (FileIdentity::of (pad) == FileIdentity::of (lead));
            EXPECT_EQ (readAll (lead), leadBefore);
        }

        EXPECT_EQ (fileNamesIn (library()), c.files);
        const auto rows = rowFileNames (true);
        rescan();
        EXPECT_EQ (rows, rowFileNames (true)) << "the list as a rescan shows it";
    }
}

// A rename that keeps the file's name rewrites the file in place, and
// replaces only the entry it read, held from before the read: a file another
// program saves under the name between the read and the rewrite (moved over
// it, or written anew after a delete, which may get the deleted file's
// number) stays, and the rename says it failed, asking nothing. Where
// Windows refuses the move over the held file, the preset is still the one
// read, and is renamed.
TEST_F (FileActions, ARenameInPlaceReplacesOnlyTheFileItRead)
{
    enum class Meanwhile { nothing, movedOver, writtenAnew };
    for (const auto meanwhile : { Meanwhile::nothing, Meanwhile::movedOver, Meanwhile::writtenAnew })
    {
        SCOPED_TRACE (meanwhile == Meanwhile::nothing ? "nothing meanwhile" : meanwhile == Meanwhile::movedOver ? "moved over" : "written anew");
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto pad = writePreset (library(), "Pad.syx", "Lead", 1);
        rescan();

        const auto newer = presetBytes ("Newer", 3);
        const auto away = library().getParentDirectory().getChildFile ("Newer.syx");
        auto tookName = false;
        {
            // Called once the renamed preset is written, before it takes the name.
            PresetFileWriter::FileSystemStandIn fileSystem;
            fileSystem.beforePlacing = [&] (const juce::File& target)
            {
                if (target != pad || meanwhile == Meanwhile::nothing)
                    return;
                if (meanwhile == Meanwhile::writtenAnew)
                {
                    EXPECT_TRUE (pad.deleteFile());
                    tookName = pad.replaceWithData (newer.getData(), newer.getSize());
                }
                else
                {
                    writeFile (away, newer);
                    tookName = away.moveFileTo (pad);
                }
            };
            rename ("Pad.syx", "Pad");
        }
        EXPECT_EQ (bench.findPrompt(), nullptr) << "nothing asked";
        EXPECT_EQ (tookName, meanwhile != Meanwhile::nothing && (meanwhile != Meanwhile::movedOver || ! heldFileKeepsItsName));
        if (tookName)
        {
            EXPECT_EQ (bench.getStatusText(), "Couldn't rename Pad.syx");
            EXPECT_EQ (readAll (pad), newer) << "the file saved anew is never replaced";
            EXPECT_EQ (rowNames(), "Lead") << "the pane as it was";
        }
        else
        {
            EXPECT_EQ (bench.getStatusText(), "Renamed preset to Pad");
            EXPECT_EQ (presetNameIn (pad), "Pad");
            EXPECT_EQ (rowNames(), "Pad");
        }
        EXPECT_EQ (fileNamesIn (library()), "Pad.syx") << "no temporary file left";
        away.deleteFile();
    }
}

// "Delete" moves the files the question was about: one another program put
// under a name while the prompt was open (moved there, written anew after a
// delete, which may get the deleted file's number, or written where the file
// was already gone when asked) stays with its row and is not counted.
TEST_F (FileActions, TheBinTakesTheFilesItWasAskedAboutNotOnesThatTookTheirNamesSince)
{
    enum class Meanwhile { nothing, movedOver, writtenAnew, movedAwayAndAnotherMovedOn, writtenWhereGoneWhenAsked };
    for (const auto meanwhile : { Meanwhile::nothing, Meanwhile::movedOver, Meanwhile::writtenAnew, Meanwhile::movedAwayAndAnotherMovedOn,
                                  Meanwhile::writtenWhereGoneWhenAsked })
    {
        SCOPED_TRACE (static_cast<int> (meanwhile));
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto binned = bench.bin.getBinnedFiles().size();
        const auto other = writePreset (library(), "Other.syx", "Other", 1);
        const auto mine = writePreset (library(), "Mine.syx", "Mine", 2);
        rescan();
        selectFiles ({ "Mine.syx", "Other.syx" });
        if (meanwhile == Meanwhile::writtenWhereGoneWhenAsked)
        {
            ASSERT_TRUE (mine.deleteFile());
        }
        bench.getEditor().doLibraryDelete();
        ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());

        const auto newer = writePreset (library().getParentDirectory(), "Newer.syx", "Newer", 3);
        const auto newerBytes = readAll (newer);
        const auto away = library().getParentDirectory().getChildFile ("Away.syx");
        auto tookName = meanwhile != Meanwhile::nothing;
        if (meanwhile == Meanwhile::writtenAnew || meanwhile == Meanwhile::writtenWhereGoneWhenAsked)
        {
            if (meanwhile == Meanwhile::writtenAnew)
            {
                ASSERT_TRUE (mine.deleteFile());
            }
            tookName = mine.replaceWithData (newerBytes.getData(), newerBytes.getSize());
        }
        else if (meanwhile == Meanwhile::movedOver)
        {
            tookName = newer.moveFileTo (mine);
        }
        else if (meanwhile == Meanwhile::movedAwayAndAnotherMovedOn)
        {
            ASSERT_TRUE (mine.moveFileTo (away));
            ASSERT_TRUE (newer.moveFileTo (mine));
        }
        EXPECT_EQ (tookName, meanwhile != Meanwhile::nothing && (meanwhile != Meanwhile::movedOver || ! heldFileKeepsItsName));
        // Where the other program was refused, its file is its own still.
        const auto newerKept = newer.existsAsFile() ? readAll (newer) : juce::MemoryBlock();

        bench.pressPromptButton ("Delete");
        // A move over deletes the name first: refused the move, the other
        // program has still deleted Mine, which goes once it is let go.
        const auto gone = meanwhile == Meanwhile::movedOver && ! tookName;
        const auto status = tookName ? juce::String ("Moved 1 preset to Bin")
                            : gone   ? juce::String ("Moved 1 preset to Bin (1 file was already gone)")
                                     : juce::String ("Moved 2 presets to Bin");
        EXPECT_EQ (bench.getStatusText(), status);
        EXPECT_FALSE (other.exists());
        EXPECT_EQ (mine.existsAsFile(), tookName);
        if (tookName)
        {
            EXPECT_EQ (readAll (mine), newerBytes);
        }
        else if (meanwhile != Meanwhile::nothing)
        {
            EXPECT_EQ (newerKept, newerBytes);
        }
        if (meanwhile == Meanwhile::movedAwayAndAnotherMovedOn)
        {
            EXPECT_EQ (presetNameIn (away), "Mine") << "the file moved away is left as it is";
        }
        EXPECT_EQ (bench.bin.getBinnedFiles().size(), binned + (tookName || gone ? 1 : 2));
        EXPECT_EQ (rowFileNames (true), tookName ? "Mine.syx" : "");
        newer.deleteFile();
        away.deleteFile();
    }
}

#if JUCE_LINUX
// The question holds each file it asks about open, one descriptor a file; a
// delete of more files than the process may hold open leaves some unheld.
// Those cannot be told from files another program saved under their names
// since (deleting and writing anew, which may get the freed number): they
// stay, and only the held files still there go.
TEST_F (FileActions, TheBinTakesNoFileItCouldNotHoldWhenAsked)
{
    constexpr int count = 40;
    constexpr int room = count / 2;
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (writePreset (library(), "Many " + juce::String (i).paddedLeft ('0', 2) + ".syx", "Many", i).getFileName());
    rescan();
    selectFiles (names);
    const auto presets = LibraryFileActions::getSelectedLibraryPresets (bench.getEditor());
    ASSERT_EQ (presets.size(), count);

    // The lowest free descriptor is the next one given: the limit just past
    // the room'th free one leaves room for that many.
    rlimit before {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &before), 0);
    rlim_t limit = 0;
    for (int spare = 0; spare < room && limit < before.rlim_cur; ++limit)
        if (fcntl (static_cast<int> (limit), F_GETFD) == -1 && errno == EBADF)
            ++spare;
    ASSERT_LT (limit, before.rlim_cur);

    // The limit is the whole process's: only the holders are made under it.
    std::vector<NameHolder> asked;
    asked.reserve (static_cast<size_t> (count));
    {
        struct Lowered
        {
            rlimit restored;
            ~Lowered() { setrlimit (RLIMIT_NOFILE, &restored); }
        } lowered { before };
        auto low = before;
        low.rlim_cur = limit;
        ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &low), 0);
        for (const auto& preset : presets)
            asked.push_back (NameHolder::of (preset.file));
    }
    rlimit restored {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &restored), 0);
    ASSERT_EQ (restored.rlim_cur, before.rlim_cur);

    // Another program saves every file anew but every other held one.
    const auto newer = presetBytes ("Newer", 99);
    juce::StringArray kept, replaced;
    for (size_t i = 0; i < asked.size(); ++i)
    {
        const auto& file = presets.getReference (static_cast<int> (i)).file;
        if (asked[i].getIdentity().has_value() && i % 2 == 0)
        {
            kept.add (file.getFileName());
            continue;
        }
        writeFile (file, newer);
        replaced.add (file.getFileName());
    }
    const auto unheld = std::count_if (asked.begin(), asked.end(), [] (const NameHolder& h) { return ! h.getIdentity().has_value(); });
    ASSERT_GT (unheld, 0) << "the limit left some files unheld";
    ASSERT_FALSE (kept.isEmpty()) << "the limit left some files held";

    const auto binned = bench.bin.getBinnedFiles().size();
    LibraryFileActions (bench.getEditor()).moveLibraryPresetsToBin (1, presets, asked);

    juce::StringArray taken;
    for (int i = binned; i < bench.bin.getBinnedFiles().size(); ++i)
        taken.add (bench.bin.getBinnedFiles()[i].getFileName());
    taken.sort (true);
    kept.sort (true);
    replaced.sort (true);
    EXPECT_EQ (taken.joinIntoString (", "), kept.joinIntoString (", ")) << "the held files still there go, and no file made since";
    for (const auto& name : replaced)
        EXPECT_EQ (readAll (library().getChildFile (name)), newer) << name;
    EXPECT_EQ (bench.getStatusText(), "Moved " + juce::String (kept.size()) + (kept.size() == 1 ? " preset" : " presets") + " to Bin");
    EXPECT_EQ (rowFileNames (true), replaced.joinIntoString (", ")) << "the files that stayed keep their rows";
}
#endif
