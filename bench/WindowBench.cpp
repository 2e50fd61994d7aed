// The window's cost per resize: the layout of every child and one full paint
// through the window's peer, with 10,000 rows in the library pane. A frame
// of a live resize must fit in 16 ms.

#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
juce::Array<LibraryPreset> makeRows (int count)
{
    juce::Array<LibraryPreset> rows;
    for (int i = 0; i < count; ++i)
        rows.add ({ 0, juce::File ("/library/" + juce::String (i) + ".syx"), "Preset " + juce::String (i), i % 19 });
    return rows;
}

void BM_ResizeWindowWithLibraryRows (benchmark::State& state)
{
    EditorBench bench;
    bench.libraryPane().setLibraryPresets (makeRows (static_cast<int> (state.range (0))));
    auto& window = bench.getWindow();
    auto* peer = window.getPeer();
    const auto base = window.getBounds();
    bench.pump (50);

    int step = 0;
    for (auto _ : state)
    {
        // Alternates like a drag of the resize corner, every frame another size.
        const auto delta = (++step % 2) * 17;
        window.setSize (base.getWidth() + delta, base.getHeight() + delta);
        peer->performAnyPendingRepaintsNow();
    }
    state.counters["rows"] = static_cast<double> (state.range (0));
}
} // namespace

BENCHMARK (BM_ResizeWindowWithLibraryRows)->Arg (0)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
