#include "support/TestPaths.h"

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("pelmora-test-", "", false))
{
    folder.createDirectory();
}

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
