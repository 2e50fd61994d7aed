#include "core/NameHolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <sys/stat.h>
#endif

NameHolder NameHolder::of (const juce::File& name)
{
    NameHolder holder;
    if (name.getFullPathName().isEmpty())
        return holder;

   #if JUCE_WINDOWS
    // The attributes of the entry itself: a reparse point is not followed.
    const auto attributes = GetFileAttributesW (name.getFullPathName().toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const auto error = GetLastError();
        // A file deleted while another program holds it open answers "access
        // denied" until it is closed, and still holds its name.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return holder;
        holder.kind = Kind::unknown;
    }
    else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        holder.kind = Kind::link;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        holder.kind = Kind::folder;
    else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        holder.kind = Kind::other;
    else
        holder.kind = Kind::file;
   #else
    struct stat info {};
    if (lstat (name.getFullPathName().toRawUTF8(), &info) != 0)
    {
        // A folder on the way that is missing, or is a file, leaves the name free.
        if (errno == ENOENT || errno == ENOTDIR)
            return holder;
        holder.kind = Kind::unknown;
    }
    else if (S_ISLNK (info.st_mode))
        holder.kind = Kind::link;
    else if (S_ISDIR (info.st_mode))
        holder.kind = Kind::folder;
    else if (S_ISREG (info.st_mode))
        holder.kind = Kind::file;
    else
        holder.kind = Kind::other;
   #endif

    holder.identity = FileIdentity::ofEntry (name);
    return holder;
}

std::optional<juce::File> NameHolder::findFreeSibling (const juce::File& file, int maxNames)
{
    const auto free = [] (const juce::File& f) { return of (f).getKind() == Kind::nothing; };
    if (free (file))
        return file;

    // The names juce::File::getNonexistentSibling gives, in its order.
    const auto folder = file.getParentDirectory();
    auto prefix = file.getFileNameWithoutExtension();
    const auto suffix = file.getFileExtension();
    auto candidate = folder.getChildFile (prefix + suffix);
    if (candidate != file && free (candidate))
        return candidate;

    int number = 1;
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

    for (int tried = 0; tried < maxNames; ++tried)
    {
        candidate = folder.getChildFile (prefix + "(" + juce::String (++number) + ")" + suffix);
        if (free (candidate))
            return candidate;
    }
    return std::nullopt;
}
