/*
 * Gives each synth a way of answering for each stretch of 24 steps, drawn on a stream of its own
 * per synth, so a synth keeps its kind through a stretch. prepare packs the drawn settings into a
 * nonzero code and compares it with drawn. The synth is reset and logged only when the code
 * changes. The first drawing of a plain synth, one that answers each message at once and sends its
 * information once, is set without a log line.
 */
#include "ChaosSynthKinds.h"

using Bursts = EmulatedSynth::QuestionBursts;

namespace
{
// Long enough for several jobs and their losses to meet one kind.
constexpr int stretchSteps = 24;
constexpr juce::uint64 ownStream = 3000000;
} // namespace

void ChaosSynthKinds::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    // A negative step index is counted as stretch 0.
    const auto stretch = static_cast<juce::uint64> (juce::jmax (0, step.index) / stretchSteps);
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
    {
        const auto r = ChaosStep::random (ctx.world.seed, ownStream + static_cast<juce::uint64> (i), stretch);
        // A slow synth stays within the window's 3 s wait for a name list
        // after its information; the other kinds' time is for a question.
        const auto pick = r % 10;
        // pick 0 and 1 answer each message at once, 2 and 3 are slow at 1000 to 2499 ms, 4 to 6
        // answer a burst's first question and 7 to 9 its last, both taking 20 to 149 ms.
        const auto how = pick < 4 ? Bursts::answerEach : pick < 7 ? Bursts::answerFirst : Bursts::answerLast;
        const auto slow = how == Bursts::answerEach && pick >= 2;
        const auto ms = slow ? 1000 + static_cast<int> ((r >> 8) % 1500) : how == Bursts::answerEach ? 0 : 20 + static_cast<int> ((r >> 8) % 130);
        const auto repeats = ((r >> 20) % 4) == 0;
        // The leading 1 keeps every code above 0, so a 0 in drawn means the synth was never set.
        // Doubling ms leaves the lowest bit for repeats.
        const auto code = 1 + static_cast<juce::uint64> (how) * 10000 + static_cast<juce::uint64> (ms) * 2 + (repeats ? 1 : 0);
        auto& was = drawn[static_cast<size_t> (i)];
        if (was == code)
            continue;
        const auto first = was == 0;
        was = code;
        auto& synth = ctx.world.synth (i);
        synth.setQuestionBursts (how, ms);
        synth.setRepeatsInformation (repeats);
        if (first && how == Bursts::answerEach && ms == 0 && ! repeats)
            continue;
        juce::String what = how == Bursts::answerFirst  ? " now answers only the first question of a burst, taking " + juce::String (ms) + " ms"
                            : how == Bursts::answerLast ? " now answers only the last question of a burst, taking " + juce::String (ms) + " ms"
                            : slow                      ? " now takes " + juce::String (ms) + " ms over every message"
                                                        : juce::String (" now answers every message at once");
        if (repeats)
            what << ", sending its information twice";
        licence.events.add ("synth " + juce::String (i) + what);
    }
}
