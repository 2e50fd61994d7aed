/*
 * Switches the current synth off for a spell, one spell at a time. synth holds its index, or -1
 * when no spell runs. prepare counts a running spell down and switches its synth on when the steps
 * run out. It may also start a spell at a step drawn from the seed for each stretch of 20 steps.
 * endOfStep catches a synth that came back by itself.
 */
#include "ChaosSilentSpell.h"

namespace
{
constexpr int stretchSteps = 20;
constexpr juce::uint64 ownStream = 4000000;
} // namespace

void ChaosSilentSpell::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    // stepsLeft is tested before it drops, so with stepsLeft = 2 the spell ends at the third
    // prepare after it began.
    if (synth >= 0 && stepsLeft-- <= 0)
    {
        ctx.world.synth (synth).switchOn();
        ended (licence, "switched on again");
    }
    if (synth >= 0 || step.index < 0)
        return;

    const auto stretch = static_cast<juce::uint64> (step.index / stretchSteps);
    const auto r = ChaosStep::random (ctx.world.seed, ownStream, stretch);
    // A start falls in the first 15 steps of its stretch: for step 47 the stretch is 2 and the
    // start lies in 40 to 54. Half the draws (r % 10 >= 5) start nothing.
    const auto begins = static_cast<int> (stretch) * stretchSteps + static_cast<int> ((r >> 4) % (stretchSteps - 5));
    const auto i = ctx.world.currentSynth();
    if (r % 10 >= 5 || step.index != begins || i < 0 || ! ctx.world.isPluggedIn (i))
        return;

    // Enough messages for a failed request, or for the ones after it; the
    // steps bound a spell no job meets.
    const auto messages = 2 + static_cast<int> ((r >> 8) % 8);
    stepsLeft = 1 + static_cast<int> ((r >> 12) % 3);
    synth = i;
    auto& s = ctx.world.synth (i);
    lostBefore = s.countLostWhileOff();
    s.switchOff (messages);
    licence.events.add ("synth " + juce::String (i) + " switched off behind its interface, until it has lost " + juce::String (messages)
                        + " messages or " + juce::String (stepsLeft) + " more steps have begun");
}

void ChaosSilentSpell::endOfStep (ChaosLicence& licence)
{
    if (synth >= 0 && ! ctx.world.synth (synth).isSwitchedOff())
        ended (licence, "came on again by itself");
}

void ChaosSilentSpell::ended (ChaosLicence& licence, const char* how)
{
    const auto lostNow = ctx.world.synth (synth).countLostWhileOff() - lostBefore;
    licence.events.add ("synth " + juce::String (synth) + " " + how + ", after losing " + juce::String (lostNow) + " messages");
    // Only a spell that lost messages leaves its synth marked as one that may owe.
    if (lostNow > 0)
        lost.noteMayOwe (synth);
    synth = -1;
}
