#include "ChaosLostMessages.h"

#include "ChaosPresets.h"
#include "support/DumpFixtures.h"

#include <regex>

using Kind = ChaosStep::Kind;
using During = ChaosStep::During;
using Fault = EmulatedSynth::Fault;
namespace Command = SynthProtocol::Command;

namespace
{
// The faults armed here, told apart from those of the unlucky world.
constexpr int ownTag = 0x1057;
constexpr int holdTag = 0x1058;
constexpr int infoTag = 0x1059;

bool mayRunAJob (Kind kind)
{
    return kind == Kind::upload || kind == Kind::download || kind == Kind::dragToDevice || kind == Kind::dragToLibrary
           || kind == Kind::renameDevicePreset || kind == Kind::deleteDevicePresets || kind == Kind::deleteKey;
}

bool matches (const std::string& status, const char* pattern, std::smatch& m)
{
    return std::regex_search (status, m, std::regex (pattern));
}
} // namespace

void ChaosLostMessages::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    synth = -1;
    plan = Plan::none;
    holding = fetches = infoArmed = sole = reached = infoLost = refused = owedBefore = false;
    unasked = 0;
    what.clear();

    // A full disk or a library write racing a download leaves the jobs of
    // stores and deletes as they are; they are judged only for what the
    // synth refused.
    const auto i = ctx.world.currentSynth();
    const auto stopped = step.during == During::stopBox;
    const auto storesOrDeletes = step.kind == Kind::upload || step.kind == Kind::dragToDevice || step.kind == Kind::deleteDevicePresets
                                 || step.kind == Kind::deleteKey;
    strict = step.during == During::nothing || step.during == During::lostMessage;
    const auto asIfNothing = storesOrDeletes && (step.during == During::diskFull || step.during == During::libraryWrite);
    // A synth switched off loses whatever these would meet.
    if (i < 0 || ! ctx.world.isPluggedIn (i) || ctx.connectionState() != 1 || ! mayRunAJob (step.kind) || ! (strict || stopped || asIfNothing)
        || ctx.world.synth (i).isSwitchedOff())
        return;

    // The step's own numbers, apart from those its action uses.
    auto own = [&step] (int k, int n) { return static_cast<int> (step.mix (7, 100 + k) % static_cast<juce::uint32> (n)); };
    auto& device = ctx.world.synth (i);
    for (int s = 0; s < ChaosWorld::synthCount; ++s)
        usedBefore[static_cast<size_t> (s)] = ctx.world.synth (s).countFaultsUsed();
    unasked = -device.countSentOutOfTurn();
    lostWhileOffBefore = device.countLostWhileOff();
    synth = i;
    owedBefore = mayOwe[static_cast<size_t> (i)];

    // A rename fetches the preset, then stores it under the new name.
    fetches = step.kind == Kind::download || step.kind == Kind::dragToLibrary || step.kind == Kind::renameDevicePreset;
    const auto deletes = step.kind == Kind::deleteDevicePresets || step.kind == Kind::deleteKey;
    command = fetches ? Command::requestDump : deletes ? Command::deleteSlot : Command::storePart;

    // A job stopped while the answer it waits for is lost leaves it owed: the
    // next request of its kind waits until the device could no longer send it.
    if (stopped)
    {
        const auto before = own (0, 3);
        device.injectFaultFirst (command, (own (1, 2) == 0 ? Fault::silent (1) : Fault::lostAnswer (1)).taggedAs (ownTag));
        if (before > 0)
            device.injectFaultFirst (command, Fault::answer (before).taggedAs (ownTag));
        plan = Plan::loss;
        what = "loses an answer after " + juce::String (before) + " answers";
        licence.events.add ("synth " + juce::String (i) + " " + what);
        return;
    }

    // Held until the job is seen running with the number of its items.
    device.injectFaultFirst (command, Fault::held (1).taggedAs (holdTag));
    holding = true;

    // Neither costs a sound device anything: information, asked for or not,
    // proves nothing about what the device still owes.
    if (step.during == During::lostMessage || owedBefore || own (2, 2) == 0)
    {
        device.injectFaultFirst (Command::requestInfo, Fault::lostAnswer (1).taggedAs (infoTag));
        infoArmed = true;
    }
    if (own (3, 3) == 0)
        device.sendInfoOutOfTurnOnArrival (Command::requestInfo, own (4, 3));
    else if (own (3, 3) == 1)
        device.sendInfoOutOfTurnOnArrival (command, own (4, 6));

    if (infoArmed || device.isInfoOutOfTurnArmed())
        licence.events.add ("synth " + juce::String (i) + (infoArmed ? " may lose an information reply" : "")
                            + (device.isInfoOutOfTurnArmed() ? (infoArmed ? "," : "") + juce::String (" sends information unasked") : ""));
}

