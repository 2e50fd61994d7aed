#include "core/PresetFileWriter.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <aclapi.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Whether a target may be replaced. On Windows only the read-only attribute
// refuses it: the move itself fails where the file really may not be
// replaced, and a check of the file's access rules against the local user
// would refuse files a network share lets the program replace.
bool mayReplace (const juce::File& target)
{
   #if JUCE_WINDOWS
    const auto attributes = GetFileAttributesW (target.getFullPathName().toWideCharPointer());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
   #else
    // rename() would replace a read-only file; the file's mode is the rule here.
    return target.hasWriteAccess();
   #endif
}

// The written file takes the target's place in one rename, or nothing moves.
// On Windows juce::File would use ReplaceFile, which can fail half way and
// leave the old file under another name, or gone, and the new contents in a
// stray file of its own.
bool moveIntoPlace (const juce::File& written, const juce::File& target)
{
   #if JUCE_WINDOWS
    // Windows will not rename over a read-only file; Wine would, so the rule is kept here.
    const auto targetPath = target.getFullPathName();
    const auto attributes = GetFileAttributesW (targetPath.toWideCharPointer());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    return MoveFileExW (written.getFullPathName().toWideCharPointer(), targetPath.toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
   #else
    // One rename replaces the target at once; juce::File would look at both
    // files several times first, which costs more than the write itself.
    return std::rename (written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}

// A name of its own for each hidden file, so that none has to be searched
// for on the disk: a random start per process, counted on for each file. It
// is never longer than the target's own name, so the hidden file's path is
// never longer than the target's: a path just within the platform's limit
// can be written. On Windows a leading dot hides nothing; the file is hidden
// by its attribute there, and "~" keeps it clear of anything the program lists.
juce::String makeTemporaryName (const juce::File& target)
{
    static std::atomic<juce::uint64> next { static_cast<juce::uint64> (juce::Random().nextInt64()) };
    const auto digits = juce::jlimit (3, 16, target.getFileName().length() - 1);
    const auto hex = juce::String::toHexString (static_cast<juce::int64> (next++)).paddedLeft ('0', 16);
   #if JUCE_WINDOWS
    return "~" + hex.getLastCharacters (digits);
   #else
    return "." + hex.getLastCharacters (digits);
   #endif
}

enum class Creation
{
    created,
    taken, // something, if only a link to nowhere, holds the name
    failed
};

#if JUCE_WINDOWS
// What a file takes from the one it stands in for: hidden, system and the
// like. Read-only too, which only a renamed file can bring (a read-only
// target is never replaced); it is taken once the bytes are in.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                                 | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY;

// Created only where nothing is, and hidden for as long as it exists.
Creation createTemporary (const juce::File& file)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        // A folder or a file deleted while still held open answers "access
        // denied"; so does a folder that takes no files, which the hundred
        // names then end.
        const auto error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED
                   ? Creation::taken
                   : Creation::failed;
    }
    CloseHandle (handle);
    return Creation::created;
}

