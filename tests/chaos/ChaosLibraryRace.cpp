#include "ChaosLibraryRace.h"

#include "ChaosRaceWrites.h"
#include "support/DumpFixtures.h"

#include "core/FileIdentity.h"
#include "workflows/DownloadWorkflow.h"

using Kind = ChaosStep::Kind;
using Fault = EmulatedSynth::Fault;
namespace Command = SynthProtocol::Command;

namespace
{
bool isDownload (const ChaosStep& step)
{
    return step.during == ChaosStep::During::libraryWrite && (step.kind == Kind::download || step.kind == Kind::dragToLibrary);
}
} // namespace

void ChaosLibraryRace::prepare (const ChaosStep&, ChaosLicence&)
{
    requestsPassed = 0;
    racesRun = 0;
}

void ChaosLibraryRace::beforeDownload (const ChaosStep& step, ChaosLicence& licence)
{
    if (! isDownload (step) || ! licence.download.has_value() || licence.download->slots.isEmpty())
        return;
    const auto& grant = *licence.download;
    // Only for a download that will ask: a hold left unused would meet a later step's request.
    if (grant.synth >= 0)
    {
        ctx.world.synth (grant.synth).injectFaultFirst (Command::requestDump, Fault::held());
        licence.events.add ("synth " + juce::String (grant.synth) + " holds its next dump");
    }

    const auto prefix = ctx.bench.getProcessor().addSlotNumPrefix;
    juce::Array<juce::File> names;
    for (const auto slot : grant.slots)
        for (const auto& entry : ctx.device().allSlots)
            if (entry.slot == slot && entry.name.trim().isNotEmpty())
                names.add (grant.folder.getChildFile (DownloadWorkflow::makeFileName (entry.name.trimEnd(), slot, prefix)));
    if (names.isEmpty() || ! grant.folder.isDirectory() || raceOf (step) == Race::freeAtStart)
        return;
    for (const auto& f : names)
        if (f.exists() || f.isSymbolicLink())
            return;

    // Among the first few the race looks at; one for each race of the step.
    const auto first = juce::jmin (6, names.size());
    auto made = 0;
    for (int k = 0, at = step.pick (7, first); k < juce::jmin (first, racesOf (step)); ++k, at = (at + 1) % first)
    {
        const auto file = names[at];
        const auto bytes = ctx.world.makePreset (0, file.getFileNameWithoutExtension(), 1, 8, static_cast<int> ((step.r[7] + static_cast<juce::uint32> (k)) % 100000));
        if (file.exists() || file.isSymbolicLink() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
            continue;
        ChaosModel::readEntry (file, ctx.model.folder (grant.folder));
        ctx.model.staleNames[grant.folder.getFullPathName()].insert (file.getFileName());
        licence.events.add ("the user has a " + file.getFileName() + " already");
        ++made;
    }
    if (made == 0)
        return;
    // Listed, as a file there before the program last looked is: the user may rename it away.
    if (raceOf (step) == Race::takenThenMoved && ctx.shownFolder() == grant.folder && ctx.user.chooseFromAppMenu ("Refresh Library"))
        licence.events.add ("the library refreshed");
}

void ChaosLibraryRace::endOfStep()
{
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        ctx.world.synth (i).releaseHeld();
}

bool ChaosLibraryRace::during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence)
{
    if (isDownload (step) && moment == ChaosSettler::Moment::promptOpen)
        answerTheDownload (step, licence);
    if (! isDownload (step) || moment != ChaosSettler::Moment::jobRunning || ! licence.download.has_value())
        return false;
    const auto i = licence.download->synth;
    if (i < 0)
        return false;
    auto& synth = ctx.world.synth (i);
    const auto requests = synth.getReceived (Command::requestDump);
    if (requests.size() <= requestsPassed)
        return false;
    requestsPassed = requests.size();
    // The job posted its saved files before it asked: their rows come first,
    // or they would move the rows under the user's clicks.
    ctx.settler.postedWorkDone();

    // The name the download gives the held item's file, as it will write it.
    const auto slot = SynthProtocol::slotFromBytes (requests.back()[6], requests.back()[7]).value_or (0);
    juce::String listed;
    for (const auto& entry : ctx.device().allSlots)
        if (entry.slot == slot)
            listed = entry.name.trimEnd();
    const auto prefix = ctx.bench.getProcessor().addSlotNumPrefix;
    const auto target = licence.download->folder.getChildFile (DownloadWorkflow::makeFileName (listed, slot, prefix));

    juce::MemoryBlock taken;
    const auto isTaken = target.existsAsFile() && ! target.isSymbolicLink() && target.loadFileAsData (taken) && taken.getSize() > 0;
    const auto isFree = ! target.exists() && ! target.isSymbolicLink();
    const auto race = raceOf (step);
    const auto last = static_cast<int> (requestsPassed) >= juce::jmin (6, licence.download->slots.size());
    const auto holdNext = [&synth]
    {
        synth.releaseHeld();
        synth.injectFaultFirst (Command::requestDump, Fault::held());
        return false;
    };
    if ((race == Race::freeAtStart ? ! isFree : ! isTaken) && ! last)
        return holdNext();
    // A later race of the step only on a name of its kind.
    if ((race == Race::freeAtStart ? ! isFree : ! isTaken) && racesRun > 0)
    {
        synth.releaseHeld();
        return true;
    }
    if (! isTaken)
        taken.reset();

    ChaosRaceWrites writes (ctx, taken);
    auto done = false;
    if (listed.isEmpty() || (target.exists() && ! isTaken))
    {
        licence.events.add ("no race: " + target.getFileName() + (listed.isEmpty() ? " unlisted" : " is no file"));
        done = true;
    }
    // The file the download's answer was for goes first, and with it, maybe, its number.
    const auto number = FileIdentity::ofEntry (target);
    if (! done && isTaken && race == Race::takenThenMoved && writes.isShown (target.getParentDirectory()))
        writes.prepareImport (step, target);
    // In the window or by another program, by turns from the step's draw.
    const auto inWindow = (step.mix (5, 17) + static_cast<juce::uint32> (racesRun)) % 2 != 0;
    if (! done && isTaken && race == Race::takenThenMoved && ! writes.moveAway (target, inWindow, licence))
    {
        licence.events.add ("no race: " + target.getFileName() + " stayed");
        done = true;
    }
    const auto written = ! done && writes.placeOnto (step, target, listed, licence);
    if (! done && ! written)
        licence.events.add ("no library write to " + target.getFileName());
    if (written && race == Race::takenThenMoved && number.has_value() && FileIdentity::ofEntry (target) == number)
        licence.events.add ("the new " + target.getFileName() + " has the number of the one asked about");

    // From here on the file is the user's, as if it had been there before
    // the step: the download may change it only on an "Overwrite" for it,
    // which an answer about the file there before is not.
    juce::MemoryBlock placed;
    if (written && target.loadFileAsData (placed))
        ctx.model.folder (target.getParentDirectory()).files[target.getFileName()] = placed;
    if (written)
    {
        licence.replacedMeanwhile.push_back ({ target.getFileName(), licence.answers.size() });
        if (const auto rename = writes.renameOnto())
            licence.libraryRenames[*rename].came = licence.replacedMeanwhile.size() - 1;
    }

    if (++racesRun < racesOf (step) && ! last)
        return holdNext();
    synth.releaseHeld();
    return true;
}

void ChaosLibraryRace::answerTheDownload (const ChaosStep& step, ChaosLicence& licence)
{
    // Before the race: the download's question about a name it found taken,
    // answered as the user who wants that file replaced, now or for the job.
    auto* prompt = ctx.bench.findPrompt();
    const auto read = ctx.bench.readPrompt();
    if (prompt == nullptr || ! read.has_value() || read->title != "File already exists"
        || ! read->message.endsWith ("already exists in the library folder") || ! read->buttons.contains ("Overwrite"))
        return;
    auto ticked = false;
    for (auto* child : prompt->getChildren())
    {
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
        {
            if (step.mix (6, static_cast<int> (licence.answers.size())) % 10 < 3)
                ctx.bench.click (*toggle);
            ticked = toggle->getToggleState();
        }
    }
    licence.answers.push_back ({ read->title, read->message, "Overwrite", ticked, false });
    licence.events.add ("\"" + read->title + "\": Overwrite" + (ticked ? ", ticked" : "") + " (before the race)");
    ctx.bench.pressPromptButton ("Overwrite");
}
