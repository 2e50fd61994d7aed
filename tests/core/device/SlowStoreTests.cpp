#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

// A device slower than the program's wait, but within what the window allows
// a device to answer in, is sent each part again and must still take every
// store whole, however many parts the preset has.

namespace
{
using Fault = EmulatedSynth::Fault;

// The window calls a device not responding after 5 s without an answer.
constexpr int windowToleranceMs = 5000;

// One store on a synth of its own, so that every case runs at once.
struct SlowStore
{
    SlowStore (const ModelDescriptor& model, VirtualMidiPorts& ports, int unit, int partCount, int answerMs)
        : parts (partCount), ms (answerMs), synth (model, unit),
          dump (makePresetDump (model, "Slow " + juce::String (partCount), partCount, 3, 40, unit))
    {
        synth.clearAllSlots();
        ports.plugIn (synth);
        device = std::make_unique<TolvaneDevice> (synth.describe());
        synth.injectFault (Sysex::Command::storePart, Fault::delay (answerMs));
    }

    // Stores the dump, then fetches it back: the next request must not take
    // an answer still owed to the store's last part sent again.
    void start()
    {
        auto promise = std::make_shared<std::promise<std::pair<bool, MidiDevice::Dump>>>();
        result = promise->get_future();
        device->startJob ([this, promise] (juce::Thread& t)
                          {
                              const auto stored = device->storePresetDump (dump, 12, t);
                              promise->set_value ({ stored, device->requestPresetDump (12, t) });
                          });
    }

    const int parts;
    const int ms;
    EmulatedSynth synth;
    const MidiDevice::Dump dump;
    std::unique_ptr<TolvaneDevice> device;
    std::future<std::pair<bool, MidiDevice::Dump>> result;
};
} // namespace

TEST (SlowStore, EveryPartOfAStoreIsTakenWhenTheDeviceAnswersWithinTheWindowsTolerance)
{
    const auto model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };

    // Below the program's 3 s wait, and beyond it up to the window's tolerance.
    const int answerTimes[] = { 1000, 3300, 4000, windowToleranceMs - 500 };
    std::vector<std::unique_ptr<SlowStore>> stores;
    for (const auto ms : answerTimes)
        for (int parts = 1; parts <= 5; ++parts)
            stores.push_back (std::make_unique<SlowStore> (model, ports, static_cast<int> (stores.size()) + 1, parts, ms));
    for (auto& s : stores)
    {
        ASSERT_TRUE (s->device->connectPorts());
        s->start();
    }

    for (auto& s : stores)
    {
        SCOPED_TRACE (juce::String (s->parts) + " parts, each answered in " + juce::String (s->ms) + " ms");
        ASSERT_EQ (s->result.wait_for (std::chrono::milliseconds (patientWaitMs + 20 * windowToleranceMs)), std::future_status::ready);
        const auto [stored, fetched] = s->result.get();
        EXPECT_TRUE (stored);
        ASSERT_TRUE (s->synth.waitUntilIdle());
        EXPECT_TRUE (fetched == s->synth.getPreset (12)) << "the fetch took another answer";
        EXPECT_TRUE (s->synth.getPreset (12) == s->dump) << "the synth does not hold the preset";

        // Nothing between the parts (a device may drop a store half received),
        // and the parts in order.
        int lastPart = 0;
        bool storing = true;
        for (const auto& r : s->synth.getReceived())
        {
            EXPECT_TRUE (r.isWellFormed());
            EXPECT_FALSE (r.isRefused()) << r.refusal;
            if (r.getCommand() != Sysex::Command::storePart)
            {
                storing = false;
                continue;
            }
            EXPECT_TRUE (storing) << "a store part came after another request";
            EXPECT_GE (r.bytes[9], lastPart) << "a part was sent again after a later one";
            lastPart = r.bytes[9];
        }
        EXPECT_EQ (lastPart, s->parts);
    }
}
