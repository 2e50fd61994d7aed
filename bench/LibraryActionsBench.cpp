// The library actions on real files in temporary folders, through the
// program's own window:
//   - importing a bank of 1,000 presets into an empty folder (reading,
//     splitting, writing each preset safely, rescanning, the pane updated),
//     beside writing the same 1,000 files with plain calls; goal at most 2x;
//   - the same for banks of 1,000 and 3,000 presets that all have one name,
//     so that each after the first takes a sibling name; goal at most 1.5x
//     the time per preset of the bank of distinct names;
//   - renaming one preset in a folder of 10,000 and rescanning it, with the
//     pane updated and painted; goal under 150 ms;
//   - the largest file the import still reads: 64 MB of junk messages.

#include "support/DumpFixtures.h"
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"

#include "core/BankFile.h"
#include "core/SupportedModels.h"
#include "workflows/ImportWorkflow.h"
#include "workflows/LibraryFileActions.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int bankPresetCount = 1000;
constexpr int libraryFileCount = 10000;

const ModelDescriptor& model()
{
    static const auto m = getSupportedModels()[0].descriptor;
    return m;
}

// Two parts of about 250 bytes, as a typical preset.
Sysex::Dump makeDump (const juce::String& name, int seed)
{
    return makePresetDump (model(), name, 2, 1, 240, seed);
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, "", false);
    folder.createDirectory();
    return folder;
}

// The bank's presets, each with the file name the import gives it.
struct Bank
{
    Bank()
    {
        juce::MemoryBlock bytes;
        for (int i = 0; i < bankPresetCount; ++i)
        {
            const auto slot = i % 360 + 1;
            const auto marker = makeSlotMarker (model(), slot);
            bytes.append (marker.data(), marker.size());

            auto dump = makeDump ("Bank Preset " + juce::String (i), i);
            juce::MemoryBlock preset;
            for (const auto& p : dump)
                preset.append (p.data(), p.size());
            bytes.append (preset.getData(), preset.getSize());
            presets.push_back ({ juce::String::formatted ("%03d_", slot) + "Bank Preset " + juce::String (i) + ".syx", preset });
        }
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    ~Bank() { folder.deleteRecursively(); }

    juce::File folder = makeTempFolder ("pelmora-bench-bank-");
    juce::File file = folder.getChildFile ("Bank.syx");
    std::vector<std::pair<juce::String, juce::MemoryBlock>> presets;
};

const Bank& bank()
{
    static const Bank b;
    return b;
}

void BM_WriteBankPresetsPlainly (benchmark::State& state)
{
    const auto& b = bank();
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto folder = makeTempFolder ("pelmora-bench-plain-");
        state.ResumeTiming();

        for (const auto& [name, bytes] : b.presets)
        {
            juce::FileOutputStream out (folder.getChildFile (name));
            out.write (bytes.getData(), bytes.getSize());
        }

        state.PauseTiming();
        folder.deleteRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * bankPresetCount);
}
BENCHMARK (BM_WriteBankPresetsPlainly)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_ImportBankIntoEmptyFolder (benchmark::State& state)
{
    const auto& b = bank();
    EditorBench editorBench;
    auto& editor = editorBench.getEditor();

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto folder = makeTempFolder ("pelmora-bench-import-");
        state.ResumeTiming();

        ImportWorkflow (editor).importPresetFiles ({ b.file }, folder.getFullPathName());

        state.PauseTiming();
        if (editorBench.libraryPane().allLibrary.size() != bankPresetCount)
            state.SkipWithError ("the import lost presets");
        folder.deleteRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * bankPresetCount);
}
BENCHMARK (BM_ImportBankIntoEmptyFolder)->Unit (benchmark::kMillisecond)->UseRealTime();

