#pragma once

#include "workflows/TransferTestSupport.h"

#include "core/PresetFile.h"

// The download's tests: the connected synth, and the library folder the
// pane shows, with files put there as the user's.
class DownloadTest : public TransferTest
{
protected:
    // An existing library file, listed by the pane.
    juce::File addLibraryFile (const juce::String& fileName, const juce::String& presetName)
    {
        const auto file = EditorBench::writePresetFile (shownFolder(), fileName, presetName);
        showFolder (shownFolder());
        return file;
    }

    // The pane shows the folder with its presets, as choosing it would.
    void showFolder (const juce::File& folder)
    {
        auto& pane = bench.libraryPane();
        pane.setLibraryFolders (pane.folders, folder.getFullPathName(), pane.firstCustomFolderIndex);
        pane.setLibraryPresets (scanLibraryFolder (model(), folder));
    }

    // The pane's id of the file's row; -1 when it has none.
    int rowIdOf (const juce::File& file)
    {
        for (const auto& p : bench.libraryPane().allLibrary)
            if (p.file == file)
                return p.id;
        return -1;
    }

    void emptyShownFolder()
    {
        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        showFolder (shownFolder());
    }

    void download (std::initializer_list<int> slots, bool prefix)
    {
        // Not before the last job's thread has ended: it ends a moment after
        // its summary shows, and a start before that is refused as in progress.
        ASSERT_TRUE (waitForJobEnd());
        bench.getProcessor().addSlotNumPrefix = prefix;
        editor().setStatusText ({});
        selectSlots (slots);
        editor().doDownload();
    }

    PendingResume& record() { return Access::pendingResume (editor()); }
};
