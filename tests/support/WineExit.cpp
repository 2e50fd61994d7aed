/*
 * Only under Wine, flushes both standard streams and terminates the process with the tests'
 * result. Elsewhere the result is handed back for a normal return.
 */
#include "support/WineExit.h"

#include <cstdio>

#ifdef _WIN32
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>

namespace
{
bool runsUnderWine()
{
    // Wine's ntdll exports wine_get_version, and the ntdll of Windows itself does not, so finding
    // that export marks a Wine process.
    const auto ntdll = GetModuleHandleA ("ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
} // namespace

int finishTestProcess (int result)
{
    if (! runsUnderWine())
        return result;

    std::fflush (stdout);
    std::fflush (stderr);
    // Terminating itself, a Wine process leaves without the exit handlers.
    TerminateProcess (GetCurrentProcess(), static_cast<UINT> (result));
    return result;
}

#else

int finishTestProcess (int result)
{
    return result;
}

#endif
