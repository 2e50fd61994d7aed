/*
 * Measures the library's file handling outside the window: scanning a folder of 10,000 generated
 * preset files, set against a plain read of the same bytes; scanning a folder that holds one large
 * junk file; and parsing a 1,000-preset bank held in memory. Each fixture is a function-local
 * static, built on first use before any timed loop, and it deletes its temporary folder when
 * destroyed at exit. On Linux the junk benchmark also reports the peak resident memory of its
 * scans.
 */
#include "core/BankFile.h"
#include "core/PresetFile.h"
#include "core/SupportedModels.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
// The scan benchmark fails unless exactly this many presets come back, so the generated names must
// stay distinct.
constexpr int libraryFileCount = 10000;
constexpr int bankPresetCount = 1000;

const ModelDescriptor& model()
{
    static const auto m = getSupportedModels()[0].descriptor;
    return m;
}

// A dump of two parts of about 250 bytes each, named and categorised.
Sysex::Dump makeDump (const juce::String& name, int category)
{
    Sysex::Dump parts;
    for (int n = 1; n <= 2; ++n)
    {
        // Eight header bytes with the part number last, then 240 data bytes, a zero and the end
        // byte: 250 bytes per part.
        Sysex::Message m { Sysex::start, model().manufacturerId, model().modelId, 0x00, Sysex::Command::dumpPart, 0x00, 2,
                           static_cast<juce::uint8> (n) };
        for (int i = 0; i < 240; ++i)
            m.push_back (static_cast<juce::uint8> ((i * 13 + n) & 0x7F));
        m.push_back (0);
        m.push_back (Sysex::end);
        parts.push_back (std::move (m));
    }
    // Category and name go in before the checksums are fixed, so each checksum covers them.
    parts[0][9] = static_cast<juce::uint8> (category);
    writeDumpName (model(), parts[0], name);
    for (auto& p : parts)
        fixChecksum (p);
    return parts;
}

juce::MemoryBlock join (const Sysex::Dump& parts)
{
    juce::MemoryBlock block;
    for (const auto& p : parts)
        block.append (p.data(), p.size());
    return block;
}

