#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

TEST (EditorLifetime, ClosingWhileAJobPostsStopsTheJobFirstAndDropsWhatItPostsAfterwards)
{
    // Held: a connecting tick would replace the device, and with it this job.
    EditorBench bench (EditorBench::ConnectionTimer::held);
    auto* editor = &bench.getEditor();

    auto posted = std::make_shared<std::atomic<int>>(0);
    auto finished = std::make_shared<std::atomic<bool>>(false);

    // Reads the editor and posts to it as a transfer job does, up to its last act.
    EditorTestAccess::device (*editor).startJob ([editor, posted, finished] (juce::Thread& thread)
                                                 {
                                                     for (int n = 0; ! thread.threadShouldExit(); ++n)
                                                     {
                                                         editor->postProgress (n, 1000);
                                                         editor->postStatus ("Sending " + juce::String (n));
                                                         ++*posted;
                                                         juce::Thread::sleep (1);
                                                     }
                                                     editor->postStatus ("Download stopped - saved 3 presets");
                                                     finished->store (true);
                                                 });
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.getStatusText().startsWith ("Sending"); }, "the job's posts"));

    bench.quit();
    EXPECT_TRUE (finished->load());
    const auto postedBeforeQuit = posted->load();
    bench.pump (50); // the closures still queued find the editor gone
    EXPECT_EQ (posted->load(), postedBeforeQuit);
}

TEST (EditorLifetime, TheStopBoxStopsARunningJobButLeavesAnEndedJobsOutcome)
{
    EditorBench bench (EditorBench::ConnectionTimer::held);
    auto& editor = bench.getEditor();
    auto& device = EditorTestAccess::device (editor);
    auto& bar = bench.statusBar();

    struct Case
    {
        const char* label;
        bool jobRunning;
        const char* status;
    };
    const Case cases[] = {
        { "job running", true, "Stopped" },
        { "job already ended", false, "Downloaded 3 presets to library" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.jobRunning)
            startIdleJob (device);

        // The progress, and so the stop box, stays until the next timer tick after a job.
        editor.postProgress (2, 3);
        editor.setStatusText ("Downloaded 3 presets to library");
        ASSERT_TRUE (bench.waitUntil ([&] { return bar.getProgressText() == "2 out of 3 done"; }, "the progress"));
        ASSERT_TRUE (bench.waitUntil ([&] { return ! bar.getStopButtonBounds().isEmpty(); }, "the stop box to be painted"));

        bench.click (bar, bar.getStopButtonBounds().getCentre());
        EXPECT_EQ (bench.getStatusText(), c.status);
        EXPECT_FALSE (device.isJobRunning());
    }
}

TEST (EditorLifetime, RestartingRestoresTheSizeTheFoldersTheShownFolderAndTheToggle)
{
    EditorBench bench;
    const auto mine = bench.folders.getRoot().getChildFile ("Mine");
    mine.createDirectory();
    EditorBench::writePresetFile (mine, "001_Keys.syx", "Keys");
    EditorBench::writePresetFile (mine, "Bass.syx", "Bass");

    bench.quit();
    bench.editSavedState ([&] (PelmoraAudioProcessor& p)
                          {
                              p.userLibraryFolders = { mine.getFullPathName() };
                              p.defaultLibraryFolder = mine.getFullPathName();
                              p.hiddenDefaultLibraryFolders = { "music" };
                          });
    bench.start();

    bench.getEditor().setSize (1111, 666);
    bench.click (bench.transferRail().slotNumbers);
    const auto position = bench.getWindow().getPosition();
    bench.restart();

    EXPECT_EQ (bench.getEditor().getWidth(), 1111);
    EXPECT_EQ (bench.getEditor().getHeight(), 666);
    EXPECT_EQ (bench.getWindow().getPosition(), position);
    EXPECT_TRUE (bench.transferRail().slotNumbers.getToggleState());
    EXPECT_EQ (bench.libraryPane().currentFolder, mine.getFullPathName());
    EXPECT_TRUE (bench.libraryPane().folders.contains (mine.getFullPathName()));
    EXPECT_FALSE (bench.libraryPane().folders.contains (bench.folders.music.getFullPathName()));

    juce::StringArray rows;
    for (const auto& row : bench.getLibraryRows())
        rows.add (row.name);
    EXPECT_EQ (rows, juce::StringArray ({ "Keys", "Bass" }));
}

TEST (EditorLifetime, QuittingLeavesARenameStillOpenUnconfirmedButTheCloseButtonIsAClickElsewhere)
{
    // Only Return or a click elsewhere confirms a rename. Quitting (the
    // window manager's close, the system's) is neither, and a prompt about a
    // taken name could not be answered any more; the window's own close
    // button is clicked inside the window, and takes the focus first.
    struct Case
    {
        const char* what;
        bool byCloseButton;
        const char* files;
        const char* row;
    };
    const Case cases[] = {
        { "quit", false, "Keys.syx", "Keys" },
        { "close button", true, "Soft Keys.syx", "Soft Keys" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Held: a device found while the name is typed would close the rename.
        EditorBench bench (EditorBench::ConnectionTimer::held);
        const auto mine = bench.folders.getRoot().getChildFile ("Mine");
        mine.createDirectory();
        EditorBench::writePresetFile (mine, "Keys.syx", "Keys");
        bench.quit();
        bench.editSavedState ([&] (PelmoraAudioProcessor& p)
                              {
                                  p.userLibraryFolders = { mine.getFullPathName() };
                                  p.defaultLibraryFolder = mine.getFullPathName();
                              });
        bench.start();

        auto& pane = bench.libraryPane();
        ASSERT_EQ (bench.getLibraryRows().size(), 1u);
        // The started window is the active one, as the user's would be: a
        // rename loses its field, and is confirmed, with the window's focus.
        EditorBench::activateWindowOf (pane);
        pane.list.selectRow (0);
        pane.beginRename (0);
        ASSERT_TRUE (bench.waitUntil ([&] { return pane.renameEditor.hasKeyboardFocus (false); }, "the rename field"));
        pane.renameEditor.selectAll();
        bench.typeText ("Soft Keys");
        ASSERT_TRUE (pane.renaming);

        if (c.byCloseButton)
        {
            bench.click (bench.windowButton (2));
            ASSERT_TRUE (bench.waitUntil ([&] { return ! bench.isRunning(); }, "the window to close"));
        }
        else
        {
            bench.quit();
        }
        bench.start();

        juce::StringArray files;
        for (const auto& f : mine.findChildFiles (juce::File::findFiles, false))
            files.add (f.getFileName());
        EXPECT_EQ (files.joinIntoString (", "), c.files);
        ASSERT_EQ (bench.getLibraryRows().size(), 1u);
        EXPECT_EQ (bench.getLibraryRows()[0].name, c.row);
        EXPECT_FALSE (bench.libraryPane().renaming);
    }
}
