/*
 * Turns each kind of odd entry into text for test messages and makes one on disk with the
 * platform's own calls. A folder is made through JUCE, a hard link through CreateHardLinkW or
 * link(), and on other systems a symbolic link or a named pipe.
 */
#include "support/OddEntries.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

const char* OddEntries::describe (Kind kind)
{
    switch (kind)
    {
        case Kind::linkToNowhere: return "a link to nowhere";
        case Kind::linkToPreset: return "a link to another preset";
        case Kind::hardLink: return "a hard link to another preset";
        case Kind::folder: return "a folder";
        case Kind::pipe: return "a named pipe";
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return "?";
}

bool OddEntries::make (Kind kind, const juce::File& name, const juce::File& preset)
{
    const auto path = name.getFullPathName();
    switch (kind)
    {
        case Kind::folder:
            return name.createDirectory().wasOk();
        case Kind::hardLink:
           #if JUCE_WINDOWS
            return CreateHardLinkW (path.toWideCharPointer(), preset.getFullPathName().toWideCharPointer(), nullptr) != 0;
           #else
            // link() takes the existing file first and the new name second, the reverse of
            // CreateHardLinkW's order.
            return link (preset.getFullPathName().toRawUTF8(), path.toRawUTF8()) == 0;
           #endif
        case Kind::linkToNowhere:
        case Kind::linkToPreset:
        case Kind::pipe:
           #if JUCE_WINDOWS
            // These kinds make nothing on Windows; false tells the caller that no entry exists.
            return false;
           #else
            if (kind == Kind::pipe)
                return mkfifo (path.toRawUTF8(), 0600) == 0;
            // A link to nowhere points at a sibling named Gone.syx, which nothing here creates.
            return symlink ((kind == Kind::linkToPreset ? preset : name.getSiblingFile ("Gone.syx")).getFullPathName().toRawUTF8(),
                            path.toRawUTF8())
                   == 0;
           #endif
    }
    return false;
}
