#include "support/TestPaths.h"

#include <cstdio>
#include <cstdlib>

#if JUCE_WINDOWS
 #include <direct.h>
 #include <process.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Windows' C runtime has its own names for these, and mkdir there takes no mode.
#if JUCE_WINDOWS
int getProcessId() { return ::_getpid(); }
bool createNewFolder (const juce::File& f) { return ::_wmkdir (f.getFullPathName().toWideCharPointer()) == 0; }
#else
int getProcessId() { return static_cast<int> (::getpid()); }
bool createNewFolder (const juce::File& f) { return ::mkdir (f.getFullPathName().toRawUTF8(), 0700) == 0; }
#endif

// Tests run as parallel processes: a name that is merely free now may be
// taken by another process before it is created, so each name is random and
// the folder counts only once this process has created it itself.
juce::File createUniqueTempFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto prefix = "pelmora-test-" + juce::String (getProcessId()) + "-";
    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = temp.getChildFile (prefix + juce::String::toHexString (random.nextInt64()));
        if (createNewFolder (candidate))
            return candidate;
    }
    // A folder this process did not create may be another's, and an empty
    // path would put the test's files at the root: the test stops here.
    std::fprintf (stderr, "could not create a temporary folder in %s\n", temp.getFullPathName().toRawUTF8());
    std::abort();
}
} // namespace

TemporaryFolder::TemporaryFolder() : folder (createUniqueTempFolder()) {}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

juce::File getTestOutputFolder()
{
    const auto build = juce::SystemStats::getEnvironmentVariable ("PELMORA_BUILD_DIR", {});
    if (build.isNotEmpty() && juce::File::isAbsolutePath (build))
        return juce::File (build);
    return juce::File::getCurrentWorkingDirectory();
}
