#pragma once

#include "core/Sysex.h"

class NameHolder;

// One preset file of the library, as the library pane and the transfers see it.
struct LibraryPreset
{
    int id = 0; // given by the library pane; 0 as read from a file
    juce::File file;
    juce::String name;  // from the dump, else the file name without extension
    int category = -1;  // -1 for none
};

// The largest file that can hold a preset, or a bank worth importing. Any
// file named ".syx" may sit in a library folder, and one sized from its
// length alone could ask for more memory than the machine has.
constexpr juce::int64 maxPresetFileSize = juce::int64 { 64 } << 20;

// No preset file of the model is larger: a dump of the most parts there
// are, each as large as the model makes one. A larger file is no preset
// whatever it holds, so wherever presets are looked for (the scan, the
// upload, the rename) it is passed over by its size, unread: a folder of
// another device's sample dumps would otherwise hold the window on every
// scan. Imports and banks read up to maxPresetFileSize.
juce::int64 getLargestPresetFileSize (const ModelDescriptor& model);

enum class FileLoad
{
    loaded,
    unreadable, // not a regular file, or its read failed
    tooLarge    // over the bound: not read at all
};

// The whole content of a regular file (or a link to one) of at most
// `largest` bytes, replacing what the block held; the block is empty unless
// loaded. A FIFO, socket or device node that merely carries the extension
// would block a read or never end. Type and size are checked on the opened
// file, so nothing put in the file's place after a check can block a read or
// outgrow the bound.
FileLoad loadRegularFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 largest = maxPresetFileSize);

// The slot number of a "%03d_" file-name prefix (1 to slotCount), else -1.
int parseSlotPrefix (const juce::File& file, int slotCount);

// A preset name as a file name without extension: juce::File::createLegalFileName,
// and a name that Windows reserves for a device (CON, NUL, CONOUT$, COM0, COM1, ... in any
// letter case, with or without an extension) gets an underscore after that
// word, so a preset can never open a device instead of a file. Empty when no
// legal character is left.
juce::String makeLegalPresetFileName (const juce::String& presetName);

// Name and category from the file's first 64 bytes; the file is not validated.
LibraryPreset readPresetHeader (const ModelDescriptor& model, const juce::File& file);

// The library order: prefixed files first by slot, then by name ignoring case.
bool compareLibraryPresets (const LibraryPreset& a, const LibraryPreset& b, int slotCount);

// The folder's valid preset files of the model (not recursive), in library order.
juce::Array<LibraryPreset> scanLibraryFolder (const ModelDescriptor& model, const juce::File& folder);

// Writes the source's preset under a new name into the target (which may be
// the source), with the source's permissions. False for an
// unreadable or invalid source or a failed write. Unless mayReplace, a file
// that holds the target's name meanwhile is left alone, and nameTaken (when
// given) says so; with askedAbout, only that entry is replaced
// (PresetFileWriter::replaceOnly).
bool renamePresetFile (const ModelDescriptor& model, const juce::File& source, const juce::File& target,
                       const juce::String& newName, bool mayReplace = true, bool* nameTaken = nullptr,
                       const NameHolder* askedAbout = nullptr);

// Replaces the target's whole content with the messages back to back. The
// bytes go to a hidden file beside the target first, which then takes the
// target's place in one rename, so a write that fails (a full disk; on
// Windows also a target that is read-only or held open elsewhere) leaves the
// old file as it was and no other file behind.
bool writePresetFile (const juce::File& target, const Sysex::Dump& parts);

// The same safe write for bytes that are kept exactly as they are (a copy of
// a file): the target holds either its old content or all of the new.
bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& bytes);
