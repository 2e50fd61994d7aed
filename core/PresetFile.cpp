#include "core/PresetFile.h"

#include "core/PresetFileWriter.h"

#include <algorithm>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int headerSize = 64;
// The largest dump part either model sends, with room to spare: a preset's
// parts hold a few hundred bytes. A dump of 127 such parts is about 8 MB,
// which the device's input takes as its bound too, so every preset it
// receives is one the scan lists.
constexpr juce::int64 largestDumpPartSize = juce::int64 { 1 } << 16;

bool isDigit (char c) { return c >= '0' && c <= '9'; }

void applyHeader (LibraryPreset& preset, const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    if (const auto name = readDumpName (model, data, size))
        preset.name = *name;
    if (const auto category = readDumpCategory (model, data, size))
        preset.category = *category;
}

LibraryPreset makeDefaultPreset (const juce::File& file)
{
    LibraryPreset preset;
    preset.file = file;
    preset.name = file.getFileNameWithoutExtension();
    return preset;
}

// The block is only resized, not freed first: the upload reads file after
// file into the same blocks.
FileLoad readWholeFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 largest)
{
   #if JUCE_WINDOWS
    // Checked before the open too: opening a device by name has effects of its own.
    if (! file.existsAsFile())
        return FileLoad::unreadable;

    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileLoad::unreadable;

    // A folder does not open this way; a pipe or a console does, and is no file.
    LARGE_INTEGER length {};
    auto result = FileLoad::unreadable;
    if (GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &length))
    {
        if (length.QuadPart > largest)
        {
            result = FileLoad::tooLarge;
        }
        else
        {
            const auto size = static_cast<size_t> (length.QuadPart);
            bytes.setSize (size, false);
            size_t filled = 0;
            auto ok = true;
            for (;;)
            {
                char beyond = 0;
                auto* into = filled < size ? static_cast<char*> (bytes.getData()) + filled : &beyond;
                DWORD got = 0;
                if (! ReadFile (handle, into, static_cast<DWORD> (filled < size ? size - filled : 1), &got, nullptr))
                    ok = false;
                if (! ok || got == 0)
                    break;
                if (filled == size)
                {
                    ok = false; // grew while being read
                    break;
                }
                filled += got;
            }
            if (ok && filled == size)
                result = FileLoad::loaded;
        }
    }
    CloseHandle (handle);
   #else
    // Checked before the open too: opening some device nodes has effects of its own.
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};
    if (stat (path, &info) != 0 || ! S_ISREG (info.st_mode))
        return FileLoad::unreadable;

    // Non-blocking, so that a FIFO put in the file's place since returns at once.
    const auto fd = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileLoad::unreadable;

    auto result = FileLoad::unreadable;
    if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
    {
        if (info.st_size > largest)
        {
            result = FileLoad::tooLarge;
        }
        else
        {
            // A preset file is small: one read, and one more that finds its end.
            // A file that shrinks or grows meanwhile is being rewritten; what was
            // read of it is no file at all.
            const auto size = static_cast<size_t> (info.st_size);
            bytes.setSize (size, false);
            size_t filled = 0;
            auto ok = true;
            // Each pass reads a byte or more, or is one of a few interruptions in a row.
            for (int interrupted = 0;;)
            {
                char beyond = 0;
                auto* into = filled < size ? static_cast<char*> (bytes.getData()) + filled : &beyond;
                const auto got = ::read (fd, into, filled < size ? size - filled : 1);
                if (got > 0 && filled < size)
                {
                    filled += static_cast<size_t> (got);
                    interrupted = 0;
                }
                else if (got == 0)
                    break;
                else if (got > 0 || errno != EINTR || ++interrupted > 100)
                {
                    ok = false;
                    break;
                }
            }
            if (ok && filled == size)
                result = FileLoad::loaded;
        }
    }
    ::close (fd);
   #endif
    return result;
}
} // namespace

juce::int64 getLargestPresetFileSize (const ModelDescriptor&)
{
    return Sysex::maxDumpParts * largestDumpPartSize;
}

FileLoad loadRegularFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 largest)
{
    const auto result = readWholeFile (file, bytes, juce::jmin (largest, maxPresetFileSize));
    if (result != FileLoad::loaded)
        bytes.reset();
    return result;
}

