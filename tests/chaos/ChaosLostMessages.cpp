#include "ChaosLostMessages.h"

#include "support/DumpFixtures.h"

#include <regex>

using Kind = ChaosStep::Kind;
using Fault = EmulatedSynth::Fault;
namespace Command = SynthProtocol::Command;

void ChaosLostMessages::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    synth = -1;
    hit = sole = dumpLost = infoToo = false;
    const auto i = ctx.world.currentSynth();
    // The steps after a loss, as long as nothing else goes wrong, are judged as strictly.
    if (after >= 0 && (step.during != ChaosStep::During::nothing || step.isWorldFault() || i != after || ! ctx.world.isPluggedIn (i)))
        after = -1;
    if (after >= 0)
    {
        for (int s = 0; s < ChaosWorld::synthCount; ++s)
            usedBefore[static_cast<size_t> (s)] = ctx.world.synth (s).countFaultsUsed();
        synth = i;
        armed = armedBehind = 0;
        lostCommand = Command::storePart;
        armedBehind = ctx.world.synth (i).countFaultsArmed (lostCommand);
        what = "message some steps before";
        return;
    }
    if (step.during != ChaosStep::During::lostMessage || i < 0 || ! ctx.world.isPluggedIn (i))
        return;

    // A rename fetches the preset, then stores it under the new name.
    const auto fetches = step.kind == Kind::download || step.kind == Kind::dragToLibrary
                         || (step.kind == Kind::renameDevicePreset && step.chance (5, 0.5));
    // The device information is asked for only while an earlier answer is
    // still owed, after an earlier loss: its reply lost is a loss of its own.
    const auto info = step.chance (4, 0.25);
    const auto command = info ? Command::requestInfo
                         : fetches ? Command::requestDump
                         : step.kind == Kind::deleteDevicePresets ? Command::deleteSlot : Command::storePart;

    // Ahead of any fault of the unlucky world still armed for that command.
    auto& device = ctx.world.synth (i);
    for (int s = 0; s < ChaosWorld::synthCount; ++s)
        usedBefore[static_cast<size_t> (s)] = ctx.world.synth (s).countFaultsUsed();
    armedBehind = device.countFaultsArmed (command);

    // Some answers go through first: the loss lands at a random moment of the job.
    const auto before = info ? 0 : step.pick (5, 4);
    const auto request = step.chance (6, 0.4);
    dumpLost = command == Command::requestDump;
    // A store or delete left unanswered makes the job ask for the device
    // information before its next request; that reply may be lost too.
    infoToo = ! info && ! dumpLost && step.chance (7, 0.5);
    if (infoToo)
    {
        armedBehindInfo = device.countFaultsArmed (Command::requestInfo);
        device.injectFaultFirst (Command::requestInfo, Fault::lostAnswer (1));
    }
    if (info)
        device.injectFaultFirst (command, Fault::lostAnswer (1));
    else if (request)
        device.injectFaultFirst (command, Fault::silent (1));
    else if (dumpLost)
        device.injectFaultFirst (command, Fault::lostAnswer (1, 1 + step.pick (7, 2)));
    else
        device.injectFaultFirst (command, Fault::lostAnswer (1));
    if (before > 0)
        device.injectFaultFirst (command, Fault::answer (before));

    synth = i;
    lostCommand = command;
    armed = (before > 0 ? before : 0) + 1;
    what = juce::String (info ? "a device information reply" : request ? "a request" : dumpLost ? "a dump part" : "an acknowledgement") + " after "
           + juce::String (before) + " answers" + (infoToo ? ", and the information reply after it" : "");
    licence.events.add ("synth " + juce::String (i) + " loses " + what);
}

void ChaosLostMessages::endOfStep()
{
    if (synth < 0)
        return;
    // Reached, and no other fault shaped an answer in the step (each use of
    // a fault is counted, so one fault behind it used in part shows too). One the job
    // never reached stays armed, as any fault of the unlucky world does.
    auto& device = ctx.world.synth (synth);
    hit = device.countFaultsArmed (lostCommand) == armedBehind;
    const auto infoUsed = infoToo && device.countFaultsArmed (Command::requestInfo) == armedBehindInfo;
    const auto used = armed + (infoUsed ? 1 : 0);
    sole = true;
    for (int s = 0; s < ChaosWorld::synthCount; ++s)
        sole = sole && ctx.world.synth (s).countFaultsUsed() - usedBefore[static_cast<size_t> (s)] == (s == synth ? used : 0);
}

juce::StringArray ChaosLostMessages::judge (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status)
{
    juce::StringArray faults;
    const auto i = synth;
    synth = -1;
    if (i < 0 || ! sole || ! hit || licence.synth != i || ! ctx.world.isPluggedIn (i) || ctx.world.currentSynth() != i
        || ctx.connectionState() == 0)
    {
        after = -1;
        return faults;
    }
    after = i;

    // The one fetch a lost dump hits may fail, as a fetch is not asked again.
    const auto fetchFailure = status.startsWith ("Failed to receive preset: ")
                              || (step.kind == Kind::renameDevicePreset && status.startsWith ("Couldn't rename preset on"));
    if (dumpLost && fetchFailure)
        return faults;

    auto partial = false;
    for (const auto* pattern : { "^Uploaded (\\d+) of (\\d+) presets? to ", "^Deleted (\\d+) of (\\d+)$" })
    {
        std::smatch m;
        const auto text = status.toStdString();
        if (std::regex_search (text, m, std::regex (pattern)) && std::stoi (m[1]) < std::stoi (m[2]))
            partial = true;
    }
    if (partial || fetchFailure || status.startsWith ("Failed") || status.startsWith ("Couldn't") || status.contains (" stopped - "))
        faults.add ("one lost " + what + " failed the job of a synth that stayed and answered: \"" + status + "\"");
    return faults;
}
