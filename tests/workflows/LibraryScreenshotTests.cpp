#include "workflows/LibraryTestSupport.h"

// Pictures of the library actions for people to look at: an import's summary,
// the question before a rename onto a taken name, and the folder dropdown
// with a removal that can be undone.
TEST_F (LibraryActionsTest, ScreenshotsOfTheImportSummaryTheRenamePromptAndTheFolderDropdown)
{
    const auto picked = makeFolder ("Picked");
    writePreset (library(), "Taken.syx", "Taken", 1);
    const auto bank = join ({ slotMarker (7), presetBytes ("Warm Pad"), slotMarker (120), presetBytes ("Glass Bells"),
                              presetBytes ("Sub Bass"), presetBytes ("Taken", 2) });
    bench.fileDialogs.queueAnswer ({ writeFile (picked.getChildFile ("Bank.syx"), bank),
                                     writeFile (picked.getChildFile ("Empty.syx"), {}) });
    EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
    ASSERT_TRUE (bench.waitUntil ([this] { return bench.getStatusText().startsWith ("Imported"); }, "the import"));
    EXPECT_EQ (bench.getStatusText(), "Imported 4 files into Pelmora (1 renamed, 1 incompatible)");
    bench.pump (50);
    bench.saveScreenshot ("library-import-summary");

    bench.libraryPane().onRenameRequested (idOf ("Sub Bass.syx"), "Taken");
    ASSERT_TRUE (waitForPrompt ("File already exists").has_value());
    bench.pump (50);
    bench.saveScreenshotWithPopups ("library-rename-prompt");
    bench.pressPromptButton ("Cancel");

    // Two user folders, one of them removed, and the dropdown open.
    for (const auto* name : { "Studio Banks", "Live Set" })
    {
        const auto folder = makeFolder (name);
        bench.getEditor().addLibraryFolder (folder.getFullPathName());
    }
    bench.getEditor().removeLibraryFolder (bench.folders.getRoot().getChildFile ("Live Set").getFullPathName());
    bench.click (bench.libraryPane().dirButton);
    ASSERT_TRUE (bench.waitUntil ([this] { return ! bench.readMenu().empty(); }, "the folder dropdown"));
    bench.pump (50);
    bench.saveScreenshotWithPopups ("library-folder-dropdown");

    juce::StringArray items;
    for (const auto& item : bench.readMenu())
        items.add (item.text);
    EXPECT_TRUE (items.contains ("Undo remove"));
    EXPECT_TRUE (items.contains (bench.folders.getRoot().getChildFile ("Studio Banks").getFullPathName()));
    bench.dismissMenu();
}
