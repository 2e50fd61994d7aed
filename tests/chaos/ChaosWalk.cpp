/*
 * Runs one seeded walk and reports whether every step kept every invariant. The world is written
 * and the synths filled while the program is stopped, then the program starts on them; all the
 * walk's parts share one context of bench, world, model, user and settler. The start must settle
 * before any step, and the model then reads the whole world. Each step prepares its licence
 * through the synth kinds, the readiness, the silent spell, the faults and the odd entries, acts,
 * settles while faults may strike, and is then judged with the watchdog paused. The first step
 * that breaks anything ends the walk.
 */
#include "ChaosWalk.h"

#include "ChaosActions.h"
#include "ChaosChangeJudge.h"
#include "ChaosCrashReport.h"
#include "ChaosFaults.h"
#include "ChaosOddEntries.h"
#include "ChaosReadiness.h"
#include "ChaosSilentSpell.h"
#include "ChaosSynthKinds.h"
#include "ChaosViewChecks.h"
#include "StallWatchdog.h"
#include "support/FailingWrites.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

ChaosWalk::ChaosWalk (juce::uint64 s, const ChaosConfig& c) : seed (s), config (c) {}

void ChaosWalk::print (const juce::String& line) const
{
    // Flushed at once, so each line is out before a hang or a crash ends the process.
    std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
}

bool ChaosWalk::run()
{
    ChaosCrashReport report (seed);
    EditorBench bench { EditorBench::ConnectionTimer::held };
    // The program is stopped while the world sets up, then started on the world's folders and
    // synths.
    bench.quit();
    ChaosWorld world (bench, seed);
    world.setUp();
    bench.start();

    ChaosUser user (bench);
    ChaosSettler settler (world, user);
    ChaosModel model;
    ChaosContext ctx { bench, world, model, user, settler };
    ChaosActions actions (ctx);
    ChaosFaults faults (ctx);
    ChaosChangeJudge judge (ctx);
    ChaosViewChecks views (ctx);
    ChaosReadiness ready (ctx);
    ChaosSynthKinds synthKinds (ctx);
    ChaosSilentSpell silentSpell (ctx, faults.lostMessages());

    // A hang is reported in whole seconds: a limit of 60000 ms reads "60 s", and 1500 ms reads "1
    // s".
    StallWatchdog watchdog (config.hangLimitMs, [why = "the message thread has not run for " + std::to_string (config.hangLimitMs / 1000) + " s"]
                            { ChaosCrashReport::hang (why.c_str()); });
    // However the walk ends, the program must then close in time.
    const juce::ScopeGuard closing { [&report] { report.closing (30000); } };

    // The program starts, connects and settles before the first step.
    {
        ChaosStep start;
        // The index -1 marks the start, which comes before any step of the walk.
        start.index = -1;
        ChaosLicence licence;
        watchdog.setKind ("start");
        if (! settler.settle (start, licence, {}))
        {
            print ("FAILED before the first step (seed " + juce::String (seed) + "): " + settler.whatIsBusy());
            return false;
        }
        const StallWatchdog::Pause pause (watchdog);
        // The model reads the world only once the start has settled, with the watchdog paused.
        model.takeAll (world);
        for (int i = 0; i < ChaosWorld::synthCount; ++i)
            world.synth (i).clearRecords();
    }

    const auto steps = ChaosStep::makeWalk (seed, config.steps, config.only);
    for (const auto& step : steps)
    {
        report.at (step.index, ChaosStep::nameOf (step.kind), ChaosStep::nameOf (step.during));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const juce::String kindName (ChaosStep::nameOf (step.kind));
        ChaosLicence licence;
        // The sentinel is put in the status line before the step acts, so any other text
        // afterwards is the step's own.
        const auto sentinel = "(chaos step " + juce::String (step.index) + ")";
        watchdog.setKind (kindName);
        // Discards any stall recorded so far, so the stall read after the step is measured over
        // that step alone.
        watchdog.takeLongestRecentStall();
        // Before anything is clicked: the step's first click may commit a
        // rename left open, the clicks that make it ready included.
        actions.grantOpenRenames (licence);
        synthKinds.prepare (step, licence);
        ready.prepare (step, licence);
        silentSpell.prepare (step, licence);
        {
            const StallWatchdog::Pause pause (watchdog);
            // A synth of -1 in the licence means no connection when the step began.
            licence.synth = ctx.connectionState() != 0 ? world.currentSynth() : -1;
        }
        bench.getEditor().setStatusText (sentinel);

        std::unique_ptr<FailingWrites> diskFull;
       #if ! JUCE_WINDOWS
        // The writes fail only while the step runs; the reset after settling ends it.
        if (step.during == ChaosStep::During::diskFull)
            diskFull = std::make_unique<FailingWrites> (juce::File(), 64);
       #endif

        faults.prepare (step, licence);
        ChaosOddEntries (ctx).prepare (step, licence);
        // A world fault takes the step's place; otherwise the user acts.
        if (step.isWorldFault())
            faults.perform (step, licence);
        else
            actions.perform (step, licence);
        // Granted again after acting, for renames the action itself left open.
        actions.grantOpenRenames (licence);

        // The settler calls back at its moments, so a fault can strike while the program is busy.
        const auto settled = settler.settle (step, licence, [&] (ChaosSettler::Moment moment)
                                             { return faults.during (step, moment, licence); });
        diskFull.reset();
        faults.endOfStep();
        silentSpell.endOfStep (licence);

        juce::StringArray broken;
        ChaosTally tally;
        {
            const StallWatchdog::Pause pause (watchdog);
            if (! settled)
                broken.add ("the program did not become idle within the step's time: " + settler.whatIsBusy());
            // The world changed files itself when the step is a library file fault or has a file
            // fault during it; the library check then keeps stale names stale.
            tally.worldChangedFiles = step.kind == ChaosStep::Kind::libraryFileFault || step.during == ChaosStep::During::fileFault;
            broken.addArray (judge.judge (step, licence, tally));
            // The window and the lost messages are judged only after settling, as a busy window
            // may still be mid-change.
            if (settled)
                broken.addArray (views.check (step, licence, tally, sentinel));
            if (settled)
                broken.addArray (faults.lostMessages().judge (step, licence, bench.getStatusText()));
            if (::testing::Test::HasFailure())
                broken.add ("the bench reported a failure (see above)");
        }
        const auto stall = watchdog.takeLongestRecentStall();
        if (stall > config.stallLimitMs)
            broken.add ("the message thread stalled: " + juce::String (stall) + " ms");
        // The failing step is counted too.
        ++stepsRun;

        if (! config.quiet || ! broken.isEmpty())
        {
            juce::String line = step.describe();
            if (! licence.events.isEmpty())
                line << ": " << licence.events.joinIntoString ("; ");
            const auto status = bench.isRunning() ? bench.getStatusText() : juce::String();
            if (status != sentinel)
                line << " => \"" << status << "\"";
            line << " [" << juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)) << " ms]";
            print (line);
        }
        if (! broken.isEmpty())
        {
            for (const auto& b : broken)
                print ("  BROKEN: " + b);
            print ("FAILED at step #" + juce::String (step.index) + " of seed " + juce::String (seed));
            // The stalls are kept on both ends of the walk, so a failed walk still reports them.
            stalls = watchdog.getLongestStalls();
            return false;
        }
    }
    stalls = watchdog.getLongestStalls();
    return true;
}
