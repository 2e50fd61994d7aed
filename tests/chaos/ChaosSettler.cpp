/*
 * Drives the program after a step until it is idle or a bound passes. settle loops: it pumps
 * messages, dismisses menus, answers choosers and prompts, and offers the `during` callback its
 * moments. While a job runs it ticks the connection timer and watches whether messages still reach
 * the synths. Outside a job it ticks only once every synth is idle, compares a string signature of
 * the connection state before and after the tick, waits for posted work and asks whatIsBusy for
 * anything left. ticks counts timer ticks, promptsAnswered gives each prompt in one settle its own
 * number, and jobQuietFor keeps a hung job for whatIsBusy to report.
 */
#include "ChaosSettler.h"

#include "ChaosUser.h"
#include "ChaosWorld.h"
#include "support/EditorTestAccess.h"

namespace
{
using Access = EditorTestAccess;

// Real time in milliseconds, with fractions; every limit in settle is measured against it.
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Labels typed into a prompt's "label" field; answerPrompt picks one with bits 5 and up of the
// prompt's number.
const juce::StringArray& deviceLabels()
{
    static const juce::StringArray labels { "Studio", "", "Tolvane", "Back Room", "Lusko" };
    return labels;
}
} // namespace

ChaosSettler::ChaosSettler (ChaosWorld& w, ChaosUser& u) : world (w), user (u) {}

// Runs the editor's timer callback directly, so the connection logic moves on only when the
// settler calls this; once the program has quit it does nothing and ticks stays as it was.
void ChaosSettler::tick()
{
    if (! world.bench.isRunning())
        return;
    world.bench.getEditor().timerCallback();
    ++ticks;
}

// waitUntilIdle (0) asks without waiting, so this is a snapshot that turns false as soon as one
// synth still has something to answer.
bool ChaosSettler::synthsIdle()
{
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        if (! world.synth (i).waitUntilIdle (0))
            return false;
    return true;
}

// Each round waits up to 10 s for the synths, pumps the loop and ticks. It returns early once a
// tick leaves the signature unchanged and the synths idle; otherwise it stops after `limit` rounds
// without saying so.
void ChaosSettler::tickUntilQuiet (int limit)
{
    for (int n = 0; n < limit; ++n)
    {
        RealMouse::waitFor ([this] { return synthsIdle(); }, 10000);
        world.bench.pump (2);
        const auto before = connectionSignature();
        tick();
        if (before == connectionSignature() && synthsIdle())
            return;
    }
}

// Joins everything a timer tick may change into one string, so two calls compare equal only if
// none of it moved. Booleans are written as 0 or 1. The result is empty when the program is not
// running.
juce::String ChaosSettler::connectionSignature()
{
    auto& bench = world.bench;
    if (! bench.isRunning())
        return {};
    auto& e = bench.getEditor();
    auto& device = Access::device (e);
    juce::String s;
    s << Access::connectionState (e) << "|" << Access::currentDevice (e).deviceKey << "|" << (int) Access::loadingSlotNames (e)
      << (int) Access::awaitingDeviceInfo (e) << "|" << Access::probeIndex (e) << "|" << (int) device.isConnected() << "|"
      << bench.devicePane().allSlots.size() << (int) bench.devicePane().loading << "|" << bench.getStatusText() << "|"
      << (bench.findPrompt() != nullptr ? "prompt" : "");
    return s;
}

// The flag is shared so the posted lambda still has it if the wait gives up first. The message
// loop runs messages in order, so once this one has run, everything posted before it has too.
// Returns false after 5 s.
bool ChaosSettler::postedWorkDone()
{
    auto ran = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    return RealMouse::waitFor ([ran] { return *ran; }, 5000);
}

// settle uses this total only to see whether it changed since the last tick.
juce::uint64 ChaosSettler::messagesArrived()
{
    juce::uint64 total = 0;
    // A message lost to a synth switched off was sent all the same.
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        total += world.synth (i).countArrived() + static_cast<juce::uint64> (world.synth (i).countLostWhileOff());
    return total;
}

std::vector<juce::uint64> ChaosSettler::arrivedPerSynth()
{
    std::vector<juce::uint64> arrived;
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        arrived.push_back (world.synth (i).countArrived());
    return arrived;
}

// Sums each synth's new arrivals times its time per message: 30 messages at 1500 ms on one synth
// and 200 at 0 ms on another give 45000 ms.
double ChaosSettler::slowSynthsTimeSince (const std::vector<juce::uint64>& arrivedBefore)
{
    double ms = 0.0;
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
    {
        const auto& synth = world.synth (i);
        ms += static_cast<double> (synth.countArrived() - arrivedBefore[static_cast<size_t> (i)]) * synth.getTimePerMessageMs();
    }
    return ms;
}

