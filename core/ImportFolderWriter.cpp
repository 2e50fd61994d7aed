#include "core/ImportFolderWriter.h"

#include "core/PresetFile.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
enum class CreateResult
{
    written,
    nameTaken, // something is at the path; nothing was touched
    failed     // nothing is left at the path
};

// Writes a file that must be new. The file system checks and creates in one
// step, so a file that appears under the name meanwhile is never overwritten,
// and anything at all under the name (a link to nowhere, a folder) counts as
// taken; a write that fails takes its partial file away again.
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

    // Each pass writes a byte or more, or is one of a few interruptions in a row.
    auto ok = true;
    for (int interrupted = 0; ok && remaining > 0;)
    {
        const auto written = write (fd, data, remaining);
        if (written < 0 && errno == EINTR && ++interrupted <= 100)
            continue;
        ok = written > 0;
        if (ok)
        {
            data += written;
            remaining -= static_cast<size_t> (written);
            interrupted = 0;
        }
    }
    ok = (close (fd) == 0) && ok;
    if (! ok)
        unlink (path);
   #endif

    return ok ? CreateResult::written : CreateResult::failed;
}

size_t hashBytes (const juce::MemoryBlock& bytes)
{
    return std::hash<std::string_view> {}(std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));
}

bool holdsBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    return loadRegularFile (file, existing) == FileLoad::loaded && existing.getSize() == bytes.getSize()
           && (bytes.isEmpty() || std::memcmp (existing.getData(), bytes.getData(), bytes.getSize()) == 0);
}

// A file name as juce::File::getNonexistentSibling reads it: the part
// before the last dot and the rest, except that a name whose only dot leads
// it (".syx", ".Pad") is both its own stem and its own extension. The first
// free name it offers is stem + extension, which for such a dot-name is
// another name (".syx.syx"); a stem ending in a number in brackets counts
// on from that number, any other from 1, and the names after the first are
// the prefix with each further number in brackets.
struct SiblingName
{
    juce::String prefix;
    int number = 1;
    juce::String extension;
    bool bracketed = false;  // the stem ends in the number in brackets
    bool numbered = false;   // the name is itself one of its family's: prefix(number)extension, or prefix + extension as number 1
    juce::String first;      // stem + extension: the first name offered beside it
    bool firstIsItself = true;

    juce::String withNumber (int n) const
    {
        if (n == number && ! firstIsItself)
            return first;
        return prefix + "(" + juce::String (n) + ")" + extension;
    }
    // The first number offered beside the name.
    int firstFree() const noexcept { return firstIsItself ? number + 1 : number; }
};

SiblingName readSiblingName (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? fileName.substring (0, dot) : fileName;
    SiblingName name;
    name.prefix = stem;
    name.extension = dot >= 0 ? fileName.substring (dot) : juce::String();
    name.first = stem + name.extension;
    name.firstIsItself = name.first == fileName;

    if (stem.trim().endsWithChar (')'))
    {
        const auto open = stem.lastIndexOfChar ('(');
        const auto close = stem.lastIndexOfChar (')');
        const auto digits = open >= 0 && close > open ? stem.substring (open + 1, close) : juce::String();
        // More digits than an int holds are no count: such a name counts from 1.
        if (open > 0 && close > open && digits.length() <= 9 && digits.containsOnly ("0123456789"))
        {
            name.prefix = stem.substring (0, open);
            name.number = digits.getIntValue();
            name.bracketed = true;
        }
    }
    name.numbered = name.bracketed ? name.prefix + "(" + juce::String (name.number) + ")" + name.extension == fileName
                                   : name.firstIsItself;
    return name;
}

// Names compared as the file system compares them.
juce::String makeKey (const juce::String& text)
{
    return juce::File::areFileNamesCaseSensitive() ? text : text.toLowerCase();
}

// A file system that answers each new sibling name with "taken" gives up after this many.
constexpr int maxUnlistedNames = 1000;
} // namespace

struct ImportFolderWriter::Index
{
    struct Entry
    {
        juce::File file;
        juce::int64 size = -1; // -1 for anything that is not a file
        std::optional<size_t> hash;
        bool read = false;
    };

    using Member = std::pair<int, size_t>; // sibling number, entry

    // The names one prefix and extension give, by their numbers.
    struct Family
    {
        std::unordered_map<juce::int64, std::vector<Member>> unreadBySize;
        std::unordered_multimap<size_t, Member> byHash;
        // Each taken number leads to a later one that may be free; the whole
        // run passes each taken number about once.
        std::unordered_map<int, int> taken;
    };

