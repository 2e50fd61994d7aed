// The connection timer's own cost, in the real window with the timer
// stopped and its ticks driven by hand, against an emulated synthesizer that
// answers inside each send: what is measured is the program's work, not the
// 250 ms between ticks nor a thread hand-over.
//   - NewDeviceToNamesShown: from the tick that sees a newly plugged device
//     to its 360 names in the device pane, painted (into an image, so that
//     the display server's pace is not measured).
//   - IdleTick: a tick with nothing to do (connected, names loaded, ports
//     closed). It runs four times a second for as long as the program does.

#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
struct TickRig
{
    TickRig()
    {
        bench.getSynth().setAnswersInline (true);
        bench.getEditor().stopTimer();
    }

    void tick() { bench.getEditor().timerCallback(); }

    // Ticks until the names are in: how many it took, 0 when they never came.
    int tickUntilNamesShown()
    {
        for (int i = 1; i <= 5; ++i)
        {
            tick();
            if (bench.devicePane().allSlots.size() == 360)
                return i;
        }
        return 0;
    }

    EditorBench bench;
};

void BM_NewDeviceToNamesShown (benchmark::State& state)
{
    TickRig rig;
    auto& synth = rig.bench.getSynth();
    auto& pane = rig.bench.devicePane();
    juce::Image canvas (juce::Image::ARGB, pane.getWidth(), pane.getHeight(), true);
    int64_t ticks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.bench.ports.unplug (synth);
        rig.tick();
        synth.clearRecords();
        rig.bench.ports.plugIn (synth);
        state.ResumeTiming();

        const auto taken = rig.tickUntilNamesShown();
        if (taken == 0)
            state.SkipWithError ("the names never arrived");
        ticks += taken;

        juce::Graphics g (canvas);
        pane.paintEntireComponent (g, true);
    }
    state.counters["ticks"] = benchmark::Counter (static_cast<double> (ticks), benchmark::Counter::kAvgIterations);
    state.counters["rowsShown"] = static_cast<double> (pane.list.getNumRowsOnScreen());
}
BENCHMARK (BM_NewDeviceToNamesShown)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_IdleTick (benchmark::State& state)
{
    TickRig rig;
    if (rig.tickUntilNamesShown() == 0)
        state.SkipWithError ("the device never connected");
    rig.tick(); // the idle close
    if (rig.bench.ports.getOpenOutputCount() != 0)
        state.SkipWithError ("the ports stayed open");

    for (auto _ : state)
        rig.tick();
}
BENCHMARK (BM_IdleTick)->Unit (benchmark::kMicrosecond)->UseRealTime();
} // namespace