// Generated once per run under the system's temp folder and removed at exit.
// Every third file carries a slot prefix, as downloads with "slot #" on do.
struct GeneratedLibrary
{
    GeneratedLibrary()
    {
        folder.createDirectory();
        for (int i = 0; i < libraryFileCount; ++i)
        {
            // 7919 shares no factor with 10,000, so i * 7919 % 10000 visits every number once: i =
            // 1 gives Preset 7919, and i = 2 gives Preset 5838.
            const auto name = "Preset " + juce::String (i * 7919 % libraryFileCount);
            // For example, i = 3 gives slot 4 and the file 004_Preset 3757.syx.
            const auto fileName = (i % 3 == 0 ? juce::String::formatted ("%03d_", i % 360 + 1) : juce::String()) + name + ".syx";
            const auto bytes = join (makeDump (name, i % 19));
            folder.getChildFile (fileName).replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    ~GeneratedLibrary() { folder.deleteRecursively(); }

    // Initialised before the constructor body runs, and the body creates it; the name is one that
    // no existing entry uses.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("pelmora-bench-library-", "", false);
};

const juce::File& libraryFolder()
{
    static const GeneratedLibrary library;
    return library.folder;
}

// The floor for any scan: list the folder and read every file's bytes.
void BM_PlainReadOfLibraryFiles (benchmark::State& state)
{
    // Taken before the loop, so building the library on the first call is never timed.
    const auto& folder = libraryFolder();
    for (auto _ : state)
    {
        size_t total = 0;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.syx"))
        {
            juce::MemoryBlock bytes;
            if (file.loadFileAsData (bytes))
                total += bytes.getSize();
        }
        benchmark::DoNotOptimize (total);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * libraryFileCount);
}
BENCHMARK (BM_PlainReadOfLibraryFiles)->Unit (benchmark::kMillisecond);

void BM_ScanLibraryFolder (benchmark::State& state)
{
    const auto& folder = libraryFolder();
    for (auto _ : state)
    {
        auto presets = scanLibraryFolder (model(), folder);
        if (presets.size() != libraryFileCount)
            state.SkipWithError ("the scan lost files");
        benchmark::DoNotOptimize (presets);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * libraryFileCount);
}
BENCHMARK (BM_ScanLibraryFolder)->Unit (benchmark::kMillisecond);

// A folder holding one 128 MB ".syx" file of F0 F7 pairs and nothing else:
// junk that must cost the scan no more than about its own size in memory.
// One ".syx" file of SysEx-looking junk: 60 MB is within the bound of what
// is read at all, 128 MB beyond it; neither can be a preset.
struct JunkFolder
{
    explicit JunkFolder (size_t size) : junkSize (size)
    {
        folder.createDirectory();
        juce::MemoryBlock junk (junkSize);
        auto* bytes = static_cast<juce::uint8*> (junk.getData());
        // Every size is a whole number of MB and so even, so i + 1 stays inside the block.
        for (size_t i = 0; i < junkSize; i += 2)
        {
            bytes[i] = Sysex::start;
            bytes[i + 1] = Sysex::end;
        }
        folder.getChildFile ("junk.syx").replaceWithData (junk.getData(), junk.getSize());
    }

    ~JunkFolder() { folder.deleteRecursively(); }

    const size_t junkSize;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("pelmora-bench-junk-", "", false);
};

#if JUCE_LINUX
// The process's peak resident memory since the last reset, in bytes.
void resetPeakResident()
{
    // Writing 5 to this Linux file resets VmHWM, the peak that peakResidentBytes reads.
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}

double peakResidentBytes()
{
    // VmHWM is given in kB, hence the factor 1024; the result is 0 when the line is missing.
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024.0;
    return 0.0;
}
#endif

void BM_ScanFolderWithLargeJunkFile (benchmark::State& state)
{
    // The benchmark function can run more than once per argument; the map keeps one folder per
    // size, so each junk file is written only once.
    static std::map<int64_t, std::unique_ptr<JunkFolder>> folders;
    auto& made = folders[state.range (0)];
    if (made == nullptr)
        made = std::make_unique<JunkFolder> (static_cast<size_t> (state.range (0)) << 20);
    const auto& junk = *made;
   #if JUCE_LINUX
    // Reset after the folder is made, so the peak leaves out the block that wrote the file.
    resetPeakResident();
   #endif
    for (auto _ : state)
    {
        auto presets = scanLibraryFolder (model(), junk.folder);
        if (! presets.isEmpty())
            state.SkipWithError ("junk was listed");
        benchmark::DoNotOptimize (presets);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (junk.junkSize));
   #if JUCE_LINUX
    state.counters["peakResidentMB"] = peakResidentBytes() / (1 << 20);
   #endif
}
BENCHMARK (BM_ScanFolderWithLargeJunkFile)->Arg (60)->Arg (128)->Unit (benchmark::kMillisecond);

void BM_ParseBankFile (benchmark::State& state)
{
    juce::MemoryBlock bank;
    for (int i = 0; i < bankPresetCount; ++i)
    {
        // Every other preset is preceded by a slot marker for slot 1 to 360; the markers must not
        // count as entries.
        if (i % 2 == 0)
        {
            const auto marker = makeSlotMarker (model(), i % 360 + 1);
            bank.append (marker.data(), marker.size());
        }
        for (const auto& part : makeDump ("Bank " + juce::String (i), i % 19))
            bank.append (part.data(), part.size());
    }

    for (auto _ : state)
    {
        auto contents = parseBankFile (model(), bank);
        if (contents.entries.size() != static_cast<size_t> (bankPresetCount))
            state.SkipWithError ("the parse lost presets");
        benchmark::DoNotOptimize (contents);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bank.getSize()));
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * bankPresetCount);
}
BENCHMARK (BM_ParseBankFile)->Unit (benchmark::kMillisecond);
} // namespace