    void add (const juce::File& file, juce::int64 size, std::optional<size_t> hash)
    {
        const auto entry = entries.size();
        entries.push_back ({ file, size, hash, hash.has_value() });
        const auto fileName = file.getFileName();
        byName[makeKey (fileName)] = entry;

        const auto name = readSiblingName (fileName);
        if (! name.numbered)
            return;
        auto& family = families[makeKey (name.prefix + "/" + name.extension)];
        family.taken[name.number] = name.number + 1;
        if (hash.has_value())
            family.byHash.emplace (*hash, Member { name.number, entry });
        else if (size >= 0)
            family.unreadBySize[size].push_back ({ name.number, entry });
    }

    Family* findFamily (const SiblingName& name)
    {
        const auto it = families.find (makeKey (name.prefix + "/" + name.extension));
        return it != families.end() ? &it->second : nullptr;
    }

    Family& getFamily (const SiblingName& name) { return families[makeKey (name.prefix + "/" + name.extension)]; }

    const std::optional<size_t>& readHash (size_t entry)
    {
        auto& e = entries[entry];
        if (! e.read)
        {
            e.read = true;
            juce::MemoryBlock bytes;
            if (loadRegularFile (e.file, bytes) == FileLoad::loaded)
                e.hash = hashBytes (bytes);
        }
        return e.hash;
    }

    bool nameHolds (const juce::String& fileName, const juce::MemoryBlock& bytes, size_t hash)
    {
        const auto it = byName.find (makeKey (fileName));
        if (it == byName.end() || entries[it->second].size != static_cast<juce::int64> (bytes.getSize()))
            return false;
        return readHash (it->second) == hash && holdsBytes (entries[it->second].file, bytes);
    }

    // Whether a sibling from `from` on holds the bytes. Each file is read
    // once, when a preset of its size first asks.
    bool familyHolds (Family& family, int from, const juce::MemoryBlock& bytes, size_t hash)
    {
        if (const auto it = family.unreadBySize.find (static_cast<juce::int64> (bytes.getSize())); it != family.unreadBySize.end())
        {
            for (const auto& member : it->second)
                if (const auto& h = readHash (member.second))
                    family.byHash.emplace (*h, member);
            family.unreadBySize.erase (it);
        }

        const auto [first, last] = family.byHash.equal_range (hash);
        for (auto it = first; it != last; ++it)
            if (it->second.first >= from && holdsBytes (entries[it->second.second].file, bytes))
                return true;
        return false;
    }

    static int takeFreeNumber (Family& family, int from)
    {
        auto number = from;
        std::vector<int> passed;
        for (auto it = family.taken.find (number); it != family.taken.end(); it = family.taken.find (number))
        {
            passed.push_back (number);
            number = it->second;
        }
        for (const auto p : passed)
            family.taken[p] = number;
        family.taken[number] = number + 1;
        return number;
    }

    std::vector<Entry> entries;
    std::unordered_map<juce::String, size_t> byName;
    std::unordered_map<juce::String, Family> families;
};

ImportFolderWriter::ImportFolderWriter (const juce::File& f) : folder (f) {}

ImportFolderWriter::~ImportFolderWriter() = default;

ImportFolderWriter::Index& ImportFolderWriter::getIndex()
{
    if (index == nullptr)
    {
        index = std::make_unique<Index>();
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            index->add (entry.getFile(), entry.isDirectory() ? -1 : entry.getFileSize(), std::nullopt);
    }
    return *index;
}

ImportFolderWriter::Outcome ImportFolderWriter::write (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    auto& known = getIndex();
    const auto name = readSiblingName (fileName);
    const auto hash = hashBytes (bytes);
    const auto size = static_cast<juce::int64> (bytes.getSize());

    if (known.nameHolds (fileName, bytes, hash))
        return Outcome::duplicate;
    if (auto* family = known.findFamily (name); family != nullptr && known.familyHolds (*family, name.firstFree(), bytes, hash))
        return Outcome::duplicate;

    if (known.byName.count (makeKey (fileName)) == 0)
    {
        const auto target = folder.getChildFile (fileName);
        const auto result = createNewFile (target, bytes);
        if (result != CreateResult::nameTaken)
        {
            if (result == CreateResult::failed)
                return Outcome::failed;
            known.add (target, size, hash);
            return Outcome::written;
        }
        known.add (target, -1, std::nullopt);
    }

    // Names taken since the folder was listed are passed over as they are met.
    auto& family = known.getFamily (name);
    for (int unlisted = 0; unlisted < maxUnlistedNames; ++unlisted)
    {
        const auto sibling = folder.getChildFile (name.withNumber (Index::takeFreeNumber (family, name.firstFree())));
        const auto result = createNewFile (sibling, bytes);
        if (result == CreateResult::failed)
            return Outcome::failed;
        if (result == CreateResult::written)
        {
            known.add (sibling, size, hash);
            return Outcome::writtenUnderSibling;
        }
        known.add (sibling, -1, std::nullopt);
    }
    return Outcome::failed;
}
