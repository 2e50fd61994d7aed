// An upload of 360 preset files, three parts each, to an emulated synth that
// answers at once (inside the send), beside the device's storePresetDump
// alone for the same 360 dumps, on the same device's worker thread.
//
// The upload's time is its job's own thread, from its first file taken to
// its completion posted: each file taken from the read-ahead (which begins
// reading as the job is built, before the job's thread starts), the three
// acknowledged stores, the posts to the window. "window_s_per_preset" adds
// the message thread's share up to the summary on screen (each slot shown in
// the device pane and the meter as it lands). "times_store_alone" compares the
// upload with storePresetDump alone, timed right after each upload.

#include "core/PresetFileReadAhead.h"
#include "support/DumpFixtures.h"
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"
#include "support/TestPaths.h"
#include "workflows/UploadWorkflow.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "PerPresetTiming.h"

namespace
{
using PerPresetTiming::Clock;
using PerPresetTiming::secondsSince;
constexpr int presetCount = 360;

void perPreset (benchmark::State& state)
{
    PerPresetTiming::perPreset (state, presetCount);
}

// A connected synth with its names loaded and every slot free, answering inline.
bool connectQuietSynth (EditorBench& bench)
{
    bench.getSynth().clearAllSlots();
    const auto namesLoaded = [&]
    {
        return bench.devicePane().allSlots.size() == presetCount && ! EditorTestAccess::loadingSlotNames (bench.getEditor());
    };
    if (! bench.waitUntil (namesLoaded, "the names", 10000))
        return false;
    bench.getSynth().setAnswersInline (true);
    return true;
}

// The 360 three-part preset files, and their dumps.
struct LibraryFiles
{
    explicit LibraryFiles (const ModelDescriptor& model)
    {
        for (int i = 1; i <= presetCount; ++i)
        {
            const auto name = "Bench " + juce::String (i);
            dumps.push_back (makePresetDump (model, name, 3, i % 19, 140, i));
            const auto file = folder.getFile().getChildFile (name + ".syx");
            writeMessages (file, dumps.back());
            presets.add ({ i, file, name, i % 19 });
        }
    }

    TemporaryFolder folder;
    std::vector<SynthProtocol::Dump> dumps;
    juce::Array<LibraryPreset> presets;
};

// Runs the job on the editor's device and waits for its thread to end;
// returns the seconds the job's body took.
double runJob (EditorBench& bench, std::function<void (juce::Thread&)> body)
{
    auto& editor = bench.getEditor();
    std::atomic<double> seconds { 0.0 };
    editor.runTransferJob ([body, &seconds] (juce::Thread& thread)
                           {
                               const auto start = Clock::now();
                               body (thread);
                               seconds = secondsSince (start);
                           });
    while (EditorTestAccess::device (editor).isJobRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return seconds.load();
}

// The device's part alone: the same dumps, already in memory, stored one
// after the other on the same worker thread. Seconds, or -1 when a store failed.
double storeDumpsAlone (EditorBench& bench, const LibraryFiles& files)
{
    auto& device = EditorTestAccess::device (bench.getEditor());
    bench.getSynth().clearRecords();
    std::atomic<int> stored { 0 };
    const auto seconds = runJob (bench, [&files, &device, &stored] (juce::Thread& thread)
                                 {
                                     for (int slot = 1; slot <= presetCount; ++slot)
                                         if (device.storePresetDump (files.dumps[static_cast<size_t> (slot - 1)], slot, thread))
                                             ++stored;
                                 });
    return stored.load() == presetCount ? seconds : -1.0;
}

void BM_Upload360 (benchmark::State& state)
{
    EditorBench bench;
    if (! connectQuietSynth (bench))
    {
        state.SkipWithError ("not connected");
        return;
    }
    auto& editor = bench.getEditor();
    auto& synth = bench.getSynth();
    const LibraryFiles files (synth.getModel());

    UploadWorkflow::Job job;
    job.editor = &editor;
    job.presets = files.presets;
    job.count = job.total = presetCount;
    job.deviceKey = synth.describe().deviceKey;
    for (int slot = 1; slot <= presetCount; ++slot)
    {
        job.slots.add (slot);
        job.namesBefore.add ({});
    }
    const juce::String summary ("Uploaded 360 presets to Tolvane: slots 1...360");

    double windowSeconds = 0.0, uploadSeconds = 0.0, storeSeconds = 0.0;
    for (auto _ : state)
    {
        synth.clearRecords();
        editor.setStatusText ({});

        // As the window builds it: the files' reading begins with the job.
        job.readAhead = UploadWorkflow::startReadAhead (job);
        const auto start = Clock::now();
        const auto jobSeconds = runJob (bench, [job] (juce::Thread& thread) { UploadWorkflow::uploadPresetsJob (job, thread); });
        while (bench.getStatusText() != summary)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        windowSeconds += secondsSince (start);
        uploadSeconds += jobSeconds;
        state.SetIterationTime (jobSeconds);

        state.PauseTiming();
        if (synth.countReceived (Sysex::Command::storePart) != 3 * presetCount
            || joinMessages (synth.getPreset (7)) != joinMessages (files.dumps[6]) || ! synth.getRefused().empty())
            state.SkipWithError ("the synth does not hold the files");
        // Timed right after each upload, so that both see the machine alike.
        const auto alone = storeDumpsAlone (bench, files);
        if (alone < 0)
            state.SkipWithError ("a store failed");
        storeSeconds += alone;
        state.ResumeTiming();
    }

    state.SetLabel ("whole upload job");
    perPreset (state);
    const auto presets = static_cast<double> (state.iterations() * presetCount);
    state.counters["window_s_per_preset"] = windowSeconds / presets;
    state.counters["store_alone_s_per_preset"] = storeSeconds / presets;
    state.counters["times_store_alone"] = storeSeconds > 0 ? uploadSeconds / storeSeconds : 0.0;
}
BENCHMARK (BM_Upload360)->UseManualTime()->Unit (benchmark::kMillisecond);

void BM_StorePresetDump360 (benchmark::State& state)
{
    EditorBench bench;
    if (! connectQuietSynth (bench))
    {
        state.SkipWithError ("not connected");
        return;
    }
    const LibraryFiles files (bench.getSynth().getModel());
    for (auto _ : state)
    {
        const auto seconds = storeDumpsAlone (bench, files);
        if (seconds < 0)
            state.SkipWithError ("a store failed");
        state.SetIterationTime (std::max (seconds, 0.0));
    }

    state.SetLabel ("storePresetDump alone");
    perPreset (state);
}
BENCHMARK (BM_StorePresetDump360)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
// The upload's file step alone: each file read whole, checked against the
// model and cut into messages, as the job's read-ahead does it.
void BM_ReadPresetFiles360 (benchmark::State& state)
{
    const auto model = getSupportedModels()[0].descriptor;
    const LibraryFiles files (model);
    for (auto _ : state)
    {
        int valid = 0;
        for (const auto& preset : files.presets)
            if (PresetFileReadAhead::read (model, preset.file).result == PresetFileReadAhead::Result::preset)
                ++valid;
        if (valid != presetCount)
            state.SkipWithError ("a file did not read back");
    }
    state.SetLabel ("read and check");
    perPreset (state);
}
BENCHMARK (BM_ReadPresetFiles360)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
