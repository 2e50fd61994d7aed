#include "core/PresetFileWriter.h"

#include <atomic>
#include <cstdio>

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
// is short and of one length whatever the target is called, so every name
// the folder takes can be written.
juce::String makeTemporaryName()
{
    static std::atomic<juce::uint64> next { static_cast<juce::uint64> (juce::Random().nextInt64()) };
    return "." + juce::String::toHexString (static_cast<juce::int64> (next++)).paddedLeft ('0', 16) + ".tmp";
}

#if ! JUCE_WINDOWS
// The file that takes the target's place keeps who may read and write it: a
// private preset stays private, a shared folder's file stays writable to the
// group. The owner is whoever writes it, as for any new file. The stream is
// open already, so the mode cannot keep the writer out.
void keepPermissions (const juce::File& written, const juce::File& target)
{
    struct stat info {};
    if (stat (target.getFullPathName().toRawUTF8(), &info) == 0)
        chmod (written.getFullPathName().toRawUTF8(), info.st_mode & 0777);
}
#endif
} // namespace

PresetFileWriter::PresetFileWriter (const juce::File& targetFile) : target (targetFile)
{
    replacing = target.exists();
    if (replacing && (target.isDirectory() || ! target.hasWriteAccess()))
        return;

    // Hidden and without the ".syx" extension, so a leftover never shows up in
    // a scan. Unbuffered: a write reports at once whether every byte reached
    // the file, so a full disk or a size limit is never taken for success.
    temporary = target.getSiblingFile (makeTemporaryName());
    auto out = std::make_unique<juce::FileOutputStream> (temporary, 0);
    // The stream appends to a file that is there already; a leftover of that
    // very name is emptied first.
    if (out->openedOk() && (out->getPosition() == 0 || (out->setPosition (0) && out->truncate().wasOk())))
        stream = std::move (out);
    else
        discard();

   #if ! JUCE_WINDOWS
    // Before any byte is written: a private preset is never readable to others, not even for a moment.
    if (stream != nullptr && replacing)
        keepPermissions (temporary, target);
   #endif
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
    if (placement == Placement::replace)
        return moveIntoPlace (temporary, target);

    const auto result = moveWithoutReplacing (temporary, target);
    nameTaken = result == NewPlace::taken;
    return result == NewPlace::placed;
}
