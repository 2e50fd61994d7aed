/*
 * Turns two or more selected library presets into one bank file, on the message thread.
 * doExportPresets may ask whether to keep slot numbers. exportPresets opens the save chooser,
 * writeBankFile checks the chosen name, and writeBank reads, joins and writes the presets. Every
 * later step runs from a prompt's or chooser's callback through the editor's SafePointer, so an
 * answer arriving after the editor is gone does nothing.
 */
#include "workflows/ExportWorkflow.h"

#include "core/BankFile.h"
#include "core/FileIdentity.h"
#include "core/PresetFileWriter.h"
#include "workflows/EditorPrompt.h"
#include "workflows/LibraryFileActions.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

void ExportWorkflow::doExportPresets()
{
    // The count is of selected ids. The presets actually read are checked again in writeBank,
    // which writes nothing unless two of them are valid.
    if (editor.libraryPane.getSelectedLibraryIds().size() < 2)
    {
        editor.setStatusText ("Select at least two Library presets to export as a bank");
        return;
    }

    const auto presets = LibraryFileActions::getSelectedLibraryPresets (editor);
    const auto slotCount = editor.currentDevice.slotCount;
    // parseSlotPrefix gives -1 for a file name without a slot prefix for this model's slot count.
    // Only when some file has one is the question asked; otherwise the export goes straight on
    // without markers.
    const auto anyPrefix = std::any_of (presets.begin(), presets.end(),
                                        [slotCount] (const LibraryPreset& p) { return parseSlotPrefix (p.file, slotCount) != -1; });
    if (! anyPrefix)
    {
        exportPresets (presets, false);
        return;
    }

    // Shared so that the modal callback keeps the toggle alive and can still read its state once
    // the prompt has been dismissed.
    auto toggle = std::make_shared<juce::ToggleButton> ("Preserve associated slot numbers");
    // The window writes a custom component's name above it; the toggle says it already.
    toggle->setName ({});
    toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffe8e9ec));
    toggle->setToggleState (true, juce::dontSendNotification);
    toggle->setSize (320, 28);

    auto* prompt = EditorPrompt::create (editor, "Slot numbers found in selected preset files", {});
    prompt->addCustomComponent (toggle.get());
    prompt->addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Button 1 is Export and 0 is Cancel. The last argument has the window delete itself when
    // dismissed.
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([safe = editor.safeThis, toggle, presets] (int result)
                                                                        {
                                                                            if (auto* e = safe.getComponent())
                                                                                ExportWorkflow (*e).onExportOptionsAnswer (result, toggle->getToggleState(), presets);
                                                                        }),
                             true);
}

void ExportWorkflow::onExportOptionsAnswer (int result, bool preserveSlots, const juce::Array<LibraryPreset>& presets)
{
    if (result == 1)
        editor.exportPresets (presets, preserveSlots);
}