int ChaosLostMessages::countItems (const ChaosStep& step, const ChaosLicence& licence) const
{
    if (step.kind == Kind::upload || step.kind == Kind::dragToDevice)
        return licence.upload.has_value() ? static_cast<int> (licence.upload->contents.size()) : 0;
    if (step.kind == Kind::download || step.kind == Kind::dragToLibrary)
        return licence.download.has_value() ? licence.download->slots.size() : 0;
    if (step.kind == Kind::deleteDevicePresets || step.kind == Kind::deleteKey)
        return licence.deleteSlots.size();
    return 1;
}

bool ChaosLostMessages::jobRunning (const ChaosStep& step, ChaosLicence& licence)
{
    if (synth < 0 || ! holding)
        return false;
    holding = false;

    auto own = [&step] (int k, int n) { return static_cast<int> (step.mix (7, 400 + k) % static_cast<juce::uint32> (n)); };
    auto& device = ctx.world.synth (synth);
    const auto items = countItems (step, licence);
    // The first request is held at the synth now, or has not gone out yet
    // and goes as any other.
    const auto held = device.withdrawFaults (holdTag) == 0;

    // What meets the first item's last part lands before the next item, whose
    // request the job then asks behind the answer owed.
    auto partsOf = [&] (size_t item)
    {
        if (command != Command::storePart || ! licence.upload.has_value() || licence.upload->contents.size() <= item)
            return 1;
        return juce::jmax (1, static_cast<int> (ChaosPresets::split (licence.upload->contents[item]).size()));
    };
    const auto parts = partsOf (0);
    const auto several = ! fetches && items >= 2;
    // Each costs the job the device's tolerance, so not every job meets one.
    const auto roll = own (0, 10);
    if (several)
        plan = roll < 4 ? Plan::lateAnswer : roll < 6 ? Plan::loss : Plan::none;
    else
        plan = step.during == During::lostMessage ? Plan::loss : Plan::none;

    // In the order of use, ahead of any fault of the world: the parts before
    // the last pass (the first of them held now, or not yet sent), then what meets the last.
    std::vector<Fault> next;
    const auto passing = parts - 1 - (held ? 1 : 0);
    if (plan != Plan::none && passing > 0)
        next.push_back (Fault::answer (passing));
    auto releaseMs = 0;
    auto releaseLost = false;
    if (plan == Plan::loss)
    {
        if (held && parts == 1)
            releaseLost = true;
        else
            next.push_back (Fault::lostAnswer (1));
        what = "loses the answer to the first item's last part";
    }
    if (plan == Plan::lateAnswer)
    {
        const auto lateMs = 3050 + own (1, 300);
        const auto resendMs = 200 + own (2, 400);
        if (held && parts == 1)
            releaseMs = lateMs;
        else
            next.push_back (Fault::delay (lateMs, 1));
        next.push_back (Fault::delay (resendMs, 1));
        // The next item's last message refused. An answer taken for
        // another's shows as a refused item reported done: at once for an
        // item of one message; for one of several, where each part would
        // take the answer before its own, once each answer comes after the
        // next part went out.
        const auto partMs = 60 + own (3, 100);
        afterLate = partsOf (1) > 1 ? 2 : 1;
        if (partsOf (1) > 1)
            next.push_back (Fault::delay (partMs, partsOf (1) - 1));
        next.push_back (Fault::refuse (3, 1, partMs));
        device.sendInfoOutOfTurnOnArrival (Command::requestInfo, 0);
        what = "answers the first item's last part in " + juce::String (lateMs) + " ms, its resend " + juce::String (resendMs)
               + " ms after that, refuses the next item's last message, and sends information unasked as the job asks";
    }
    for (auto f = next.rbegin(); f != next.rend(); ++f)
        device.injectFaultFirst (command, f->taggedAs (ownTag));
    // Each use of the faults before the refusal counts; a use beyond them is a refusal.
    usesBeforeRefusal = 0;
    for (const auto& f : next)
        if (f.kind != Fault::Kind::refuse)
            usesBeforeRefusal += f.times;
    if (held)
        device.releaseHeld (releaseMs, releaseLost);

    if (plan != Plan::none)
        licence.events.add ("synth " + juce::String (synth) + " " + what + " (a job of " + juce::String (items) + ")");
    return true;
}

