#include "core/NameHolder.h"

#include "core/OpenFileLimit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// The entry kept open: on Linux a descriptor that reaches the entry itself
// (O_PATH, a link not followed) and blocks nothing; on Windows a handle that
// shares reading, writing and deletion with everyone.
class NameHolder::HeldEntry
{
public:
   #if JUCE_WINDOWS
    HeldEntry (HANDLE h, std::optional<FileIdentity> id) : identity (std::move (id)), handle (h) {}
   #else
    HeldEntry (int fd, std::optional<FileIdentity> id) : identity (std::move (id)), descriptor (fd) {}
   #endif
    ~HeldEntry() { close(); }

    const std::optional<FileIdentity> identity;

    void close()
    {
        const std::scoped_lock guard (lock);
       #if JUCE_WINDOWS
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
       #else
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;
       #endif
    }

    // Still held, and not deleted meanwhile: a deleted entry is no answer's
    // file any more, though it keeps its number while held.
    bool isStillNamed() const
    {
        const std::scoped_lock guard (lock);
       #if JUCE_WINDOWS
        FILE_STANDARD_INFO info {};
        return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandleEx (handle, FileStandardInfo, &info, sizeof (info)) != 0
               && info.DeletePending == FALSE && info.NumberOfLinks > 0;
       #else
        struct stat info {};
        return descriptor >= 0 && fstat (descriptor, &info) == 0 && info.st_nlink > 0;
       #endif
    }

private:
    mutable std::mutex lock;
   #if JUCE_WINDOWS
    HANDLE handle = INVALID_HANDLE_VALUE;
   #else
    int descriptor = -1;
   #endif

    JUCE_DECLARE_NON_COPYABLE (HeldEntry)
};

