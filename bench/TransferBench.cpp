// A download of all 360 slots, three parts each, from an emulated synth that
// answers at once (inside the send), into the shown library folder, beside
// writing the same 360 files with plain write calls.
//
// The time is the download job's own thread, from its first request to its
// completion posted: each fetch, the file written beside its target and
// moved into place, the posts to the window. "window_s_per_preset" adds the
// message thread's share up to the summary on screen. Into the shown folder,
// the window also reads each new file for its row in the library pane, in
// the same folder the job writes to. "plain" opens, writes and closes each
// file (and, for comparison, forces it to the disk, or writes it under a
// hidden name and renames it); "safe write" is the job's file step alone.
//
// "keep both" downloads 300 slots that all hold "Init" into a folder that
// already holds Init.syx to Init(10000).syx, answering "Keep both" once for
// the job: each preset takes the next free numbered name.

#include "core/PresetFileWriter.h"
#include "support/DumpFixtures.h"
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"
#include "support/TestPaths.h"
#include "workflows/DownloadWorkflow.h"

#include <benchmark/benchmark.h>

#include <chrono>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

#include "PerPresetTiming.h"

namespace
{
using PerPresetTiming::Clock;
using PerPresetTiming::secondsSince;
constexpr int slotCount = 360;

void perPreset (benchmark::State& state)
{
    PerPresetTiming::perPreset (state, slotCount);
}

// The 360 three-part dumps, as the synth holds them and the files end up.
std::vector<SynthProtocol::Dump> makeDumps (const ModelDescriptor& model)
{
    std::vector<SynthProtocol::Dump> dumps;
    for (int slot = 1; slot <= slotCount; ++slot)
        dumps.push_back (makePresetDump (model, "Bench " + juce::String (slot), 3, slot % 19, 140, slot));
    return dumps;
}

juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::String fileNameOf (int slot)
{
    return DownloadWorkflow::makeFileName ("Bench " + juce::String (slot), slot, true);
}

void BM_Download360 (benchmark::State& state)
{
    const bool intoShownFolder = state.range (0) != 0;
    EditorBench bench;
    auto& synth = bench.getSynth();
    const auto dumps = makeDumps (synth.getModel());
    for (int slot = 1; slot <= slotCount; ++slot)
        synth.setPreset (slot, dumps[static_cast<size_t> (slot - 1)]);
    const auto namesLoaded = [&]
    {
        return bench.devicePane().allSlots.size() == slotCount && ! EditorTestAccess::loadingSlotNames (bench.getEditor());
    };
    if (! bench.waitUntil (namesLoaded, "the names", 10000))
    {
        state.SkipWithError ("not connected");
        return;
    }
    synth.setAnswersInline (true);
    auto& editor = bench.getEditor();

    double windowSeconds = 0.0;
    for (auto _ : state)
    {
        TemporaryFolder folder;
        if (intoShownFolder)
        {
            auto& pane = bench.libraryPane();
            pane.setLibraryFolders (pane.folders, folder.getFile().getFullPathName(), pane.firstCustomFolderIndex);
            pane.setLibraryPresets ({});
        }
        synth.clearRecords();
        editor.setStatusText ({});

        DownloadWorkflow::Job job;
        job.editor = &editor;
        job.folder = folder.getFile();
        job.addSlotNumPrefix = true;
        job.deviceKey = synth.describe().deviceKey;
        job.modelId = synth.getModel().modelId;
        for (int slot = 1; slot <= slotCount; ++slot)
        {
            job.names.add ("Bench " + juce::String (slot));
            job.slots.add (slot);
        }

        std::atomic<double> jobSeconds { 0.0 };
        const auto start = Clock::now();
        editor.runTransferJob ([job, &jobSeconds] (juce::Thread& thread)
                               {
                                   const auto jobStart = Clock::now();
                                   DownloadWorkflow::downloadPresetsJob (job, thread);
                                   jobSeconds = secondsSince (jobStart);
                               });
        while (bench.getStatusText() != "Downloaded 360 presets to library")
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        windowSeconds += secondsSince (start);
        while (EditorTestAccess::device (editor).isJobRunning())
            juce::Thread::sleep (1);

        state.SetIterationTime (jobSeconds.load());

        state.PauseTiming();
        if (folder.getFile().getNumberOfChildFiles (juce::File::findFiles, "*") != slotCount
            || readAll (folder.getFile().getChildFile (fileNameOf (7))) != joinMessages (dumps[6]))
            state.SkipWithError ("the files are not the dumps");
        state.ResumeTiming();
    }

    state.SetLabel (intoShownFolder ? "into the shown folder" : "into another folder");
    perPreset (state);
    state.counters["window_s_per_preset"] = windowSeconds / static_cast<double> (state.iterations() * slotCount);
}
BENCHMARK (BM_Download360)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);

constexpr int sameNamedSlots = 300;
constexpr int sameNamedFiles = 10000;

