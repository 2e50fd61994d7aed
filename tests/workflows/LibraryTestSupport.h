#pragma once

#include "support/DumpFixtures.h"
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include "core/SupportedModels.h"

#include <gtest/gtest.h>

// The library actions on real files: the running program, showing the
// library folder it creates in the temporary documents folder ("Pelmora"),
// with helpers that write, read and find preset files.
class LibraryActionsTest : public ::testing::Test
{
protected:
    // The library actions need no device, and they set the status line by
    // hand: the connection timer would connect the bench's synthesizer under
    // them and write over it.

    static const ModelDescriptor& tolvane()
    {
        static const auto model = getSupportedModels()[0].descriptor;
        return model;
    }

    static const ModelDescriptor& lusko()
    {
        static const auto model = getSupportedModels()[1].descriptor;
        return model;
    }

    // The shown library folder.
    juce::File library() { return juce::File (bench.libraryPane().currentFolder); }

    // A fresh folder outside the library, in the temporary root.
    juce::File makeFolder (const juce::String& name)
    {
        auto folder = bench.folders.getRoot().getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        return folder;
    }

    // The bytes of a preset dump; `seed` makes presets of one name differ.
    static juce::MemoryBlock presetBytes (const juce::String& name, int seed = 0, const ModelDescriptor& model = tolvane(),
                                          int parts = 1)
    {
        return joinMessages (makePresetDump (model, name, parts, 1, 40, seed));
    }

    // Any bytes, none included (an empty file).
    static juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.deleteFile();
        EXPECT_TRUE (file.create());
        EXPECT_TRUE (file.appendData (bytes.getData(), bytes.getSize()));
        return file;
    }

    static juce::File writePreset (const juce::File& folder, const juce::String& fileName, const juce::String& name,
                                   int seed = 0)
    {
        return writeFile (folder.getChildFile (fileName), presetBytes (name, seed));
    }

    static juce::MemoryBlock readAll (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    static juce::MemoryBlock slotMarker (int slot, const ModelDescriptor& model = tolvane())
    {
        return bankSlotMarker (model, slot);
    }

    static juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> blocks)
    {
        juce::MemoryBlock all;
        for (const auto& b : blocks)
            all.append (b.getData(), b.getSize());
        return all;
    }

    // The names of everything in a folder, hidden files included, sorted ignoring case
    // and joined with ", ".
    static juce::String fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (true);
        return names.joinIntoString (", ");
    }

    // Reads the shown folder again, as "Refresh Library" does.
    void rescan() { bench.getEditor().setLibraryFolder (bench.libraryPane().currentFolder); }

    // The library pane's rows as file names, in list order or sorted, joined with ", ".
    juce::String rowFileNames (bool sorted = false)
    {
        juce::StringArray names;
        for (const auto& p : bench.libraryPane().visibleLibrary)
            names.add (p.file.getFileName());
        if (sorted)
            names.sort (true);
        return names.joinIntoString (", ");
    }

    // The library pane's rows as preset names, in list order, joined with ", ".
    juce::String rowNames()
    {
        juce::StringArray names;
        for (const auto& row : bench.getLibraryRows())
            names.add (row.name);
        return names.joinIntoString (", ");
    }

    // The id of the row showing this file; -1 when none does.
    int idOf (const juce::String& fileName)
    {
        for (const auto& p : bench.libraryPane().visibleLibrary)
            if (p.file.getFileName() == fileName)
                return p.id;
        return -1;
    }

    // Selects the rows of these files, and only those.
    void selectFiles (const juce::StringArray& fileNames)
    {
        auto& pane = bench.libraryPane();
        pane.list.deselectAllRows();
        for (int i = 0; i < pane.visibleLibrary.size(); ++i)
            if (fileNames.contains (pane.visibleLibrary[i].file.getFileName()))
                pane.list.selectRow (i, true, false);
    }

    bool chooseFromAppMenu (const juce::String& item)
    {
        bench.click (bench.menuButton());
        return bench.pickMenuItem (item);
    }

    // Waits for a prompt and checks its title.
    std::optional<EditorBench::Prompt> waitForPrompt (const juce::String& title)
    {
        if (! bench.waitUntil ([this] { return bench.findPrompt() != nullptr; }, "a prompt: " + title))
            return std::nullopt;
        auto prompt = bench.readPrompt();
        EXPECT_EQ (prompt->title, title);
        return prompt;
    }

    // Runs the loop until the scripted chooser's answers have been handed to
    // the program, then a little longer for what they set off.
    void settle()
    {
        bench.waitUntil ([this] { return bench.fileDialogs.getUndeliveredCount() == 0; }, "the chooser's answer");
        bench.pump (50);
    }

    juce::String lastChooserFolder() { return bench.getProcessor().lastFileChooserFolder; }

    EditorBench bench { EditorBench::ConnectionTimer::held };
};
