#pragma once

#include "workflows/LibraryTestSupport.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <linux/fs.h>
 #include <sys/ioctl.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include <windows.h>
#endif

// The library file actions as the user starts them: Save as through the
// scripted chooser, a rename as the pane reports it.
class FileActions : public LibraryActionsTest
{
protected:
    // The preset name inside a file, as the library reads it.
    juce::String presetNameIn (const juce::File& file) { return readPresetHeader (tolvane(), file).name; }

    // Save as on the row of this file, the chooser answering with `chosen`.
    void saveAs (const juce::String& fileName, const juce::File& chosen)
    {
        bench.fileDialogs.queueAnswer ({ chosen });
        bench.getEditor().setStatusText ("Ready");
        bench.libraryPane().onSaveAsRequested (idOf (fileName));
    }

    juce::String waitForStatus()
    {
        bench.waitUntil ([this] { return bench.getStatusText() != "Ready" || bench.findPrompt() != nullptr; }, "an outcome");
        return bench.getStatusText();
    }

    // A file that cannot be deleted for the object's lifetime: on Windows one
    // held open elsewhere without leave to delete it; on Linux an immutable
    // one, which takes root. Not held where neither works.
    class UndeletableFile
    {
    public:
        explicit UndeletableFile (const juce::File& f) : file (f)
        {
           #if JUCE_LINUX
            held = setImmutable (true);
           #elif JUCE_WINDOWS
            handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            held = handle != INVALID_HANDLE_VALUE;
           #endif
        }

        ~UndeletableFile()
        {
           #if JUCE_LINUX
            if (held)
                setImmutable (false);
           #elif JUCE_WINDOWS
            if (held)
                CloseHandle (handle);
           #endif
        }

        bool isHeld() const { return held; }

    private:
       #if JUCE_LINUX
        bool setImmutable (bool immutable)
        {
            const auto fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            int flags = 0;
            auto ok = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ok && ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
            close (fd);
            return ok;
        }
       #elif JUCE_WINDOWS
        HANDLE handle = INVALID_HANDLE_VALUE;
       #endif

        juce::File file;
        bool held = false;
    };

    // A committed inline rename, as the pane reports it.
    void rename (const juce::String& fileName, const juce::String& newName)
    {
        bench.getEditor().setStatusText ("Ready");
        bench.libraryPane().onRenameRequested (idOf (fileName), newName);
    }
};
