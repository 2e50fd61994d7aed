#include "workflows/RecycleBin.h"

#if JUCE_LINUX
 #include <gio/gio.h>
#elif JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
#if JUCE_LINUX
// The desktop's bin as freedesktop.org specifies it, through GIO: the bin's
// folders are created when missing, and each file gets the record that lets
// the desktop put it back. Where no bin can take the file (a mount without
// one, say), GIO reports an error and leaves the file alone.
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override
    {
        if (! file.exists())
            return false;

        auto* location = g_file_new_for_path (file.getFullPathName().toRawUTF8());
        GError* error = nullptr;
        const auto trashed = g_file_trash (location, nullptr, &error) != FALSE;
        if (error != nullptr)
            g_error_free (error);
        g_object_unref (location);

        return trashed && ! file.exists();
    }
};
#elif JUCE_WINDOWS
// Windows' own bin through juce::File::moveToTrash. Where a drive has no bin
// (a network share, many removable drives), that call deletes the file for
// good and still reports success, so such a drive is refused first.
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override
    {
        if (! file.exists())
            return false;
        return driveHasBin (file) && file.moveToTrash() && ! file.exists();
    }

private:
    static bool driveHasBin (const juce::File& file)
    {
        // Asked about the drive's root, which stays within the call's path length.
        auto root = file;
        for (int depth = 0; depth < 1000; ++depth)
        {
            const auto parent = root.getParentDirectory();
            if (parent == root || parent.getFullPathName().isEmpty())
                break;
            root = parent;
        }

        SHQUERYRBINFO info {};
        info.cbSize = sizeof (info);
        return SUCCEEDED (SHQueryRecycleBinW (root.getFullPathName().toWideCharPointer(), &info));
    }
};
#else
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override { return file.exists() && file.moveToTrash() && ! file.exists(); }
};
#endif

RecycleBin* installed = nullptr;
} // namespace

RecycleBin& RecycleBin::getCurrent()
{
    static SystemRecycleBin system;
    return installed != nullptr ? *installed : system;
}

void RecycleBin::install (RecycleBin* replacement)
{
    installed = replacement;
}