// Presets that differ but all bear one name, as a factory bank of
// initialised presets does; no slot markers, so every file is "Init".
struct OneNameBank
{
    explicit OneNameBank (int count)
    {
        juce::MemoryBlock bytes;
        for (int i = 0; i < count; ++i)
        {
            // The fixture's seeds repeat after 128; the second part's first
            // data bytes make each preset differ.
            auto dump = makeDump ("Init", i);
            auto& last = dump.back();
            last[8] = static_cast<juce::uint8> (i & 0x7F);
            last[9] = static_cast<juce::uint8> ((i >> 7) & 0x7F);
            SynthProtocol::setChecksum (last);
            for (const auto& p : dump)
                bytes.append (p.data(), p.size());
        }
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    ~OneNameBank() { folder.deleteRecursively(); }

    juce::File folder = makeTempFolder ("pelmora-bench-init-");
    juce::File file = folder.getChildFile ("Init Bank.syx");
};

void BM_ImportBankOfOneName (benchmark::State& state)
{
    const auto count = static_cast<int> (state.range (0));
    const OneNameBank b (count);
    EditorBench editorBench;
    auto& editor = editorBench.getEditor();

    int listed = count;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto folder = makeTempFolder ("pelmora-bench-import-init-");
        state.ResumeTiming();

        ImportWorkflow (editor).importPresetFiles ({ b.file }, folder.getFullPathName());

        state.PauseTiming();
        listed = juce::jmin (listed, editorBench.libraryPane().allLibrary.size());
        folder.deleteRecursively();
        state.ResumeTiming();
    }
    if (listed != count)
        state.SkipWithError (("the import listed only " + juce::String (listed) + " presets").toRawUTF8());
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * count);
}
BENCHMARK (BM_ImportBankOfOneName)->Arg (bankPresetCount)->Arg (3000)->Unit (benchmark::kMillisecond)->UseRealTime();

struct LargeLibrary
{
    LargeLibrary()
    {
        for (int i = 0; i < libraryFileCount; ++i)
        {
            const auto name = "Preset " + juce::String (i * 7919 % libraryFileCount);
            const auto fileName = (i % 3 == 0 ? juce::String::formatted ("%03d_", i % 360 + 1) : juce::String()) + name + ".syx";
            writePresetFile (folder.getChildFile (fileName), makeDump (name, i));
        }
    }

    ~LargeLibrary() { folder.deleteRecursively(); }

    juce::File folder = makeTempFolder ("pelmora-bench-rename-");
};

void BM_RenameAndRescanLargeFolder (benchmark::State& state)
{
    static const LargeLibrary library;
    EditorBench editorBench;
    auto& editor = editorBench.getEditor();
    const auto path = library.folder.getFullPathName();
    editor.addLibraryFolder (path);
    editor.setLibraryFolder (path);
    auto* peer = editorBench.getWindow().getPeer();

    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto id = editorBench.libraryPane().allLibrary.getLast().id;
        state.ResumeTiming();

        // Back and forth between two names, so every round renames.
        LibraryFileActions (editor).doLibraryRename (id, "Renamed " + juce::String (++step % 2));
        editor.setLibraryFolder (path);
        peer->performAnyPendingRepaintsNow();
    }

    if (editorBench.libraryPane().allLibrary.size() != libraryFileCount)
        state.SkipWithError ("the rescan lost presets");
    state.counters["rows"] = static_cast<double> (editorBench.libraryPane().allLibrary.size());
}
BENCHMARK (BM_RenameAndRescanLargeFolder)->Unit (benchmark::kMillisecond)->UseRealTime();

// The worst a file just inside the limit can do: nothing but two-byte messages.
void BM_ImportLargestAcceptedJunkFile (benchmark::State& state)
{
    const auto folder = makeTempFolder ("pelmora-bench-junk-");
    const auto junk = folder.getChildFile ("junk.syx");
    {
        juce::MemoryBlock bytes (static_cast<size_t> (ImportWorkflow::maxImportFileSize));
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize(); i += 2)
        {
            data[i] = Sysex::start;
            data[i + 1] = Sysex::end;
        }
        junk.replaceWithData (bytes.getData(), bytes.getSize());
    }

    EditorBench editorBench;
    auto& editor = editorBench.getEditor();
    const auto target = makeTempFolder ("pelmora-bench-junk-target-");
    for (auto _ : state)
        ImportWorkflow (editor).importPresetFiles ({ junk }, target.getFullPathName());

    if (! editorBench.getStatusText().contains ("1 incompatible"))
        state.SkipWithError ("junk was not reported as incompatible");
    folder.deleteRecursively();
    target.deleteRecursively();
}
BENCHMARK (BM_ImportLargestAcceptedJunkFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
} // namespace
