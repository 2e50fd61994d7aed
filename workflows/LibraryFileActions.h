#pragma once

#include "core/NameHolder.h"
#include "core/PresetFile.h"

#include <functional>
#include <optional>
#include <vector>

class PelmoraAudioProcessorEditor;

// One library preset saved elsewhere or renamed (its name inside the file and
// the file's name), and the selected library files moved to the Bin. Runs on
// the message thread; the file work happens in prompt and chooser completions.
class LibraryFileActions
{
public:
    explicit LibraryFileActions (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Start folder of the library file choosers: the remembered folder when it
    // is an existing absolute directory, else the fallback when it exists,
    // else the user's profile folder.
    static juce::File getChooserStartFolder (const juce::String& remembered, const juce::File& fallback);

    void doLibrarySaveAs (int id);
    void saveLibraryPresetAs (const juce::File& source, const juce::Array<juce::File>& results);

    void doLibraryRename (int id, const juce::String& name);
    // askedAbout: what held the new name when the prompt asked about it.
    void onLibraryRenameAnswer (int result, int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name,
                                const NameHolder& askedAbout);
    // askedAbout: "Overwrite" was answered for what held the new name then,
    // and only that is replaced. Anything else found there (a file that
    // appeared since the name was looked at) is asked about before anything
    // is written. A rewrite in place (the name kept, or the same entry under
    // other letter case) replaces only the preset's own entry, held from
    // before its read: a file saved anew there meanwhile stays, and the
    // rename fails.
    void renameLibraryFile (int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name,
                            const std::optional<NameHolder>& askedAbout = std::nullopt);

    void doLibraryDelete();
    // asked: what held each preset's name when the question was asked, in
    // the same order; a file made under a name since is not moved.
    void moveLibraryPresetsToBin (int result, const juce::Array<LibraryPreset>& presets, const std::vector<NameHolder>& asked);

    // ---- shared with the import and the export ----

    // The chosen name with the extension ".syx", added or put in place of another.
    static juce::File withPresetExtension (const juce::File& chosen);

    // What a save may replace: the entry that held the target's name when the
    // user agreed to replace it; none where nobody was asked, so that a file
    // found there is never replaced.
    using Replaceable = std::optional<NameHolder>;
    using TargetWrite = std::function<void (PelmoraAudioProcessorEditor&, const Replaceable&)>;

    // The save choosers warn about the name as chosen. When the extension was
    // fixed afterwards and the fixed name is taken, that is another file, so
    // the user is asked about it before `write` runs; otherwise it runs at once.
    static void confirmFixedTarget (PelmoraAudioProcessorEditor& editor, const juce::File& chosen, const juce::File& target,
                                    TargetWrite write);
    // Asks whether to replace what holds the target's name now (a file that
    // took it since the user chose it); `write` runs on "Replace".
    static void confirmReplace (PelmoraAudioProcessorEditor& editor, const juce::File& target, TargetWrite write);

    // The library pane's entry with this id; nullptr when there is none.
    static const LibraryPreset* findLibraryPreset (const PelmoraAudioProcessorEditor& editor, int id);

    // The library pane's entries whose ids are selected, in the pane's full-list order.
    static juce::Array<LibraryPreset> getSelectedLibraryPresets (const PelmoraAudioProcessorEditor& editor);

private:
    // askedAbout: what the user agreed to replace under the target's name.
    // Anything else found there is asked about before it is replaced.
    void copyPresetFile (const juce::File& source, const juce::File& target, const Replaceable& askedAbout);
    // False with nameTaken when the name holds what replacing was not agreed for.
    static bool writeCopy (const juce::File& target, const juce::MemoryBlock& bytes, const Replaceable& askedAbout, bool& nameTaken);

    // The new file of a rename: the old one's slot prefix, the name as a file name.
    juce::File getRenameTarget (const juce::File& oldFile, const juce::String& legalName) const;
    // The "File already exists" question of a rename, about what holds the name now.
    void showRenamePrompt (int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name);

    PelmoraAudioProcessorEditor& editor;
};
