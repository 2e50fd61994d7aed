#include "workflows/RecycleBin.h"

#if JUCE_LINUX
 #include <gio/gio.h>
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
            return true;

        auto* location = g_file_new_for_path (file.getFullPathName().toRawUTF8());
        GError* error = nullptr;
        const auto trashed = g_file_trash (location, nullptr, &error) != FALSE;
        if (error != nullptr)
            g_error_free (error);
        g_object_unref (location);

        return trashed && ! file.exists();
    }
};
#else
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override { return file.moveToTrash(); }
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
