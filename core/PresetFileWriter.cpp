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

#if JUCE_WINDOWS
// What a file takes from the one it stands in for: hidden, system and the
// like. Read-only is left out: such a target is never replaced.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                                 | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Created only where nothing is, and hidden for as long as it exists.
bool createTemporary (const juce::File& file)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (handle);
    return true;
}

// Just before the move: the written file takes the attributes and the own
// access rules of the file it stands in for; a new preset is not hidden and
// has only what its folder passes on.
void takeOverAttributes (const juce::File& written, const juce::File& model)
{
    const auto writtenPath = written.getFullPathName();
    const auto modelAttributes = model != juce::File() ? GetFileAttributesW (model.getFullPathName().toWideCharPointer())
                                                       : INVALID_FILE_ATTRIBUTES;
    const auto attributes = modelAttributes != INVALID_FILE_ATTRIBUTES ? (modelAttributes & keptAttributes) : 0;
    SetFileAttributesW (writtenPath.toWideCharPointer(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);

    if (modelAttributes == INVALID_FILE_ATTRIBUTES)
        return;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW (model.getFullPathName().toWideCharPointer(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return;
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
#else
// Created only where nothing is, never through a link, and from its first
// moment with the mode of the file it stands in for, so a private preset is
// never readable to others, not even for a moment. The owner is whoever
// writes it, as for any new file; a new preset gets the usual mode.
bool createTemporary (const juce::File& file, const juce::File& model)
{
    struct stat info {};
    const auto keep = model != juce::File() && stat (model.getFullPathName().toRawUTF8(), &info) == 0;
    const auto mode = keep ? (info.st_mode & 0777) : 0644;
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // The umask may have taken bits the model has, as a group's write in a shared folder.
    if (keep)
        fchmod (fd, mode);
    close (fd);
    return true;
}
#endif
} // namespace

PresetFileWriter::PresetFileWriter (const juce::File& targetFile, const juce::File& permissionsOf)
    : target (targetFile)
{
    replacing = target.exists();
    if (replacing && (target.isDirectory() || ! mayReplace (target)))
        return;
    model = replacing ? target : permissionsOf;

    // Hidden and without the ".syx" extension, so a leftover never shows up in
    // a scan. A name that is taken (a leftover of another run) is passed over.
    for (int attempt = 0; attempt < 100 && temporary == juce::File(); ++attempt)
    {
        const auto candidate = target.getSiblingFile (makeTemporaryName (target));
       #if JUCE_WINDOWS
        const auto created = createTemporary (candidate);
       #else
        const auto created = createTemporary (candidate, model);
       #endif
        if (created)
            temporary = candidate;
        else if (! candidate.exists())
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
        temporary.deleteFile();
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

    auto written = stream->write (bytes.getData(), bytes.getSize());
    if (written && (sync == Sync::always || replacing))
    {
        // JUCE's flush forces the bytes to the disk.
        stream->flush();
        written = stream->getStatus().wasOk();
    }
    stream.reset();

   #if JUCE_WINDOWS
    if (written)
        takeOverAttributes (temporary, model);
   #endif
    if (! written || ! placeWritten())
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

// The written file takes the target's name only while nothing holds it,
// tested and taken in one step; the written file is gone afterwards either
// way unless it failed.
NewPlace moveWithoutReplacing (const juce::File& written, const juce::File& target)
{
   #if JUCE_WINDOWS
    if (MoveFileExW (written.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH) != 0)
        return NewPlace::placed;
    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewPlace::taken : NewPlace::failed;
   #else
    const auto from = written.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
   #ifdef RENAME_NOREPLACE
    if (renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return NewPlace::placed;
    if (errno == EEXIST)
        return NewPlace::taken;
    // Only file systems that do not know the flag go on to the link.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return NewPlace::failed;
   #endif
    // A second name for the written file, which the file system refuses
    // where the name is taken; then the hidden name goes.
    if (link (from, to) == 0)
    {
        unlink (from);
        return NewPlace::placed;
    }
    if (errno == EEXIST)
        return NewPlace::taken;
    // A file system without links: the name is claimed by creating it, then
    // the written file takes the place of what is only the program's own.
    const auto fd = open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? NewPlace::taken : NewPlace::failed;
    close (fd);
    if (std::rename (from, to) == 0)
        return NewPlace::placed;
    unlink (to);
    return NewPlace::failed;
   #endif
}
} // namespace

bool PresetFileWriter::placeWritten()
{
    if (placement == Placement::replace && ! answered.has_value())
        return moveIntoPlace (temporary, target);

    // The program's own writes never come between the look at the name and
    // the move; another program's can, in that instant: no file system moves
    // a file onto a name only while it holds a given file.
    static std::mutex placing;
    const std::scoped_lock lock (placing);
    if (answered.has_value())
    {
        const auto now = NameHolder::of (target);
        if (now.isTaken())
        {
            if (answered->isSameEntryAs (now))
                return moveIntoPlace (temporary, target);
            // Only a file told apart from the one asked about is asked about
            // in turn: one the file system does not identify would be again.
            nameTaken = ! answered->isTaken() || (answered->getIdentity().has_value() && now.getIdentity().has_value());
            return false;
        }
    }

    const auto result = moveWithoutReplacing (temporary, target);
    nameTaken = result == NewPlace::taken;
    return result == NewPlace::placed;
}