// Stop is pressed only while a job runs with no prompt open and the slow synths took at least a
// quarter of the wait. After 60000 ms that needs 15000 ms, such as 10 messages at 1500 ms. It also
// returns false when the click fails.
bool ChaosSettler::stopAfterWaiting (double waitedMs, const std::vector<juce::uint64>& arrivedAtStart, ChaosLicence& licence)
{
    auto& bench = world.bench;
    if (! bench.isRunning() || ! Access::device (bench.getEditor()).isJobRunning() || bench.findPrompt() != nullptr
        || slowSynthsTimeSince (arrivedAtStart) < waitedMs / 4.0 || ! user.clickStopBox())
        return false;
    licence.stoppedAfterWaiting = true;
    licence.events.add ("the job still ran after " + juce::String (juce::roundToInt (waitedMs / 1000.0))
                        + " s, a quarter or more of it a slow synth's: stop box pressed");
    return true;
}

// The checks run in order and only the first that holds is reported, so a hung job outranks a
// prompt, a prompt a menu, and so on. The last check holds while the connection state reads 1 and
// the device is connected.
juce::String ChaosSettler::whatIsBusy()
{
    auto& bench = world.bench;
    if (! bench.isRunning())
        return "the program is not running";
    if (jobQuietFor > 0.0)
        return "a job ran past its bound: it sent the synths nothing for " + juce::String (juce::roundToInt (jobQuietFor / 1000.0))
               + " s (status \"" + bench.getStatusText() + "\")";
    if (bench.findPrompt() != nullptr)
        return "a prompt is open: " + bench.readPrompt()->title;
    if (bench.isMenuOpen())
        return "a menu is open";
    if (bench.fileDialogs.getPendingCount() > 0)
        return "a file chooser is open";
    auto& e = bench.getEditor();
    if (Access::device (e).isJobRunning())
        return "a job runs";
    if (Access::probeIndex (e) >= 0)
        return "a port is being probed";
    if (Access::awaitingDeviceInfo (e))
        return "the device information is awaited";
    if (Access::loadingSlotNames (e))
        return "the names are loading";
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        if (! world.synth (i).waitUntilIdle (0))
            return "synth " + juce::String (i) + " is answering";
    if (Access::connectionState (e) == 1 && Access::device (e).isConnected())
        return "the ports of an idle device are open";
    return {};
}

// Returns true only once whatIsBusy is empty. It returns false when the program quits, when a job
// goes quiet past jobQuietLimitMs, or when the deadline passes and either no stop is pressed or
// the time after the stop runs out too. A null `during` counts as having acted, so no moment is
// offered.
bool ChaosSettler::settle (const ChaosStep& step, ChaosLicence& licence, const std::function<bool (Moment)>& during, int limitMs)
{
    auto& bench = world.bench;
    promptsAnswered = 0;
    jobQuietFor = 0.0;
    bool acted = ! during;
    double lastTick = 0;
    const auto started = now();
    auto deadline = started + limitMs;
    const auto arrivedAtStart = arrivedPerSynth();
    auto arrived = messagesArrived();
    auto quietSince = now();

    for (;;)
    {
        // At the first deadline the user may press Stop, and the deadline moves afterStopLimitMs
        // on. stoppedAfterWaiting then keeps a second deadline from pressing again, so that one
        // ends the loop.
        if (now() >= deadline)
        {
            if (licence.stoppedAfterWaiting || ! stopAfterWaiting (now() - started, arrivedAtStart, licence))
                break;
            deadline = now() + afterStopLimitMs;
        }

        bench.pump (3);
        if (! bench.isRunning())
            return false;
        // A job's quiet counts while it runs with nothing asked of the user.
        if (! Access::device (bench.getEditor()).isJobRunning() || bench.findPrompt() != nullptr
            || bench.fileDialogs.getPendingCount() > 0)
            quietSince = now();

        // Each obstacle below is handled and the loop restarts, so menus are cleared first, then
        // choosers, then prompts, before the job is looked at.
        if (bench.isMenuOpen())
        {
            bench.dismissMenu();
            continue;
        }
        if (bench.fileDialogs.getPendingCount() > 0)
        {
            answerChooser (licence);
            continue;
        }
        // If `during` acts, the prompt is left for the next pass. If it declines, the prompt is
        // answered in the same pass, unless the callback replaced or closed it.
        if (auto* prompt = bench.findPrompt())
        {
            if (! acted && during (Moment::promptOpen))
                acted = true;
            else if (bench.findPrompt() == prompt)
                answerPrompt (*prompt, step, licence);
            continue;
        }

        if (Access::device (bench.getEditor()).isJobRunning())
        {
            if (! acted && during (Moment::jobRunning))
            {
                acted = true;
                // Restarting the quiet clock keeps the time the action took from counting as the
                // job's silence.
                quietSince = now();
            }
            // While a job runs the timer still notices a device going and keeps the progress.
            if (now() - lastTick > 50)
            {
                lastTick = now();
                tick();
                if (const auto n = messagesArrived(); n != arrived)
                {
                    arrived = n;
                    quietSince = now();
                }
                else if (now() - quietSince > jobQuietLimitMs)
                {
                    jobQuietFor = now() - quietSince;
                    return false;
                }
            }
            continue;
        }

        // Outside a job a tick is taken only once every synth has answered, so it stands for quiet
        // and not for a reply still on its way.
        if (! synthsIdle())
            continue;

        // A tick that changed the signature may have started more work, so the loop goes round
        // again rather than asking whatIsBusy now.
        const auto before = connectionSignature();
        tick();
        lastTick = now();
        if (connectionSignature() != before || ! synthsIdle())
            continue;
        if (! postedWorkDone())
            continue;
        if (whatIsBusy().isEmpty())
            return true;
    }
    return false;
}