namespace
{
// Every entry held anywhere in the program, so that its own writes can let
// go of them. Entries let go of are swept out once the list has doubled
// since the last sweep, so that holding thousands costs no sweep each.
std::mutex registryLock;
std::vector<std::weak_ptr<NameHolder::HeldEntry>> registry;
size_t nextSweep = 64;

void addToRegistry (const std::shared_ptr<NameHolder::HeldEntry>& held)
{
    const std::scoped_lock listed (registryLock);
    if (registry.size() >= nextSweep)
    {
        registry.erase (std::remove_if (registry.begin(), registry.end(), [] (const auto& e) { return e.expired(); }), registry.end());
        nextSweep = std::max<size_t> (64, 2 * registry.size());
    }
    registry.push_back (held);
}

#if ! JUCE_WINDOWS && defined(O_PATH)
// Whether the descriptor just opened leaves the reserve free. The system
// gives the lowest free number, so a hold never takes one of the top
// `reserve` numbers under the soft limit: those stay for the program's own
// work, however many files questions hold, and whatever else it has open.
bool leavesReserve (int descriptor)
{
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const auto soft = static_cast<juce::int64> (limit.rlim_cur);
    return descriptor < soft - getOpenFileReserve (soft);
}
#endif

// The kind of entry under the name, without holding it.
NameHolder::Kind look (const juce::File& name)
{
    using Kind = NameHolder::Kind;
    if (name.getFullPathName().isEmpty())
        return Kind::nothing;

   #if JUCE_WINDOWS
    // The attributes of the entry itself: a reparse point is not followed.
    const auto attributes = GetFileAttributesW (name.getFullPathName().toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const auto error = GetLastError();
        // A file deleted while another program holds it open answers "access
        // denied" until it is closed, and still holds its name.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::nothing : Kind::unknown;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Kind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Kind::folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return Kind::other;
    return Kind::file;
   #else
    struct stat info {};
    if (lstat (name.getFullPathName().toRawUTF8(), &info) != 0)
        // A folder on the way that is missing, or is a file, leaves the name free.
        return errno == ENOENT || errno == ENOTDIR ? Kind::nothing : Kind::unknown;
    if (S_ISLNK (info.st_mode))
        return Kind::link;
    if (S_ISDIR (info.st_mode))
        return Kind::folder;
    return S_ISREG (info.st_mode) ? Kind::file : Kind::other;
   #endif
}

// The numbers that "prefix(n)suffix" names of the folder hold, and how many
// entries it has; none when it cannot be listed. Names are matched as
// written: one the file system takes for another by letter case is found
// when its candidate is looked at.
struct SiblingListing
{
    juce::int64 entries = 0;
    std::vector<juce::int64> numbers;
};

std::optional<SiblingListing> listSiblings (const juce::File& folder, const juce::String& prefix, const juce::String& suffix)
{
    const std::string head = (prefix + "(").toStdString();
    const std::string tail = (")" + suffix).toStdString();
    SiblingListing listing;
    const auto add = [&] (const char* name)
    {
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            return;
        ++listing.entries;
        const auto length = std::strlen (name);
        if (length <= head.size() + tail.size() || length > head.size() + tail.size() + 9
            || std::memcmp (name, head.data(), head.size()) != 0
            || std::memcmp (name + length - tail.size(), tail.data(), tail.size()) != 0)
            return;
        // Only a number as a candidate writes it: "(07)" is not "(7)".
        const auto* digits = name + head.size();
        if (*digits == '0' && digits + 1 < name + length - tail.size())
            return;
        juce::int64 number = 0;
        for (auto* c = digits; c < name + length - tail.size(); ++c)
        {
            if (*c < '0' || *c > '9')
                return;
            number = number * 10 + (*c - '0');
        }
        listing.numbers.push_back (number);
    };

   #if JUCE_WINDOWS
    WIN32_FIND_DATAW found {};
    const auto pattern = folder.getChildFile ("*").getFullPathName();
    const auto search = FindFirstFileExW (pattern.toWideCharPointer(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    do
        add (juce::String (found.cFileName).toRawUTF8());
    while (FindNextFileW (search, &found) != 0);
    const auto complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose (search);
   #else
    auto* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return std::nullopt;
    errno = 0;
    while (const auto* entry = readdir (dir))
        add (entry->d_name);
    const auto complete = errno == 0;
    closedir (dir);
   #endif
    if (! complete)
        return std::nullopt;
    std::sort (listing.numbers.begin(), listing.numbers.end());
    return listing;
}
} // namespace

NameHolder NameHolder::of (const juce::File& name)
{
    return hold (name, false);
}

NameHolder NameHolder::ofLeavingReserve (const juce::File& name)
{
    return hold (name, true);
}

NameHolder NameHolder::hold (const juce::File& name, bool leaveReserve)
{
    NameHolder holder;
    holder.kind = look (name);
    if (! holder.isTaken())
        return holder;

    // Kept only where descriptors count against a limit (not on Windows).
    juce::ignoreUnused (leaveReserve);
   #if JUCE_WINDOWS
    // Backup semantics open folders too; a reparse point is held itself.
    const auto handle = CreateFileW (name.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return holder;
    holder.identity = FileIdentity::ofOpenFile (handle);
    holder.held = std::make_shared<HeldEntry> (handle, holder.identity);
   #elif defined(O_PATH)
    const auto fd = open (name.getFullPathName().toRawUTF8(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return holder;
    if (leaveReserve && ! leavesReserve (fd))
    {
        ::close (fd);
        return holder;
    }
    // What is held is what the name is taken by: the kind is the held entry's.
    struct stat info {};
    if (fstat (fd, &info) != 0)
    {
        ::close (fd);
        holder.kind = Kind::unknown;
        return holder;
    }
    holder.kind = S_ISLNK (info.st_mode) ? Kind::link
                  : S_ISDIR (info.st_mode) ? Kind::folder
                  : S_ISREG (info.st_mode) ? Kind::file
                                           : Kind::other;
    holder.identity = FileIdentity::ofOpenFile (fd);
    holder.held = std::make_shared<HeldEntry> (fd, holder.identity);
   #endif

    if (holder.held != nullptr && holder.identity.has_value())
        addToRegistry (holder.held);
    return holder;
}

void NameHolder::letGoOf (const juce::File& name)
{
   #if ! JUCE_WINDOWS
    // A descriptor of the entry blocks nothing here, and holds on.
    juce::ignoreUnused (name);
   #else
    const auto entry = FileIdentity::ofEntry (name);
    if (! entry.has_value())
        return;
    std::vector<std::shared_ptr<HeldEntry>> matching;
    {
        const std::scoped_lock listed (registryLock);
        for (const auto& e : registry)
            if (auto held = e.lock(); held != nullptr && held->identity == entry)
                matching.push_back (std::move (held));
    }
    for (const auto& held : matching)
        held->close();
   #endif
}

bool NameHolder::isSameEntryAs (const NameHolder& now) const
{
    return isTaken() && now.isTaken() && identity.has_value() && identity == now.identity && held != nullptr
           && held->isStillNamed();
}

void NameHolder::release() const
{
    if (held != nullptr)
        held->close();
}

NameHolder NameHolder::lookAgain (const juce::File& name) const
{
    auto now = of (name);
    if (held != nullptr && now.isTaken() && ! now.identity.has_value())
    {
        release();
        now = of (name);
    }
    return now;
}

std::optional<juce::File> NameHolder::findFreeSibling (const juce::File& file)
{
    if (const auto kind = look (file); kind == Kind::nothing)
        return file;
    else if (kind == Kind::unknown)
        return std::nullopt;

    // The names juce::File::getNonexistentSibling gives, in its order.
    const auto folder = file.getParentDirectory();
    auto prefix = file.getFileNameWithoutExtension();
    const auto suffix = file.getFileExtension();
    auto candidate = folder.getChildFile (prefix + suffix);
    if (candidate != file)
    {
        const auto kind = look (candidate);
        if (kind == Kind::nothing)
            return candidate;
        if (kind == Kind::unknown)
            return std::nullopt;
    }

    juce::int64 number = 1;
    if (prefix.trim().endsWithChar (')'))
    {
        const auto open = prefix.lastIndexOfChar ('(');
        const auto close = prefix.lastIndexOfChar (')');
        const auto digits = prefix.substring (open + 1, close);
        // More digits than an int holds are no count.
        if (open > 0 && close > open && digits.length() <= 9 && digits.containsOnly ("0123456789"))
        {
            number = digits.getIntValue();
            prefix = prefix.substring (0, open);
        }
    }

    // The listed names are passed over without a look each, so a folder of
    // many same-named presets costs one listing. Every name passed is an
    // entry of the folder, listed or made since: the search ends when it
    // has passed more than the folder had, and a margin.
    const auto listing = listSiblings (folder, prefix, suffix);
    if (! listing.has_value())
        return std::nullopt;
    constexpr juce::int64 madeMeanwhile = 1000;
    auto listed = listing->numbers.begin();
    for (juce::int64 passed = 0; passed <= listing->entries + madeMeanwhile; ++passed)
    {
        ++number;
        listed = std::lower_bound (listed, listing->numbers.end(), number);
        if (listed != listing->numbers.end() && *listed == number)
            continue;
        candidate = folder.getChildFile (prefix + "(" + juce::String (number) + ")" + suffix);
        const auto kind = look (candidate);
        if (kind == Kind::nothing)
            return candidate;
        if (kind == Kind::unknown)
            return std::nullopt;
    }
    return std::nullopt;
}