int parseSlotPrefix (const juce::File& file, int slotCount)
{
    // Works on the path's UTF-8 bytes: the library sort calls this for every
    // comparison. A name without extension that is longer than three characters
    // and has "_" fourth is exactly a file name starting with three digits and
    // "_", since the extension's dot cannot fall inside those four.
    const auto& path = file.getFullPathName();
    const char* start = path.toRawUTF8();
    const char* name = std::strrchr (start, static_cast<char> (juce::File::getSeparatorChar()));
    name = name != nullptr ? name + 1 : start;

    if (! isDigit (name[0]) || ! isDigit (name[1]) || ! isDigit (name[2]) || name[3] != '_')
        return -1;

    const int slot = (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
    return (slot >= 1 && slot <= slotCount) ? slot : -1;
}

LibraryPreset readPresetHeader (const ModelDescriptor& model, const juce::File& file)
{
    auto preset = makeDefaultPreset (file);

    // Through the guarded loader, so that no FIFO or device put under a
    // preset's name can hold the window.
    juce::MemoryBlock bytes;
    if (loadRegularFile (file, bytes) == FileLoad::loaded)
        applyHeader (preset, model, static_cast<const juce::uint8*> (bytes.getData()),
                     juce::jmin (bytes.getSize(), static_cast<size_t> (headerSize)));
    return preset;
}

bool compareLibraryPresets (const LibraryPreset& a, const LibraryPreset& b, int slotCount)
{
    const auto pa = parseSlotPrefix (a.file, slotCount);
    const auto pb = parseSlotPrefix (b.file, slotCount);
    if (pa != pb)
        return pa != -1 && (pb == -1 || pa < pb);
    return a.name.compareIgnoreCase (b.name) < 0;
}

juce::Array<LibraryPreset> scanLibraryFolder (const ModelDescriptor& model, const juce::File& folder)
{
    juce::Array<LibraryPreset> presets;
    if (! folder.isDirectory())
        return presets;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.syx"))
    {
        juce::MemoryBlock bytes;
        if (loadRegularFile (file, bytes, getLargestPresetFileSize (model)) != FileLoad::loaded
            || ! isValidPresetFile (model, bytes))
            continue;

        // The header comes from the bytes already read rather than a second open.
        auto preset = makeDefaultPreset (file);
        applyHeader (preset, model, static_cast<const juce::uint8*> (bytes.getData()),
                     juce::jmin (bytes.getSize(), static_cast<size_t> (headerSize)));
        presets.add (preset);
    }

    // Ties fall back to the path so that a rescan lists equal names the same way.
    const auto slotCount = model.slotCount;
    std::sort (presets.begin(), presets.end(), [slotCount] (const LibraryPreset& a, const LibraryPreset& b)
               {
                   if (compareLibraryPresets (a, b, slotCount))
                       return true;
                   if (compareLibraryPresets (b, a, slotCount))
                       return false;
                   return a.file.getFullPathName() < b.file.getFullPathName();
               });
    return presets;
}

juce::String makeLegalPresetFileName (const juce::String& presetName)
{
    auto legal = juce::File::createLegalFileName (presetName);

    // Windows takes the word before the first dot, with trailing spaces
    // ignored, as the device name.
    const auto word = legal.upToFirstOccurrenceOf (".", false, false).trimEnd();
    static const auto reserved = []
    {
        juce::StringArray names { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
        // The serial and parallel ports take a digit, a superscript one, two or three too.
        for (const auto* port : { "COM", "LPT" })
        {
            for (juce::juce_wchar digit = '0'; digit <= '9'; ++digit)
                names.add (port + juce::String::charToString (digit));
            for (const auto* superscript : { "\xc2\xb9", "\xc2\xb2", "\xc2\xb3" })
                names.add (port + juce::String (juce::CharPointer_UTF8 (superscript)));
        }
        return names;
    }();
    if (reserved.contains (word, true))
        legal = word + "_" + legal.substring (word.length());
    return legal;
}

bool writePresetFile (const juce::File& target, const Sysex::Dump& parts)
{
    PresetFileWriter writer (target);
    return writer.commit (parts);
}

bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& bytes)
{
    PresetFileWriter writer (target);
    return writer.commit (bytes);
}

bool renamePresetFile (const ModelDescriptor& model, const juce::File& source, const juce::File& target,
                       const juce::String& newName, bool mayReplace, bool* nameTaken, const NameHolder* askedAbout)
{
    juce::MemoryBlock bytes;
    if (loadRegularFile (source, bytes, getLargestPresetFileSize (model)) != FileLoad::loaded
        || ! isValidPresetFile (model, bytes))
        return false;

    auto parts = splitSysex (bytes);

    writeDumpName (model, parts.front(), newName);
    fixChecksum (parts.front());
    // Under a new name the preset stays as private, or as shared, as it was.
    PresetFileWriter writer (target, source);
    if (! mayReplace)
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
    else if (askedAbout != nullptr)
        writer.replaceOnly (*askedAbout);
    const auto written = writer.commit (parts);
    if (nameTaken != nullptr)
        *nameTaken = writer.wasNameTaken();
    return written;
}