void ChaosLostMessages::endOfStep()
{
    // A loss may leave the device owing an answer until it next asks for the
    // device information (a new connection asks too).
    for (int s = 0; s < ChaosWorld::synthCount; ++s)
        if (ctx.world.synth (s).countReceived (Command::requestInfo) > 0)
            mayOwe[static_cast<size_t> (s)] = false;
    if (synth < 0)
        return;

    auto& device = ctx.world.synth (synth);
    const auto left = device.countFaultsArmed (command, ownTag);
    const auto used = device.countFaultsUsed (ownTag);
    const auto heldUsed = device.countFaultsUsed (holdTag);
    const auto infoUsed = device.countFaultsUsed (infoTag);
    // A loss by release counts as reached once the held request was let go.
    reached = plan == Plan::loss ? left == 0 && (used > 0 || heldUsed > 0) : plan == Plan::lateAnswer && left <= afterLate;
    refused = plan == Plan::lateAnswer && used > usesBeforeRefusal;
    infoLost = infoUsed > 0;
    unasked += device.countSentOutOfTurn();
    if (plan == Plan::loss && reached)
        mayOwe[static_cast<size_t> (synth)] = true;

    // Each use of a fault is counted, so one fault of the world used in part
    // shows too; so does a message lost to a synth switched off.
    sole = device.countLostWhileOff() == lostWhileOffBefore;
    for (int s = 0; s < ChaosWorld::synthCount; ++s)
        sole = sole && ctx.world.synth (s).countFaultsUsed() - usedBefore[static_cast<size_t> (s)] == (s == synth ? used + heldUsed + infoUsed : 0);

    // What the job never reached is taken back: it is judged in its own step only.
    device.withdrawFaults (ownTag);
    device.withdrawFaults (infoTag);
    if (holding && device.withdrawFaults (holdTag) == 0)
        device.releaseHeld(); // a request held, and no job seen running
    holding = false;
    device.disarmInfoOutOfTurn();
}

juce::StringArray ChaosLostMessages::judge (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status)
{
    juce::StringArray faults;
    const auto i = synth;
    synth = -1;
    if (i < 0)
        return faults;

    // However else the world went wrong, a request the synth refuses each
    // time it is sent fails: reported done, it took an answer owed to another.
    const auto text = status.toStdString();
    std::smatch done;
    if (plan == Plan::lateAnswer && refused && licence.synth == i
        && (matches (text, "^Uploaded \\d+ presets? to .*: slots? ", done) || matches (text, "^Deleted \\d+ presets? from ", done)))
        faults.add ("a request synth " + juce::String (i) + " refused was reported done, after " + what + ": \"" + status + "\"");

    // A job the user stopped completes only what it reached.
    if (licence.stoppedAfterWaiting)
        return faults;

    // A library file that could not be written (an odd entry left under the
    // name by an earlier step) fails the job without the device's doing.
    const auto fileFailure = status.startsWith ("Failed to open output file: ") || status.startsWith ("Failed to write output file: ")
                             || status.startsWith ("Couldn't write ");
    if (! strict || fileFailure || ! (reached || infoLost || owedBefore) || ! sole || licence.synth != i
        || ! ctx.world.isPluggedIn (i) || ctx.world.currentSynth() != i || ctx.connectionState() != 1)
        return faults;

    juce::StringArray met;
    if (reached)
        met.add (what);
    if (infoLost)
        met.add ("lost an information reply");
    if (unasked > 0)
        met.add ("sent information unasked");
    if (owedBefore)
        met.add ("may still have owed an answer since a loss or a silent spell some steps before");
    const auto said = "synth " + juce::String (i) + " " + met.joinIntoString (", ");
    // The refused request fails, and only that one.
    if (plan == Plan::lateAnswer && reached)
    {
        if (status.startsWith ("Failed") || status.startsWith ("Couldn't") || status.contains (" stopped - "))
            faults.add ("a job failed whose synth stayed and answered, and only " + said + ": \"" + status + "\"");
        return faults;
    }

    // The one fetch whose answer was lost may fail, as a fetch is not asked again.
    const auto fetchFailure = status.startsWith ("Failed to receive preset: ")
                              || (step.kind == Kind::renameDevicePreset && status.startsWith ("Couldn't rename preset on"));
    if (fetches && reached && fetchFailure)
        return faults;

    // A selected file that could not be read (an odd entry left under its
    // name by an earlier step), or holds no preset, fails its item without
    // the device's doing.
    const auto unreadable = licence.upload.has_value()
                                ? licence.upload->files.size() - static_cast<int> (licence.upload->contents.size())
                                : 0;
    auto partial = false;
    for (const auto* pattern : { "^Uploaded (\\d+) of (\\d+) presets? to ", "^Deleted (\\d+) of (\\d+)$" })
    {
        std::smatch m;
        if (matches (text, pattern, m) && std::stoi (m[1]) < std::stoi (m[2]))
            partial = std::stoi (m[2]) - std::stoi (m[1]) > (pattern[1] == 'U' ? unreadable : 0);
    }
    if (partial || fetchFailure || status.startsWith ("Failed") || status.startsWith ("Couldn't") || status.contains (" stopped - "))
        faults.add ("a job failed whose synth stayed and answered, and only " + said + ": \"" + status + "\"");
    return faults;
}