// The licence's prepared answer is used once and then cleared, so a second chooser in the same
// step is cancelled. An empty answer is logged as a cancel, and every answered file is added to
// chooserAsked.
void ChaosSettler::answerChooser (ChaosLicence& licence)
{
    auto& dialogs = world.bench.fileDialogs;
    if (licence.chooserAnswer.has_value())
    {
        const auto answer = *licence.chooserAnswer;
        licence.chooserAnswer.reset();
        licence.events.add (answer.isEmpty() ? "chooser cancelled" : "chooser: " + answer.getFirst().getFullPathName());
        licence.chooserAsked.addArray (answer);
        dialogs.answerPending (answer);
        return;
    }
    licence.events.add ("chooser cancelled");
    dialogs.answerPending ({});
}

// One number per prompt comes from mix (5, n), with n counting the prompts of this settle. Bit 3
// clicks any tick box, and bits 5 and up pick a label. The value mod 10 picks the way to answer: 0
// to 5 click a button, 6 and 7 press Return with the first button recorded, and 8 and 9 press
// Escape with Cancel recorded when there is one.
void ChaosSettler::answerPrompt (juce::AlertWindow& prompt, const ChaosStep& step, ChaosLicence& licence)
{
    auto& bench = world.bench;
    const auto r = step.mix (5, promptsAnswered++);
    const auto read = bench.readPrompt();
    ChaosLicence::Answer answer { read->title, read->message, {}, false };

    // Only the last tick box found is kept; the SafePointer turns null if the prompt deletes it.
    juce::Component::SafePointer<juce::ToggleButton> tickBox;
    for (auto* child : prompt.getChildren())
    {
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
        {
            if (((r >> 3) & 1) != 0)
                bench.click (*toggle);
            answer.ticked = toggle->getToggleState();
            tickBox = toggle;
        }
    }
    if (auto* field = prompt.getTextEditor ("label"))
    {
        const auto& labels = deviceLabels();
        user.typeInto (*field, labels[static_cast<int> ((r >> 5) % static_cast<juce::uint32> (labels.size()))], true, true);
    }

    const auto& buttons = read->buttons;
    juce::String button;
    std::optional<juce::KeyPress> key;
    const auto method = r % 10;
    if (method < 6)
    {
        // For r = 4352 (0x1100), 4352 % 10 = 2 clicks a button. Bit 8 is set, and 4352 >> 12 = 1,
        // so with three buttons the second is chosen; with bit 8 clear it would be the first.
        const auto index = ((r >> 8) & 1) == 0 ? 0 : static_cast<int> ((r >> 12) % static_cast<juce::uint32> (juce::jmax (1, buttons.size())));
        button = buttons[index];
    }
    else if (method < 8)
    {
        button = buttons[0];
        key = juce::KeyPress (juce::KeyPress::returnKey);
    }
    else
    {
        button = buttons.contains ("Cancel") ? juce::String ("Cancel") : buttons[0];
        key = juce::KeyPress (juce::KeyPress::escapeKey);
    }
    answer.button = button;
    licence.answers.push_back (answer);
    licence.events.add ("\"" + answer.title + "\": " + button + (key.has_value() ? " (key)" : "") + (answer.ticked ? ", ticked" : ""));

    // When no key was chosen, or the key has not closed the prompt within 1.5 s, the recorded
    // button is pressed while the prompt is still modal.
    juce::Component::SafePointer<juce::Component> watched (&prompt);
    if (key.has_value())
    {
        user.pressKeyInPrompt (*key);
        if (RealMouse::waitFor ([&] { return watched == nullptr || ! watched->isCurrentlyModal(); }, 1500))
            return;
    }
    if (watched != nullptr && watched->isCurrentlyModal())
    {
        // Return on a tick box that has the focus clicks it and never
        // reaches the prompt: the answer goes with the tick as it is now.
        if (tickBox != nullptr && tickBox->getToggleState() != licence.answers.back().ticked)
        {
            licence.answers.back().ticked = tickBox->getToggleState();
            licence.events.add (juce::String ("the key ") + (tickBox->getToggleState() ? "ticked" : "unticked") + " the box");
        }
        bench.pressPromptButton (button);
    }
}