FileDialogs::Request ExportWorkflow::createExportBankChooser (const juce::File& initialFile)
{
    return { "Export selected presets as a bank", initialFile, "*.syx",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

void ExportWorkflow::exportPresets (const juce::Array<LibraryPreset>& presets, bool preserveSlots)
{
    const auto& shown = editor.libraryPane.currentFolder;
    const auto shownFolder = shown.isEmpty() ? juce::File() : juce::File (shown);
    const auto start = LibraryFileActions::getChooserStartFolder (editor.processorRef.lastFileChooserFolder, shownFolder);
    // The suggested file name is the shown folder's name. The start folder falls back from the
    // remembered folder to the shown folder, then to the user's profile folder.
    const auto initial = start.getChildFile (makeLegalPresetFileName (shownFolder.getFileName()) + ".syx");

    FileDialogs::getCurrent().launch (createExportBankChooser (initial),
                                      [safe = editor.safeThis, presets, preserveSlots] (const juce::Array<juce::File>& results)
                                      {
                                          if (auto* e = safe.getComponent())
                                              ExportWorkflow (*e).writeBankFile (results, presets, preserveSlots);
                                      });
}

void ExportWorkflow::writeBankFile (const juce::Array<juce::File>& results, const juce::Array<LibraryPreset>& presets,
                                    bool preserveSlots)
{
    const auto chosen = results.isEmpty() ? juce::File() : results.getFirst();
    if (chosen.getFullPathName().isEmpty())
        return;

    editor.processorRef.lastFileChooserFolder = chosen.getParentDirectory().getFullPathName();

    const auto target = LibraryFileActions::withPresetExtension (chosen);
    // Adding .syx may change the name the chooser warned about. confirmFixedTarget asks again
    // unless the chooser already saw that exact name taken, then calls writeBank with what the
    // user agreed to replace, or with nothing when the name is free.
    LibraryFileActions::confirmFixedTarget (editor, chosen, target,
                                            [target, presets, preserveSlots] (PelmoraAudioProcessorEditor& e,
                                                                             const LibraryFileActions::Replaceable& asked)
                                            { ExportWorkflow (e).writeBank (target, presets, preserveSlots, asked); });
}

void ExportWorkflow::writeBank (const juce::File& target, const juce::Array<LibraryPreset>& presets, bool preserveSlots,
                                const LibraryFileActions::Replaceable& askedAbout)
{
    const auto& model = editor.currentDevice;
    Sysex::Dump bank;
    int valid = 0, skipped = 0;

    for (const auto& preset : presets)
    {
        juce::MemoryBlock bytes;
        // Unreadable files, and files that are not a valid preset of the current device model, are
        // skipped rather than ending the export.
        if (loadRegularFile (preset.file, bytes) != FileLoad::loaded || ! isValidPresetFile (model, bytes))
        {
            ++skipped;
            continue;
        }

        // A slot marker goes before the preset's own messages only when slots are kept and the
        // prefix is a slot from 1 up.
        if (const auto slot = parseSlotPrefix (preset.file, model.slotCount); preserveSlots && slot >= 1)
            bank.push_back (makeSlotMarker (model, slot));
        for (auto& message : splitSysex (bytes))
            bank.push_back (std::move (message));
        ++valid;
    }

    // Skipped files don't count toward the minimum. Five selected with four skipped writes
    // nothing.
    if (valid < 2)
    {
        editor.setStatusText ("Fewer than two valid presets - nothing exported");
        return;
    }

    // The same write as a preset file's: the old file stays whole until the
    // new one is complete, and only what the user agreed to replace is.
    PresetFileWriter writer (target);
    if (askedAbout.has_value())
        writer.replaceOnly (*askedAbout);
    else
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
    // On failure nothing is written. If another file took the name after the user was asked,
    // confirmReplace asks again and sends the same bank back through writeBank with the new
    // answer.
    if (! writer.commit (bank))
    {
        // A file that took the name since the user was asked gets the question.
        if (writer.wasNameTaken())
            LibraryFileActions::confirmReplace (editor, target,
                                                [target, presets, preserveSlots] (PelmoraAudioProcessorEditor& e,
                                                                                 const LibraryFileActions::Replaceable& asked)
                                                { ExportWorkflow (e).writeBank (target, presets, preserveSlots, asked); });
        else
            editor.setStatusText ("Couldn't write " + target.getFullPathName());
        return;
    }

    // A bank is no preset: a row that showed the file it replaced goes. Which
    // row that is, the file system says: where the folder tells letter case
    // apart Bank.syx is not bank.syx, and elsewhere É may reach é's file.
    juce::Array<int> replaced;
    // Rows are matched by file system identity, so a row goes even when its path text differs from
    // the target's. When the target's identity can't be had, no row is removed.
    if (const auto written = FileIdentity::of (target))
        for (const auto& preset : editor.libraryPane.allLibrary)
            if (FileIdentity::of (preset.file) == written)
                replaced.add (preset.id);
    editor.libraryPane.removeLibraryPresets (replaced);

    auto text = "Exported " + juce::String (valid) + " presets to " + target.getFullPathName();
    if (skipped > 0)
        text << " (" << skipped << " skipped)";
    editor.setStatusText (text);
}
