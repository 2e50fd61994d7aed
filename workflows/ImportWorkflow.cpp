/*
 * Copies presets out of picked .syx files into the library folder that was shown when the chooser
 * opened. doImportPresets checks that folder and opens the chooser, and importPresetFiles checks
 * it again and passes every picked file through one ImportFolderWriter. importFile parses each
 * file, importOnePreset writes each preset and tallies its outcome in Counts, and makeSummary
 * turns the tallies into one status line.
 */
#include "workflows/ImportWorkflow.h"

#include "core/ImportFolderWriter.h"
#include "core/PresetFile.h"
#include "core/ShellFolders.h"
#include "core/SupportedModels.h"
#include "workflows/FileDialogs.h"
#include "workflows/LibraryFileActions.h"
#include "workflows/LibraryFolderActions.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

namespace
{
const char* const noFolderText = "Choose an available library folder before importing";

// The library lists only ".syx" files: a single preset picked under another
// name or extension keeps its name and takes that extension.
juce::String getImportedFileName (const juce::File& picked)
{
    const auto name = picked.getFileName();
    // endsWith is case-sensitive. Pad.SYX and Pad.bin both become Pad.syx, and a name without an
    // extension gains one.
    return name.endsWith (".syx") ? name : picked.getFileNameWithoutExtension() + ".syx";
}

juce::MemoryBlock joinParts (const Sysex::Dump& parts)
{
    juce::MemoryBlock block;
    // The parts are appended in their order, so one preset file holds all of its messages back to
    // back.
    for (const auto& part : parts)
        block.append (part.data(), part.size());
    return block;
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
    // The folder is captured as it is now. Presets go there even if the shown folder changes while
    // the chooser is open.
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

    // Checked again, as the folder may have been removed while the chooser was open.
    if (! LibraryFolderActions::isExistingDirectory (importFolder))
    {
        editor.setStatusText (noFolderText);
        return;
    }

    Counts counts;
    ImportFolderWriter folder (juce::File { importFolder });
    for (const auto& file : files)
        importFile (file, folder, counts);

    // Only a run that wrote at least one file sets the library folder again; otherwise only the
    // controls are updated.
    if (counts.imported > 0)
        editor.setLibraryFolder (importFolder);
    else
        editor.updateControls();

    editor.setStatusText (makeSummary (counts, getFolderName (importFolder)));
}

void ImportWorkflow::importFile (const juce::File& file, ImportFolderWriter& folder, Counts& counts)
{
    // Import reads on the message thread: a file far larger than any bank
    // would hold the window for as long as it takes to read and split.
    juce::MemoryBlock data;
    if (const auto load = loadRegularFile (file, data); load != FileLoad::loaded)
    {
        ++(load == FileLoad::tooLarge ? counts.tooLarge : counts.failed);
        return;
    }

    BankContents contents;
    // Each supported model is tried in order, and the first whose parse yields entries wins. If
    // none does, contents stays empty and the file counts as incompatible.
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

    // A lone preset keeps the picked file's name; entries of a bank get names of their own.
    if (contents.entries.size() == 1)
    {
        importOnePreset (contents.entries.front(), getImportedFileName (file), folder, counts);
        return;
    }

    for (const auto& entry : contents.entries)
    {
        // An entry with a slot from 1 up gets a three-digit prefix. Slot 7 named Warm Pad becomes
        // 007_ plus the legal form of Warm Pad plus .syx. An entry without a slot gets no prefix.
        const auto prefix = entry.slot >= 1 ? juce::String::formatted ("%03d_", entry.slot) : juce::String();
        importOnePreset (entry, prefix + makeLegalPresetFileName (entry.name) + ".syx", folder, counts);
    }
}

void ImportWorkflow::importOnePreset (const BankEntry& entry, const juce::String& fileName, ImportFolderWriter& folder,
                                      Counts& counts)
{
    switch (folder.write (fileName, joinParts (entry.parts)))
    {
        case ImportFolderWriter::Outcome::written:
            ++counts.imported;
            break;
        // A preset written under a sibling name counts both as imported and as renamed, so renamed
        // never exceeds imported.
        case ImportFolderWriter::Outcome::writtenUnderSibling:
            ++counts.imported;
            ++counts.renamed;
            break;
        case ImportFolderWriter::Outcome::duplicate:
            ++counts.duplicates;
            break;
        case ImportFolderWriter::Outcome::failed:
            ++counts.failed;
            break;
    }
}

juce::String ImportWorkflow::makeSummary (const Counts& counts, const juce::String& folderName)
{
    // Only nonzero counts appear in the brackets. For example, 3 imported, 1 renamed and 2
    // duplicates into a folder named Presets gives "Imported 3 files into Presets (1 renamed, 2
    // duplicates removed)".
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
    // Shifting right by 20 turns the byte limit into whole megabytes, rounded down.
    if (counts.tooLarge > 0)
        details.add (juce::String (counts.tooLarge) + (counts.tooLarge == 1 ? " file" : " files") + " over "
                     + juce::String (maxImportFileSize >> 20) + " MB skipped");
    if (counts.failed > 0)
        details.add (juce::String (counts.failed) + " failed");

    if (! details.isEmpty())
        text << " (" << details.joinIntoString (", ") << ")";
    return text;
}
