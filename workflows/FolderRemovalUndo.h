#pragma once

#include "core/LibraryFolders.h"

// The one undo record of the last library-folder removal.
struct FolderRemovalUndo
{
    LibraryFolders folders;      // the whole list as it was before the removal
    juce::String previousFolder; // the folder shown before it
};
