// Time from process start to the first painted frame of the window: the
// program's window with a library folder of 1,000 presets, beside a plain
// JUCE window with an empty content component, in the same binary.
//
// Without arguments it writes the library, then starts itself again for each
// run and prints the times. A child run gets the clock reading its parent
// took just before starting it, so that loading and linking the binary count.

#include "support/DumpFixtures.h"
#include "support/TestPaths.h"
#include "support/XErrorHandling.h"

#include "core/ShellFolders.h"
#include "core/SupportedModels.h"

#include <JuceHeader.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace
{
constexpr int presetCount = 1000;
constexpr int runsPerKind = 7;

juce::int64 nowMicroseconds()
{
    // The monotonic clock is the machine's, so a parent's reading means the same in its child.
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

// The user's folders under one root, as the child runs see them.
class RootShellFolders final : public ShellFolders
{
public:
    explicit RootShellFolders (const juce::File& rootFolder) : root (rootFolder) {}

    juce::File getDocumentsFolder() const override { return root.getChildFile ("Documents"); }
    juce::File getMusicFolder() const override { return root.getChildFile ("Music"); }
    juce::File getDesktopFolder() const override { return root.getChildFile ("Desktop"); }
    juce::File getUserProfileFolder() const override { return root.getChildFile ("Home"); }

private:
    juce::File root;
};

// Painted last, above everything else in the window: its first paint ends the first frame.
class FirstFrameProbe final : public juce::Component
{
public:
    FirstFrameProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override
    {
        if (paintedAt == 0)
            paintedAt = nowMicroseconds();
    }

    juce::int64 paintedAt = 0;
};

juce::int64 waitForFirstFrame (juce::Component& window, juce::int64 startedAt)
{
    FirstFrameProbe probe;
    window.addAndMakeVisible (probe);
    probe.setBounds (window.getLocalBounds().removeFromBottom (1).removeFromRight (1));
    probe.toFront (false);

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (probe.paintedAt == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    window.removeChildComponent (&probe);
    return probe.paintedAt == 0 ? -1 : probe.paintedAt - startedAt;
}

juce::int64 runPlainWindow (juce::int64 startedAt)
{
    juce::DocumentWindow window ("Plain", juce::Colours::black, juce::DocumentWindow::allButtons);
    auto* content = new juce::Component();
    content->setSize (1280, 780);
    window.setContentOwned (content, true);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
    return waitForFirstFrame (window, startedAt);
}

juce::int64 runProgramWindow (juce::int64 startedAt, const juce::File& root)
{
    RootShellFolders folders (root);
    ShellFolders::install (&folders);

    juce::PropertySet settings;
    auto window = std::make_unique<juce::StandaloneFilterWindow> ("Pelmora", juce::Colours::black, &settings, false);
    window->setVisible (true);
    const auto elapsed = waitForFirstFrame (*window, startedAt);

    window = nullptr;
    ShellFolders::install (nullptr);
    return elapsed;
}

void writeLibrary (const juce::File& root)
{
    const auto model = getSupportedModels()[0].descriptor;
    const auto folder = root.getChildFile ("Documents/Pelmora");
    folder.createDirectory();
    for (int i = 0; i < presetCount; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 4);
        writeMessages (folder.getChildFile (name + ".syx"), makePresetDump (model, name, 2, i % 19));
    }
}

juce::int64 runChild (const juce::String& kind, const juce::File& root)
{
    juce::ChildProcess child;
    juce::StringArray args { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                             "--child", kind, juce::String (nowMicroseconds()), root.getFullPathName() };
    if (! child.start (args, juce::ChildProcess::wantStdOut))
        return -1;
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    return output.trim().getLargeIntValue();
}

void report (const juce::String& kind, std::vector<juce::int64> micros)
{
    std::sort (micros.begin(), micros.end());
    const auto ms = [] (juce::int64 us) { return juce::String (static_cast<double> (us) / 1000.0, 1); };
    std::cout << kind << ": median " << ms (micros[micros.size() / 2]) << " ms, fastest " << ms (micros.front())
              << " ms, slowest " << ms (micros.back()) << " ms (" << micros.size() << " runs)" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    installTestXErrorHandlers();

    if (argc == 5 && juce::String (argv[1]) == "--child")
    {
        const auto startedAt = juce::String (argv[3]).getLargeIntValue();
        juce::ScopedJuceInitialiser_GUI juce;
        const auto elapsed = juce::String (argv[2]) == "plain" ? runPlainWindow (startedAt)
                                                                : runProgramWindow (startedAt, juce::File (argv[4]));
        std::cout << elapsed << std::endl;
        return elapsed < 0 ? 1 : 0;
    }

    TemporaryFolder root;
    writeLibrary (root.getFile());

    for (const auto* kind : { "plain", "program" })
    {
        std::vector<juce::int64> times;
        for (int i = 0; i < runsPerKind; ++i)
            times.push_back (runChild (kind, root.getFile()));
        report (juce::String (kind) == "plain" ? "plain JUCE window" : "Pelmora, 1,000 library presets", times);
    }
    return 0;
}