void BM_DownloadKeepBothBesideSameNamed (benchmark::State& state)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    const auto dump = makePresetDump (synth.getModel(), "Init", 3, 0, 140, 1);
    for (int slot = 1; slot <= sameNamedSlots; ++slot)
        synth.setPreset (slot, dump);
    if (! bench.waitUntil ([&] { return ! EditorTestAccess::loadingSlotNames (bench.getEditor()) && bench.devicePane().allSlots.size() > 0; },
                           "the names", 10000))
    {
        state.SkipWithError ("not connected");
        return;
    }
    synth.setAnswersInline (true);
    auto& editor = bench.getEditor();

    TemporaryFolder folder;
    const auto nameOf = [] (int n) { return n == 1 ? juce::String ("Init.syx") : "Init(" + juce::String (n) + ").syx"; };
    const auto bytes = joinMessages (dump);
    for (int n = 1; n <= sameNamedFiles; ++n)
        folder.getChildFile (nameOf (n)).replaceWithData (bytes.getData(), bytes.getSize());

    const auto summary = "Downloaded " + juce::String (sameNamedSlots) + " presets to library";
    for (auto _ : state)
    {
        editor.setStatusText ({});
        DownloadWorkflow::Job job;
        job.editor = &editor;
        job.folder = folder.getFile();
        job.deviceKey = synth.describe().deviceKey;
        job.modelId = synth.getModel().modelId;
        for (int slot = 1; slot <= sameNamedSlots; ++slot)
        {
            job.names.add ("Init");
            job.slots.add (slot);
        }

        std::atomic<double> jobSeconds { 0.0 };
        std::atomic<double> promptSeconds { 0.0 };
        editor.runTransferJob ([job, &jobSeconds] (juce::Thread& thread)
                               {
                                   const auto jobStart = Clock::now();
                                   DownloadWorkflow::downloadPresetsJob (job, thread);
                                   jobSeconds = secondsSince (jobStart);
                               });
        // The one question, answered "Keep both" for the rest of the job as
        // the user would; the time it stays open is not the job's.
        const auto asked = Clock::now();
        while (bench.findPrompt() == nullptr && bench.getStatusText() != summary)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (auto* prompt = bench.findPrompt())
        {
            for (auto* child : prompt->getChildren())
                if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                    toggle->setToggleState (true, juce::sendNotification);
            promptSeconds = secondsSince (asked);
            bench.pressPromptButton ("Keep both");
        }
        while (bench.getStatusText() != summary)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        while (EditorTestAccess::device (editor).isJobRunning())
            juce::Thread::sleep (1);

        state.SetIterationTime (juce::jmax (0.0, jobSeconds.load() - promptSeconds.load()));

        state.PauseTiming();
        const auto last = folder.getChildFile (nameOf (sameNamedFiles + sameNamedSlots));
        if (readAll (last) != bytes || folder.getChildFile (nameOf (sameNamedFiles + sameNamedSlots + 1)).exists())
            state.SkipWithError ("the presets are not under the next free names");
        for (int n = sameNamedFiles + 1; n <= sameNamedFiles + sameNamedSlots; ++n)
            folder.getChildFile (nameOf (n)).deleteFile();
        state.ResumeTiming();
    }

    state.SetLabel ("keep both beside 10,000 of one name");
    PerPresetTiming::perPreset (state, sameNamedSlots);
}
BENCHMARK (BM_DownloadKeepBothBesideSameNamed)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

// Arg 0: open, write, close; 1: and fsync; 2: the least a write beside the
// target costs: the same into a hidden name, then one rename.
void BM_PlainWrite360 (benchmark::State& state)
{
    const bool sync = state.range (0) == 1;
    const bool beside = state.range (0) == 2;
    const auto dumps = makeDumps (getSupportedModels()[0].descriptor);
    std::vector<juce::MemoryBlock> bytes;
    for (const auto& d : dumps)
        bytes.push_back (joinMessages (d));

    std::unique_ptr<TemporaryFolder> folder;
    for (auto _ : state)
    {
        // A fresh folder, the last one deleted, outside the timing.
        state.PauseTiming();
        folder = std::make_unique<TemporaryFolder>();
        std::vector<std::string> paths;
        for (int slot = 1; slot <= slotCount; ++slot)
            paths.push_back (folder->getChildFile (fileNameOf (slot)).getFullPathName().toStdString());
        state.ResumeTiming();

        for (size_t i = 0; i < paths.size(); ++i)
        {
           #if JUCE_WINDOWS
            auto* f = std::fopen (paths[i].c_str(), "wb");
            std::fwrite (bytes[i].getData(), 1, bytes[i].getSize(), f);
            std::fclose (f);
           #else
            const auto hidden = beside ? paths[i] + ".tmp" : paths[i];
            const auto fd = ::open (hidden.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::write (fd, bytes[i].getData(), bytes[i].getSize()) != static_cast<ssize_t> (bytes[i].getSize()))
                state.SkipWithError ("short write");
            if (sync)
                ::fsync (fd);
            ::close (fd);
            if (beside)
                ::rename (hidden.c_str(), paths[i].c_str());
           #endif
        }
    }

    state.SetLabel (sync ? "write + fsync" : beside ? "write beside + rename" : "write");
    perPreset (state);
}
BENCHMARK (BM_PlainWrite360)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();

// The download's file step alone: each file written beside its target and
// moved into place, as new files are (no forced sync).
void BM_SafeWrite360 (benchmark::State& state)
{
    const auto dumps = makeDumps (getSupportedModels()[0].descriptor);
    std::unique_ptr<TemporaryFolder> folder;
    for (auto _ : state)
    {
        state.PauseTiming();
        folder = std::make_unique<TemporaryFolder>();
        std::vector<juce::File> targets;
        for (int slot = 1; slot <= slotCount; ++slot)
            targets.push_back (folder->getChildFile (fileNameOf (slot)));
        state.ResumeTiming();

        for (int slot = 1; slot <= slotCount; ++slot)
        {
            PresetFileWriter writer (targets[static_cast<size_t> (slot - 1)]);
            if (! writer.commit (dumps[static_cast<size_t> (slot - 1)], PresetFileWriter::Sync::whenReplacing))
                state.SkipWithError ("write failed");
        }
    }
    state.SetLabel ("beside, then moved");
    perPreset (state);
}
BENCHMARK (BM_SafeWrite360)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
