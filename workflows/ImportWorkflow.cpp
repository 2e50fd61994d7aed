#include "workflows/ImportWorkflow.h"

#include "core/PresetFile.h"
#include "core/ShellFolders.h"
#include "core/SupportedModels.h"
#include "workflows/FileDialogs.h"
#include "workflows/LibraryFileActions.h"
#include "workflows/LibraryFolderActions.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
const char* const noFolderText = "Choose an available library folder before importing";

// The library lists only ".syx" files: a single preset picked under another
// name or extension keeps its name and takes that extension.
juce::String getImportedFileName (const juce::File& picked)
{
    const auto name = picked.getFileName();
    return name.endsWith (".syx") ? name : picked.getFileNameWithoutExtension() + ".syx";
}

juce::MemoryBlock joinParts (const Sysex::Dump& parts)
{
    juce::MemoryBlock block;
    for (const auto& part : parts)
        block.append (part.data(), part.size());
    return block;
}

enum class CreateResult
{
    written,
    nameTaken, // something is at the path; nothing was touched
    failed     // nothing is left at the path
};

// Writes a file that must be new. The file system checks and creates in one
// step, so a file that appears under the name meanwhile is never overwritten;
// a write that fails takes its partial file away again.
CreateResult createNewFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto remaining = bytes.getSize();

   #if JUCE_WINDOWS
    const auto path = target.getFullPathName().toWideCharPointer();
    auto handle = CreateFileW (path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto error = GetLastError();
        return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || target.exists()) ? CreateResult::nameTaken
                                                                                               : CreateResult::failed;
    }

    auto ok = true;
    while (ok && remaining > 0)
    {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD> (juce::jmin (remaining, static_cast<size_t> (1) << 30));
        ok = WriteFile (handle, data, chunk, &written, nullptr) && written > 0;
        data += written;
        remaining -= written;
    }
    ok = (CloseHandle (handle) != 0) && ok;
    if (! ok)
        DeleteFileW (path);
   #else
    const auto path = target.getFullPathName().toRawUTF8();
    const auto fd = open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? CreateResult::nameTaken : CreateResult::failed;

    auto ok = true;
    while (ok && remaining > 0)
    {
        const auto written = write (fd, data, remaining);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
        {
            data += written;
            remaining -= static_cast<size_t> (written);
        }
    }
    ok = (close (fd) == 0) && ok;
    if (! ok)
        unlink (path);
   #endif

    return ok ? CreateResult::written : CreateResult::failed;
}
} // namespace

juce::String ImportWorkflow::getFolderName (const juce::String& folder)
{
    const auto name = juce::File (folder).getFileName();
    return name.isEmpty() ? folder : name;
}

void ImportWorkflow::doImportPresets()
{
    const auto importFolder = editor.libraryPane.currentFolder;
    if (! LibraryFolderActions::isExistingDirectory (importFolder))
    {
        editor.setStatusText (noFolderText);
        return;
    }

    const auto start = LibraryFileActions::getChooserStartFolder (editor.processorRef.lastFileChooserFolder,
                                                                  ShellFolders::getCurrent().getUserProfileFolder());
    FileDialogs::Request request { "Import presets into " + getFolderName (importFolder), start, "*.syx",
                                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::canSelectMultipleItems };
    FileDialogs::getCurrent().launch (request, [safe = editor.safeThis, importFolder] (const juce::Array<juce::File>& results)
                                      {
                                          if (auto* e = safe.getComponent())
                                              ImportWorkflow (*e).importPresetFiles (results, importFolder);
                                      });
}

void ImportWorkflow::importPresetFiles (const juce::Array<juce::File>& files, const juce::String& importFolder)
{
    if (files.isEmpty())
        return;

    editor.processorRef.lastFileChooserFolder = files.getFirst().getParentDirectory().getFullPathName();

    if (! LibraryFolderActions::isExistingDirectory (importFolder))
    {
        editor.setStatusText (noFolderText);
        return;
    }

    Counts counts;
    for (const auto& file : files)
        importFile (file, juce::File (importFolder), counts);

    if (counts.imported > 0)
        editor.setLibraryFolder (importFolder);
    else
        editor.updateControls();

    editor.setStatusText (makeSummary (counts, getFolderName (importFolder)));
}

void ImportWorkflow::importFile (const juce::File& file, const juce::File& folder, Counts& counts)
{
    // Import reads on the message thread: a file far larger than any bank
    // would hold the window for as long as it takes to read and split.
    if (file.getSize() > maxImportFileSize)
    {
        ++counts.tooLarge;
        return;
    }

    juce::MemoryBlock data;
    if (! loadRegularFile (file, data))
    {
        ++counts.failed;
        return;
    }

    BankContents contents;
    for (const auto& model : getSupportedModels())
    {
        contents = parseBankFile (model.descriptor, data);
        if (! contents.entries.empty())
            break;
    }

    if (contents.entries.empty())
    {
        ++counts.incompatible;
        return;
    }

    if (contents.entries.size() == 1)
    {
        importOnePreset (contents.entries.front(), folder.getChildFile (getImportedFileName (file)), counts);
        return;
    }

    for (const auto& entry : contents.entries)
    {
        const auto prefix = entry.slot >= 1 ? juce::String::formatted ("%03d_", entry.slot) : juce::String();
        importOnePreset (entry, folder.getChildFile (prefix + makeLegalPresetFileName (entry.name) + ".syx"), counts);
    }
}

void ImportWorkflow::importOnePreset (const BankEntry& entry, juce::File target, Counts& counts)
{
    // Every write makes a new file: what is at a taken name stays as it is.
    // A new name needs no copy beside it first, and no wait for the disk:
    // the picked file it comes from is still there.
    const auto block = joinParts (entry.parts);
    auto result = createNewFile (target, block);

    const auto taken = result == CreateResult::nameTaken;
    if (taken)
    {
        // Sizes first: a large file under the name is not read to learn it differs.
        juce::MemoryBlock existing;
        if (target.existsAsFile() && target.getSize() == static_cast<juce::int64> (block.getSize())
            && target.loadFileAsData (existing) && existing == block)
        {
            ++counts.duplicates;
            return;
        }

        // Another process may take the free name first.
        for (int attempt = 0; attempt < 10 && result == CreateResult::nameTaken; ++attempt)
            result = createNewFile (target.getNonexistentSibling(), block);
    }

    if (result != CreateResult::written)
    {
        ++counts.failed;
        return;
    }

    ++counts.imported;
    if (taken)
        ++counts.renamed;
}

juce::String ImportWorkflow::makeSummary (const Counts& counts, const juce::String& folderName)
{
    auto text = counts.imported == 0 ? "No new files imported into " + folderName
                : counts.imported == 1 ? "Imported 1 file into " + folderName
                                       : "Imported " + juce::String (counts.imported) + " files into " + folderName;

    juce::StringArray details;
    if (counts.renamed > 0)
        details.add (juce::String (counts.renamed) + " renamed");
    if (counts.duplicates > 0)
        details.add (juce::String (counts.duplicates) + " duplicates removed");
    if (counts.incompatible > 0)
        details.add (juce::String (counts.incompatible) + " incompatible");
    if (counts.tooLarge > 0)
        details.add (juce::String (counts.tooLarge) + (counts.tooLarge == 1 ? " file" : " files") + " over 64 MB skipped");
    if (counts.failed > 0)
        details.add (juce::String (counts.failed) + " failed");

    if (! details.isEmpty())
        text << " (" << details.joinIntoString (", ") << ")";
    return text;
}
