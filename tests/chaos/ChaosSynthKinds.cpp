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
    const auto stretch = static_cast<juce::uint64> (juce::jmax (0, step.index) / stretchSteps);
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
    {
        const auto r = ChaosStep::random (ctx.world.seed, ownStream + static_cast<juce::uint64> (i), stretch);
        // Most of a walk meets a device that answers one question of a burst:
        // that is where a settle can go wrong.
        const auto pick = r % 10;
        const auto how = pick < 3 ? Bursts::answerEach : pick < 7 ? Bursts::answerFirst : Bursts::answerLast;
        const auto ms = 20 + static_cast<int> ((r >> 8) % 130);
        const auto code = 1 + static_cast<juce::uint64> (how) * 1000 + static_cast<juce::uint64> (ms);
        auto& was = drawn[static_cast<size_t> (i)];
        if (was == code)
            continue;
        const auto first = was == 0;
        was = code;
        ctx.world.synth (i).setQuestionBursts (how, ms);
        if (first && how == Bursts::answerEach)
            continue;
        licence.events.add ("synth " + juce::String (i)
                            + (how == Bursts::answerEach ? juce::String (" now answers each question")
                                                         : (how == Bursts::answerFirst ? " now answers only the first" : " now answers only the last")
                                                               + juce::String (" question of a burst, taking ") + juce::String (ms) + " ms"));
    }
}
