#include "workflows/DownloadTestSupport.h"

#include "core/NameHolder.h"
#include "support/OddEntries.h"
#include "support/OpenFileRoom.h"
#include "workflows/LibraryFileActions.h"

// What holds the name a download writes, and what an answer about it covers.

namespace
{
constexpr auto requestDump = Sysex::Command::requestDump;
} // namespace

// Whatever holds the name a download writes is met as the write meets it:
// a link whose target is gone, a link or hard link to another preset and a
// named pipe are asked about as a file is; a folder ends the download before
// the device is asked. Each ends, in a prompt or one error, never a wait
// without end.
TEST_F (DownloadTest, ANameHeldByAnythingButAPresetFileIsAskedAboutOrFailsAtOnce)
{
    const auto bass = putPreset (2, "Bass");
    ASSERT_TRUE (connect());
    const auto base = shownFolder();

    using Kind = OddEntries::Kind;
    struct Case
    {
        Kind kind;
        const char* answer; // nullptr: no prompt may come
        const char* written; // the file the dump went to; nullptr: none
    };
    const Case cases[] = {
        { Kind::linkToNowhere, "Overwrite", "Bass.syx" },
        { Kind::linkToNowhere, "Keep both", "Bass(2).syx" },
        { Kind::linkToPreset, "Overwrite", "Bass.syx" },
        { Kind::linkToPreset, "Keep both", "Bass(2).syx" },
        { Kind::hardLink, "Overwrite", "Bass.syx" },
        { Kind::pipe, "Overwrite", "Bass.syx" },
        { Kind::pipe, "Keep both", "Bass(2).syx" },
        { Kind::folder, nullptr, nullptr },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (OddEntries::describe (c.kind)) + ", " + (c.answer != nullptr ? c.answer : "no answer"));
        const auto folder = base.getChildFile ("Row " + juce::String (++row));
        ASSERT_TRUE (folder.createDirectory());
        const auto other = EditorBench::writePresetFile (folder, "Other.syx", "Other");
        const auto otherBefore = readAll (other);
        const auto name = folder.getChildFile ("Bass.syx");
        if (! OddEntries::make (c.kind, name, other))
            continue;
        const auto heldBy = NameHolder::of (name).getKind();
        showFolder (folder);
        const auto requests = synth().countReceived (requestDump);

        download ({ 2 }, false);
        if (c.answer == nullptr)
        {
            ASSERT_TRUE (waitForStatus ("Failed to open output file: " + name.getFullPathName()));
            EXPECT_EQ (synth().countReceived (requestDump), requests) << "the device was never asked";
            EXPECT_EQ (NameHolder::of (name).getKind(), heldBy);
            continue;
        }
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        EXPECT_EQ (bench.readPrompt()->message, "\"Bass.syx\" already exists in the library folder");
        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus ("Downloaded 1 preset to library"));

        const auto written = folder.getChildFile (c.written);
        EXPECT_EQ (NameHolder::of (written).getKind(), NameHolder::Kind::file);
        EXPECT_EQ (readAll (written), joinMessages (bass));
        if (written != name)
        {
            EXPECT_EQ (NameHolder::of (name).getKind(), heldBy) << "what held the name is left as it was";
        }
        EXPECT_EQ (readAll (other), otherBefore) << "the preset a link led to is never written through it";
    }
}

