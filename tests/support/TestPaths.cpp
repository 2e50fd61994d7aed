#include "support/TestPaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Tests run as parallel processes: a name that is merely free now may be
// taken by another process before it is created, so each name is random and
// the folder counts only once this process has created it itself.
juce::File createUniqueTempFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto prefix = "pelmora-test-" + juce::String (static_cast<int> (::getpid())) + "-";
    auto& random = juce::Random::getSystemRandom();
    juce::File candidate;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        candidate = temp.getChildFile (prefix + juce::String::toHexString (random.nextInt64()));
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
            break;
    }
    return candidate;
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
