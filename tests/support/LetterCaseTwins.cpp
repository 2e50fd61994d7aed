#include "support/LetterCaseTwins.h"

#include "support/Patience.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
#if JUCE_WINDOWS
using UnixPathGetter = char* (CDECL*) (const WCHAR*);

UnixPathGetter findWineUnixPathGetter()
{
    const auto ntdll = GetModuleHandleA ("ntdll.dll");
    if (ntdll == nullptr || GetProcAddress (ntdll, "wine_get_version") == nullptr)
        return nullptr;
    return reinterpret_cast<UnixPathGetter> (
        reinterpret_cast<void (*)()> (GetProcAddress (GetModuleHandleA ("kernel32.dll"), "wine_get_unix_file_name")));
}

juce::String toUnixPath (UnixPathGetter getter, const juce::File& file)
{
    auto* path = getter (file.getFullPathName().toWideCharPointer());
    if (path == nullptr)
        return {};
    const auto text = juce::String (juce::CharPointer_UTF8 (path));
    HeapFree (GetProcessHeap(), 0, path);
    return text;
}

// Wine finds names ignoring case, so a second name of other case would reach
// the first file. The bytes are written under a name of their own and moved
// to the twin's name by the Linux mv, which Wine can start like any program.
bool writeFromLinuxSide (UnixPathGetter getter, const juce::File& twin, const juce::MemoryBlock& bytes)
{
    const auto staging = twin.getSiblingFile ("staging-" + juce::String::toHexString (juce::Random().nextInt64()));
    if (! staging.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;

    const auto from = toUnixPath (getter, staging);
    const auto folder = toUnixPath (getter, twin.getParentDirectory());
    if (from.isEmpty() || folder.isEmpty())
        return false;

    auto command = "Z:\\bin\\mv \"" + from + "\" \"" + folder + "/" + twin.getFileName() + "\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    std::wstring line (command.toWideCharPointer());
    if (CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == 0)
        return false;
    // Wine starts a Linux program without a process to wait on: the move is
    // waited for by its outcome, the twin's name reading the new bytes.
    for (auto* handle : { process.hThread, process.hProcess })
        if (handle != nullptr)
            CloseHandle (handle);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (patientWaitMs);
    for (;;)
    {
        juce::MemoryBlock read;
        if (! staging.exists() && twin.loadFileAsData (read) && read == bytes)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
}

// Windows 10 and later mark a folder case-sensitive through its handle.
bool makeFolderCaseSensitive (const juce::File& folder)
{
    struct CaseSensitiveInformation
    {
        ULONG flags;
    };
    struct IoStatus
    {
        void* status;
        ULONG_PTR information;
    };
    using SetInformation = LONG (NTAPI*) (HANDLE, IoStatus*, void*, ULONG, int);
    const auto set = reinterpret_cast<SetInformation> (
        reinterpret_cast<void (*)()> (GetProcAddress (GetModuleHandleA ("ntdll.dll"), "NtSetInformationFile")));
    if (set == nullptr)
        return false;

    const auto handle = CreateFileW (folder.getFullPathName().toWideCharPointer(), FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    IoStatus status {};
    CaseSensitiveInformation information { 1 };
    constexpr int fileCaseSensitiveInformation = 71;
    const auto result = set (handle, &status, &information, sizeof (information), fileCaseSensitiveInformation);
    CloseHandle (handle);
    return result >= 0;
}
#endif
} // namespace

bool LetterCaseTwins::write (const juce::File& existing, const juce::String& twinName, const juce::MemoryBlock& bytes)
{
    const auto twin = existing.getSiblingFile (twinName);
    juce::MemoryBlock before;
    if (! existing.loadFileAsData (before) || before == bytes)
        return false;

   #if JUCE_WINDOWS
    if (auto getter = findWineUnixPathGetter())
    {
        if (! writeFromLinuxSide (getter, twin, bytes))
            return false;
    }
    else if (! makeFolderCaseSensitive (existing.getParentDirectory())
             || ! twin.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        return false;
    }
   #else
    if (! twin.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;
   #endif

    // Two files only when each name still reads its own bytes.
    juce::MemoryBlock first, second;
    return existing.loadFileAsData (first) && first == before && twin.loadFileAsData (second) && second == bytes;
}