// "Overwrite" answers for the file that was under the name when the download
// looked, not for the name: a preset of the user's renamed onto that name
// (and its own prompt answered) while the dump is awaited is asked about
// before the dump replaces it. So with "Don't ask me anymore".
TEST_F (DownloadTest, AnOverwriteCoversTheFileItWasGivenForNotOneRenamedOntoItsNameSince)
{
    putPreset (1, "Lead");
    const auto bass = putPreset (2, "Bass");
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        bool keptForTheJob; // answered with the tick, about Lead.syx first
        const char* answer; // to the question about Mine's preset under Bass.syx
        const char* status;
        bool replaced;
    };
    const Case cases[] = {
        { "answered now, then Overwrite", false, "Overwrite", "Downloaded 1 preset to library", true },
        { "answered now, then Keep both", false, "Keep both", "Downloaded 1 preset to library", false },
        { "answered now, then Cancel", false, "Cancel", "Download cancelled - saved 0 presets", false },
        { "kept for the job, then Overwrite", true, "Overwrite", "Downloaded 2 presets to library", true },
        { "kept for the job, then Keep both", true, "Keep both", "Downloaded 2 presets to library", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyShownFolder();
        const auto target = addLibraryFile ("Bass.syx", "Old Bass");
        const auto mine = addLibraryFile ("Mine.syx", "Mine");
        if (c.keptForTheJob)
            addLibraryFile ("Lead.syx", "Old Lead");
        const auto mineId = rowIdOf (mine);
        ASSERT_GE (mineId, 0);

        // Bass's dump is answered only once Mine has taken its name: the
        // download has looked at the name and had its answer by then.
        auto acted = std::make_shared<std::atomic<bool>> (false);
        synth().setReceivedHook ([this, acted, mine, mineId] (const SynthProtocol::Message& m)
                                 {
                                     if (m[4] != requestDump || slotOf (m) != 2 || acted->exchange (true))
                                         return;
                                     juce::MessageManager::callAsync ([this, mineId]
                                                                      { LibraryFileActions (editor()).doLibraryRename (mineId, "Bass"); });
                                     juce::WaitableEvent slice;
                                     const auto until = juce::Time::getMillisecondCounter() + patientWaitMs;
                                     while (mine.exists() && juce::Time::getMillisecondCounter() < until)
                                         slice.wait (2);
                                 });

        download (c.keptForTheJob ? std::initializer_list<int> { 1, 2 } : std::initializer_list<int> { 2 }, false);
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        if (c.keptForTheJob)
            bench.click (*findToggle (*bench.findPrompt()));
        ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));

        // The rename's own question about Bass.syx, answered Overwrite.
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
        ASSERT_TRUE (bench.waitUntil ([&] { return ! mine.exists(); }, "the rename"));
        const auto renamedMine = readAll (target);

        // The download now meets another file than the one it was answered for.
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        EXPECT_EQ (bench.readPrompt()->message, "\"Bass.syx\" already exists in the library folder");
        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus (c.status));
        synth().setReceivedHook ({});

        EXPECT_EQ (readAll (target), c.replaced ? joinMessages (bass) : renamedMine);
        const auto sibling = shownFolder().getChildFile ("Bass(2).syx");
        EXPECT_EQ (sibling.existsAsFile(), ! c.replaced && juce::String (c.status).startsWith ("Downloaded"));
    }
}

// "Overwrite" answers for the file under the name when it was given, even
// when that file is renamed away and another file takes the name while the
// dump is awaited, with no question of its own (the name was free). The file
// system may give that file the number the answered one had freed.
TEST_F (DownloadTest, AnOverwriteNeverCoversAFileThatTookTheNameOfOneRenamedAway)
{
    const auto bass = putPreset (2, "Bass");
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* answer; // to the question about Mine's preset under Bass.syx
        const char* status;
        bool replaced;
    };
    const Case cases[] = {
        { "Overwrite", "Downloaded 1 preset to library", true },
        { "Keep both", "Downloaded 1 preset to library", false },
        { "Cancel", "Download cancelled - saved 0 presets", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        emptyShownFolder();
        const auto target = addLibraryFile ("Bass.syx", "Old Bass");
        const auto mine = addLibraryFile ("Mine.syx", "Mine");
        const auto oldBassId = rowIdOf (target);
        const auto mineId = rowIdOf (mine);
        ASSERT_GE (oldBassId, 0);
        ASSERT_GE (mineId, 0);

        // While Bass's dump is awaited: the old Bass goes to "Bass 2", and
        // Mine takes the free name "Bass".
        auto acted = std::make_shared<std::atomic<bool>> (false);
        synth().setReceivedHook ([this, acted, mine, oldBassId, mineId] (const SynthProtocol::Message& m)
                                 {
                                     if (m[4] != requestDump || slotOf (m) != 2 || acted->exchange (true))
                                         return;
                                     juce::MessageManager::callAsync ([this, oldBassId, mineId]
                                                                      {
                                                                          LibraryFileActions (editor()).doLibraryRename (oldBassId, "Bass 2");
                                                                          LibraryFileActions (editor()).doLibraryRename (mineId, "Bass");
                                                                      });
                                     juce::WaitableEvent slice;
                                     const auto until = juce::Time::getMillisecondCounter() + patientWaitMs;
                                     while (mine.exists() && juce::Time::getMillisecondCounter() < until)
                                         slice.wait (2);
                                 });

        download ({ 2 }, false);
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
        ASSERT_TRUE (bench.waitUntil ([&] { return ! mine.exists(); }, "the renames"));
        const auto renamedMine = readAll (target);
        EXPECT_EQ (readPresetHeader (model(), target).name, "Bass");

        // The download now meets another file than the one it was answered for.
        ASSERT_TRUE (waitForPrompt ("File already exists")) << "Mine's preset was replaced unasked";
        EXPECT_EQ (bench.readPrompt()->message, "\"Bass.syx\" already exists in the library folder");
        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus (c.status));
        synth().setReceivedHook ({});

        EXPECT_EQ (readAll (target), c.replaced ? joinMessages (bass) : renamedMine);
        EXPECT_EQ (readPresetHeader (model(), shownFolder().getChildFile ("Bass 2.syx")).name, "Bass 2");
        EXPECT_EQ (shownFolder().getChildFile ("Bass(2).syx").existsAsFile(), juce::String (c.answer) == "Keep both");
    }
}