// Read-only would keep a file that failed to take its place from going.
void deleteTemporary (const juce::File& file)
{
    SetFileAttributesW (file.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
    file.deleteFile();
}

// Once written, just before the move: the written file takes the attributes
// and the own access rules of the file it stands in for; a new preset is not
// hidden and has only what its folder passes on.
void takeOverAttributes (const juce::File& written, const juce::File& model)
{
    const auto writtenPath = written.getFullPathName();
    const auto modelAttributes = model != juce::File() ? GetFileAttributesW (model.getFullPathName().toWideCharPointer())
                                                       : INVALID_FILE_ATTRIBUTES;
    // The access rules first: Wine keeps read-only in the same mode bits that
    // it makes of the rules, so attributes set before them would be lost.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (modelAttributes != INVALID_FILE_ATTRIBUTES
        && GetNamedSecurityInfoW (model.getFullPathName().toWideCharPointer(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS)
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (dacl != nullptr && GetSecurityDescriptorControl (descriptor, &control, &revision) != 0)
        {
            // Rules the file inherits are inherited anew from the same folder;
            // its own rules, and a file that inherits none, are copied as they are.
            const auto kind = static_cast<SECURITY_INFORMATION> ((control & SE_DACL_PROTECTED) != 0
                                                                     ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
            SetNamedSecurityInfoW (const_cast<LPWSTR> (writtenPath.toWideCharPointer()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | kind, nullptr, nullptr, dacl, nullptr);
        }
        LocalFree (descriptor);
    }

    const auto attributes = modelAttributes != INVALID_FILE_ATTRIBUTES ? (modelAttributes & keptAttributes) : 0;
    SetFileAttributesW (writtenPath.toWideCharPointer(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}
#else
// The mode of the file a written one stands in for, if any.
bool readModeOf (const juce::File& model, mode_t& mode)
{
    struct stat info {};
    if (model == juce::File() || stat (model.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    mode = info.st_mode & 0777;
    return true;
}

// Created only where nothing is, never through a link, and from its first
// moment with no more readers than the file it stands in for, so a private
// preset is never readable to others, not even for a moment. Its owner may
// write it until it is written, even when it stands in for a read-only file;
// the mode itself comes once the bytes are in. The owner is whoever writes
// it, as for any new file; a new preset gets the usual mode.
int createExclusively (const char* path, const juce::File& model)
{
    mode_t mode = 0644;
    const auto keep = readModeOf (model, mode);
    const auto fd = open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR);
    // The umask may have taken bits the model has, as a group's write in a shared folder.
    if (fd >= 0 && keep)
        fchmod (fd, mode | S_IWUSR);
    return fd;
}

Creation createTemporary (const juce::File& file, const juce::File& model)
{
    const auto fd = createExclusively (file.getFullPathName().toRawUTF8(), model);
    if (fd < 0)
        return errno == EEXIST ? Creation::taken : Creation::failed;
    close (fd);
    return Creation::created;
}

void deleteTemporary (const juce::File& file)
{
    file.deleteFile();
}

// Once written: the mode of the file it stands in for, read-only included.
void takeOverMode (const juce::File& written, const juce::File& model)
{
    if (mode_t mode = 0; readModeOf (model, mode))
        chmod (written.getFullPathName().toRawUTF8(), mode);
}
#endif
} // namespace

PresetFileWriter::PresetFileWriter (const juce::File& targetFile, const juce::File& permissionsOf)
    : target (targetFile)
{
    replacing = target.exists();
    if (replacing && (target.isDirectory() || ! mayReplace (target)))
        return;
    // A renamed preset keeps its own mode over whatever it replaces.
    model = permissionsOf != juce::File() ? permissionsOf : (replacing ? target : juce::File());

    // Hidden and without the ".syx" extension, so a leftover never shows up in
    // a scan. A name that is taken (a leftover of another run, whatever it
    // is) is passed over, a hundred at most; any other failure ends the try.
    for (int attempt = 0; attempt < 100 && temporary == juce::File(); ++attempt)
    {
        const auto candidate = target.getSiblingFile (makeTemporaryName (target));
       #if JUCE_WINDOWS
        const auto created = createTemporary (candidate);
       #else
        const auto created = createTemporary (candidate, model);
       #endif
        if (created == Creation::created)
            temporary = candidate;
        else if (created == Creation::failed)
            return;
    }
    if (temporary == juce::File())
        return;

    // Unbuffered: a write reports at once whether every byte reached the
    // file, so a full disk or a size limit is never taken for success.
    auto out = std::make_unique<juce::FileOutputStream> (temporary, 0);
    if (out->openedOk() && out->getPosition() == 0)
        stream = std::move (out);
    else
        discard();
}

PresetFileWriter::~PresetFileWriter()
{
    discard();
}

void PresetFileWriter::discard()
{
    stream.reset();
    if (temporary != juce::File())
        deleteTemporary (temporary);
    temporary = juce::File();
}

bool PresetFileWriter::commit (const Sysex::Dump& parts, Sync sync)
{
    juce::MemoryBlock bytes;
    for (const auto& part : parts)
        bytes.append (part.data(), part.size());
    return commit (bytes, sync);
}

bool PresetFileWriter::commit (const juce::MemoryBlock& bytes, Sync sync)
{
    if (stream == nullptr)
        return false;

    const auto forced = sync == Sync::always || replacing;
    auto written = stream->write (bytes.getData(), bytes.getSize());
    if (written && forced)
    {
        // JUCE's flush forces the bytes to the disk.
        stream->flush();
        written = stream->getStatus().wasOk();
    }
    stream.reset();

    if (written)
    {
       #if JUCE_WINDOWS
        takeOverAttributes (temporary, model);
       #else
        takeOverMode (temporary, model);
       #endif
    }
    if (! written || ! placeWritten (bytes, forced))
    {
        discard();
        return false;
    }
    temporary = juce::File();
    return true;
}

// ---- placing without replacing ----

namespace
{
enum class NewPlace
{
    placed,
    taken,
    failed
};

std::mutex standInLock;
const PresetFileWriter::FileSystemStandIn* standIn = nullptr;

#if ! JUCE_WINDOWS
struct Ways
{
    bool renameWithoutReplacing = true;
    bool hardLinks = true;
    std::function<void (const juce::File&)> afterClaim;
};

Ways getWays()
{
    const std::scoped_lock held (standInLock);
    if (standIn == nullptr)
        return {};
    return { standIn->renameWithoutReplacing, standIn->hardLinks, standIn->afterClaim };
}

// Every byte through the descriptor, a few interruptions in a row at most.
bool writeAll (int fd, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto remaining = bytes.getSize();
    for (int interrupted = 0; remaining > 0;)
    {
        const auto written = write (fd, data, remaining);
        if (written < 0 && errno == EINTR && ++interrupted <= 100)
            continue;
        if (written <= 0)
            return false;
        data += written;
        remaining -= static_cast<size_t> (written);
        interrupted = 0;
    }
    return true;
}

// What the name holds now: the file behind the descriptor itself (not a
// link to it), something else, or nothing.
NewPlace readClaim (const char* path, int fd)
{
    struct stat own {}, named {};
    if (lstat (path, &named) != 0 || fstat (fd, &own) != 0)
        return NewPlace::failed;
    return own.st_dev == named.st_dev && own.st_ino == named.st_ino ? NewPlace::placed : NewPlace::taken;
}

// The last way, for a file system without links: the name is claimed by
// creating it, and the bytes are written into that claim through its own
// descriptor. Nothing else is ever renamed onto the name, so a file another
// program put there meanwhile is never replaced, and only a name still
// holding the claim is ever taken away again. A crash part way leaves an
// empty or cut-off dump under the name, which is no preset to any scan.
NewPlace claimAndFill (const char* from, const char* to, const juce::File& target, const juce::File& model,
                       const juce::MemoryBlock& bytes, bool sync, const Ways& ways)
{
    const auto fd = createExclusively (to, model);
    if (fd < 0)
        return errno == EEXIST ? NewPlace::taken : NewPlace::failed;
    if (ways.afterClaim != nullptr)
        ways.afterClaim (target);

    mode_t mode = 0;
    auto filled = writeAll (fd, bytes) && (! sync || fsync (fd) == 0);
    if (filled && readModeOf (model, mode))
        fchmod (fd, mode);
    const auto claim = readClaim (to, fd);
    filled = close (fd) == 0 && filled;

    // Another file under the name, or none: the claim is gone, and what
    // holds the name is not the program's to remove.
    if (claim != NewPlace::placed)
        return claim;
    if (! filled)
    {
        unlink (to);
        return NewPlace::failed;
    }
    unlink (from);
    return NewPlace::placed;
}
#endif

// The written file takes the target's name only while nothing holds it,
// tested and taken in one step; the written file is gone afterwards either
// way unless it failed.
NewPlace moveWithoutReplacing (const juce::File& written, const juce::File& target, const juce::File& model,
                               const juce::MemoryBlock& bytes, bool sync)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (model, bytes, sync);
    if (MoveFileExW (written.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH) != 0)
        return NewPlace::placed;
    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewPlace::taken : NewPlace::failed;
   #else
    const auto ways = getWays();
    const auto from = written.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
   #ifdef RENAME_NOREPLACE
    if (ways.renameWithoutReplacing)
    {
        if (renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return NewPlace::placed;
        if (errno == EEXIST)
            return NewPlace::taken;
        // Only file systems that do not know the flag go on to the link.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return NewPlace::failed;
    }
   #endif
    // A second name for the written file, which the file system refuses
    // where the name is taken; then the hidden name goes.
    if (ways.hardLinks)
    {
        if (link (from, to) == 0)
        {
            unlink (from);
            return NewPlace::placed;
        }
        if (errno == EEXIST)
            return NewPlace::taken;
    }
    return claimAndFill (from, to, target, model, bytes, sync, ways);
   #endif
}
} // namespace

namespace
{
void callBeforePlacing (const juce::File& target)
{
    std::function<void (const juce::File&)> call;
    {
        const std::scoped_lock held (standInLock);
        if (standIn != nullptr)
            call = standIn->beforePlacing;
    }
    if (call != nullptr)
        call (target);
}
} // namespace

PresetFileWriter::FileSystemStandIn::FileSystemStandIn()
{
    const std::scoped_lock held (standInLock);
    standIn = this;
}

PresetFileWriter::FileSystemStandIn::~FileSystemStandIn()
{
    const std::scoped_lock held (standInLock);
    standIn = nullptr;
}

bool PresetFileWriter::placeWritten (const juce::MemoryBlock& bytes, bool sync)
{
    callBeforePlacing (target);
    if (placement == Placement::replace && ! answered.has_value())
    {
        NameHolder::letGoOf (target);
        return moveIntoPlace (temporary, target);
    }

    // The program's own writes never come between the look at the name and
    // the move; another program's can, in that instant: no file system moves
    // a file onto a name only while it holds a given file.
    static std::mutex placing;
    const std::scoped_lock lock (placing);
    if (answered.has_value())
    {
        auto same = false;
        {
            const auto now = answered->lookAgain (target);
            if (now.isTaken())
            {
                same = answered->isSameEntryAs (now);
                // Another file is asked about in turn (as is one under a name
                // that was free, or whose answer held nothing), so that an
                // answer can cover it; one that cannot be held would be
                // again, and is not.
                if (! same)
                {
                    nameTaken = ! answered->isTaken() || now.getIdentity().has_value();
                    return false;
                }
            }
        }
        // The answer is used: its entry is let go, or Windows would refuse to replace it.
        answered->release();
        if (same)
        {
            NameHolder::letGoOf (target);
            return moveIntoPlace (temporary, target);
        }
    }

    const auto result = moveWithoutReplacing (temporary, target, model, bytes, sync);
    nameTaken = result == NewPlace::taken;
    return result == NewPlace::placed;
}
