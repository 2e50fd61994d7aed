/*
 * Benchmarks a library PresetPane holding 10,000 generated presets: filtering by search text,
 * painting the whole pane into an offscreen image, replacing the preset list while every row is
 * selected, and refiltering with every row selected. Each benchmark builds its own LibraryPane
 * fixture outside the timed loop, so only the pane call inside the loop is measured.
 */
#include "core/SupportedModels.h"
#include "ui/PresetPane.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int rowCount = 10000;

// Names as a library of that size might hold them: a few words each, with
// slot prefixes on every third file.
juce::Array<LibraryPreset> makeScan()
{
    static const char* const words[] = { "Warm",  "Pad",   "Glass", "Bells", "Sub",    "Bass",  "Lead",  "Strings",
                                         "Choir", "Drift", "Noise", "Pluck", "Organ",  "Brass", "Dark",  "Bright",
                                         "Soft",  "Sweep", "Keys",  "Piano", "Shimmer", "Arp",  "Swell", "Rise" };
    constexpr int wordCount = (int) (sizeof (words) / sizeof (words[0]));

    juce::Array<LibraryPreset> presets;
    presets.ensureStorageAllocated (rowCount);
    for (int i = 0; i < rowCount; ++i)
    {
        LibraryPreset preset;
        // Two words are chosen by index. For i = 25 with 24 words, this gives words[1] and
        // words[(1 + 25) % 24] = words[2], so "Pad Glass 25".
        preset.name = juce::String (words[i % wordCount]) + " " + words[(i / wordCount + i) % wordCount] + " "
                      + juce::String (i);
        // When i is a multiple of 3, the prefix is the slot number i % 360 + 1, padded to three
        // digits. For i = 3 that gives "004_"; other files get no prefix.
        const auto prefix = i % 3 == 0 ? juce::String::formatted ("%03d_", i % 360 + 1) : juce::String();
        preset.file = juce::File ("/library").getChildFile (prefix + preset.name + ".syx");
        // Categories cycle through 0 to 18.
        preset.category = i % 19;
        presets.add (preset);
    }
    return presets;
}

struct LibraryPane
{
    LibraryPane()
    {
        pane.setDeviceModel (getSupportedModels()[0].descriptor);
        pane.setSize (1280, 780);
        pane.setLibraryPresets (makeScan());
    }

    PresetPane pane { PresetPane::Kind::Library };
};

void filterBy (benchmark::State& state, const char* text)
{
    LibraryPane library;
    // Passing false sends no text-change message, so the filter runs only in the timed loop below.
    library.pane.searchField.editor.setText (text, false);
    for (auto _ : state)
        library.pane.applyFilter();
    // The number of rows left after filtering, reported so the one-letter and five-letter searches
    // can be compared.
    state.counters["shown"] = library.pane.getNumRows();
}

void BM_ApplyFilterOneLetter (benchmark::State& state)
{
    filterBy (state, "a");
}

void BM_ApplyFilterFiveLetters (benchmark::State& state)
{
    filterBy (state, "swell");
}

void BM_RepaintLibraryPane (benchmark::State& state)
{
    LibraryPane library;
    // Rows 3 to 8 are selected so that the paint also covers selected rows.
    library.pane.list.selectRangeOfRows (3, 8);
    juce::Image image (juce::Image::ARGB, 1280, 780, true);
    for (auto _ : state)
    {
        // A new Graphics is made on the same image each iteration, so each paint draws over the
        // previous one.
        juce::Graphics g (image);
        library.pane.paintEntireComponent (g, true);
    }
}

void BM_SelectAllThenRescan (benchmark::State& state)
{
    LibraryPane library;
    // The scan is built once, outside the loop, so only the selection and setLibraryPresets are
    // timed.
    const auto scan = makeScan();
    for (auto _ : state)
    {
        library.pane.list.selectRangeOfRows (0, rowCount - 1);
        library.pane.setLibraryPresets (scan);
    }
}

// The heavier rebuild: every selected row is found again by its id.
void BM_SelectAllThenRebuildKeepingSelection (benchmark::State& state)
{
    LibraryPane library;
    for (auto _ : state)
    {
        library.pane.list.selectRangeOfRows (0, rowCount - 1);
        library.pane.applyFilter();
    }
    // Reported after the loop so the result shows whether the rebuild kept all 10,000 rows
    // selected.
    state.counters["selected"] = library.pane.getSelectedRowCount();
}
} // namespace

BENCHMARK (BM_ApplyFilterOneLetter)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ApplyFilterFiveLetters)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RepaintLibraryPane)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SelectAllThenRescan)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SelectAllThenRebuildKeepingSelection)->Unit (benchmark::kMillisecond);