#if JUCE_LINUX
// A question about more files than the process may hold open (the Bin's, at
// the open-file limit) holds them only while a reserve of descriptors stays
// free for the program's own work. A download meanwhile writes what the
// device sent; "Delete" moves every file the question held and counts them
// true, each hold going once its file has been compared, so the Bin's own
// records open too. The files past the reserve stay, as files it could not
// hold. The limit is lowered only from the question to the moves, and the
// reserve is the window's meanwhile.
TEST_F (DownloadTest, ABinQuestionAtTheOpenFileLimitStarvesNeitherADownloadNorTheMoves)
{
    const auto bass = putPreset (2, "Bass");
    ASSERT_TRUE (connect());
    emptyShownFolder();
    constexpr int count = 300;
    constexpr int room = 60;
    for (int i = 0; i < count; ++i)
        EditorBench::writePresetFile (shownFolder(), "Many " + juce::String (i).paddedLeft ('0', 3) + ".syx", "Many");
    showFolder (shownFolder());
    auto& pane = bench.libraryPane();
    ASSERT_EQ (pane.visibleLibrary.size(), count);
    pane.list.selectRangeOfRows (0, count - 1);

    const auto limit = OpenFileRoom::limitForQuestionRoom (room);
    ASSERT_GT (limit, 0);
    ASSERT_LT (OpenFileRoom::countFreeBelow (limit), count) << "holding every file would take every descriptor";

    // The platform's bin writes a record of each file it takes.
    const auto records = bench.folders.getRoot().getChildFile ("Bin records");
    ASSERT_TRUE (records.createDirectory());
    std::vector<juce::int64> openAtEachMove;
    int recordsUnopened = 0;
    bench.bin.onEachMove ([&] (const juce::File& file)
                          {
                              openAtEachMove.push_back (OpenFileRoom::countOpenBelow (limit));
                              juce::FileOutputStream record (records.getChildFile (file.getFileName() + ".trashinfo"));
                              if (! record.openedOk())
                                  ++recordsUnopened;
                          });
    const auto binned = bench.bin.getBinnedFiles().size();
    juce::String downloadStatus;
    {
        OpenFileRoom::Lowered lowered (limit);
        ASSERT_TRUE (lowered.isLowered());
        editor().doLibraryDelete();
        ASSERT_TRUE (waitForPrompt ("Delete requested"));

        download ({ 2 }, false);
        waitForStatus ("Downloaded 1 preset to library");
        downloadStatus = bench.getStatusText();

        ASSERT_TRUE (bench.pressPromptButton ("Delete"));
    }
    bench.bin.onEachMove ({});

    EXPECT_EQ (downloadStatus, "Downloaded 1 preset to library");
    EXPECT_EQ (readAll (shownFolder().getChildFile ("Bass.syx")), joinMessages (bass));

    const auto moved = bench.bin.getBinnedFiles().size() - binned;
    EXPECT_GT (moved, 0) << "the files the question held go";
    EXPECT_LT (moved, count) << "the files past the reserve stay";
    EXPECT_EQ (bench.getStatusText(), "Moved " + juce::String (moved) + " presets to Bin");
    for (int i = binned; i < bench.bin.getBinnedFiles().size(); ++i)
        EXPECT_FALSE (bench.bin.getBinnedFiles()[i].exists());
    EXPECT_EQ (shownFolder().getNumberOfChildFiles (juce::File::findFiles, "Many *.syx"), count - moved);
    EXPECT_EQ (pane.allLibrary.size(), count - moved + 1) << "the files that stayed keep their rows, and the download has one";
    EXPECT_EQ (recordsUnopened, 0) << "the Bin's own files open";
    ASSERT_EQ (static_cast<int> (openAtEachMove.size()), moved);
    for (size_t i = 1; i < openAtEachMove.size(); ++i)
        EXPECT_LT (openAtEachMove[i], openAtEachMove[i - 1]) << "each hold goes once its file is compared";
}
#endif
