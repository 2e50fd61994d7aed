#include "ChaosLibraryRace.h"

#include "ChaosActions.h"
#include "ChaosPresets.h"
#include "support/DumpFixtures.h"

#include "core/PresetFile.h"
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

bool ChaosLibraryRace::isShown (const juce::File& folder)
{
    return ctx.shownFolder().getFullPathName() == folder.getFullPathName();
}

void ChaosLibraryRace::prepare (const ChaosStep&, ChaosLicence&)
{
    requestsPassed = 0;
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
    if (names.isEmpty() || ! grant.folder.isDirectory())
        return;
    for (const auto& f : names)
        if (f.exists() || f.isSymbolicLink())
            return;

    // Among the first few the race looks at.
    const auto file = names[step.pick (7, juce::jmin (6, names.size()))];
    const auto bytes = ctx.world.makePreset (0, file.getFileNameWithoutExtension(), 1, 8, static_cast<int> (step.r[7] % 100000));
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return;
    ChaosModel::readEntry (file, ctx.model.folder (grant.folder));
    ctx.model.staleNames[grant.folder.getFullPathName()].insert (file.getFileName());
    licence.events.add ("the user has a " + file.getFileName() + " already");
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

    // The name the download gives the held item's file, as it will write it.
    const auto slot = SynthProtocol::slotFromBytes (requests.back()[6], requests.back()[7]).value_or (0);
    juce::String listed;
    for (const auto& entry : ctx.device().allSlots)
        if (entry.slot == slot)
            listed = entry.name.trimEnd();
    const auto prefix = ctx.bench.getProcessor().addSlotNumPrefix;
    const auto target = licence.download->folder.getChildFile (DownloadWorkflow::makeFileName (listed, slot, prefix));

    taken.reset();
    const auto isTaken = target.existsAsFile() && ! target.isSymbolicLink() && target.loadFileAsData (taken) && taken.getSize() > 0;
    const auto last = static_cast<int> (requestsPassed) >= juce::jmin (6, licence.download->slots.size());
    if (! isTaken && ! last)
    {
        synth.releaseHeld();
        synth.injectFaultFirst (Command::requestDump, Fault::held());
        return false;
    }

    auto done = false;
    if (listed.isEmpty() || (target.exists() && ! isTaken))
    {
        licence.events.add ("no race: " + target.getFileName() + (listed.isEmpty() ? " unlisted" : " is no file"));
        done = true;
    }
    // The ways the user may put a file under that name, the chosen one
    // first; an import never takes a name that is there.
    auto written = false;
    for (int k = 0, way = step.pick (6, 3); k < 3 && ! done; ++k, way = (way + 1) % 3)
        done = written = way == 0 ? rename (step, target, listed, licence)
                         : way == 1 ? saveAs (step, target, licence)
                                    : ! isTaken && ! target.isSymbolicLink() && import (step, target, licence);
    if (! done)
        licence.events.add ("no library write to " + target.getFileName());

    // From here on the file is the user's, as if it had been there before
    // the step: the download may change it only on an "Overwrite" for it,
    // which an answer about the file there before is not.
    juce::MemoryBlock placed;
    if (written && target.loadFileAsData (placed))
        ctx.model.folder (target.getParentDirectory()).files[target.getFileName()] = placed;
    if (written)
        licence.replacedMeanwhile.push_back ({ target.getFileName(), licence.answers.size() });

    synth.releaseHeld();
    return true;
}

bool ChaosLibraryRace::rename (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence)
{
    // A rename keeps the old file's slot prefix: only a row without one, in
    // the target's folder, gives the download's name.
    auto& pane = ctx.library();
    if (! isShown (target.getParentDirectory()) || name.length() > ctx.currentModel().nameLength)
        return false;
    juce::Array<int> rows;
    const auto slotCount = ctx.currentModel().slotCount;
    for (int row = 0; row < ChaosUser::rowCount (pane); ++row)
    {
        const auto file = pane.visibleLibrary[row].file;
        const auto prefix = parseSlotPrefix (file, slotCount) >= 1 ? file.getFileNameWithoutExtension().substring (0, 4) : juce::String();
        if (file != target && file.getSiblingFile (prefix + makeLegalPresetFileName (name.trim()) + ".syx") == target)
            rows.add (row);
    }
    if (rows.isEmpty())
        return false;

    const auto row = rows[step.pick (5, rows.size())];
    const auto source = pane.visibleLibrary[row].file;
    if (! closeRename (pane))
        return false;
    // The click may be the second on the row, which opens its rename with the name selected.
    ctx.user.clickRow (pane, row);
    if (! pane.renaming)
    {
        ctx.user.rightClickRow (pane, row);
        if (! ctx.bench.tryPickMenuItem ("Rename", 500) && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }
    if (! pane.renaming)
        return false;

    licence.events.add ("meanwhile renamed " + source.getFileName() + " to \"" + name + "\"");
    juce::MemoryBlock was;
    source.loadFileAsData (was);
    const auto typedAll = ChaosActions (ctx).finishRename (pane, name, 0);
    licence.libraryRenames.push_back ({ source, typedAll ? name.trim() : ChaosLicence::anyName, was });
    // A link to nowhere under the name is asked about as a file.
    if (! taken.isEmpty() || target.isSymbolicLink())
        answerOverwrite (licence);
    // Written there only once the name holds the preset renamed as typed:
    // its own file gone says only that it moved, to whatever name the editor held.
    const auto& model = ctx.currentModel();
    const auto expected = ChaosPresets::renamed (model, was, name.substring (0, model.nameLength).trim());
    if (typedAll && waitForRename (source, target, expected))
    {
        // Its old name is free now: a file the download puts there later is a new one.
        if (! source.exists() && ! source.isSymbolicLink())
            licence.freedMeanwhile.add (source);
        return true;
    }
    // The name typed may have met other text in the editor: any name then.
    licence.libraryRenames.back().name = ChaosLicence::anyName;
    return false;
}

bool ChaosLibraryRace::closeRename (PresetPane& pane)
{
    // A click inside an open rename moves its caret, and the typing would
    // join the name there: the user closes it first, unchanged.
    if (pane.renaming && pane.renameEditor.hasKeyboardFocus (false))
        ctx.user.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    return ! pane.renaming;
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

void ChaosLibraryRace::answerOverwrite (ChaosLicence& licence)
{
    if (! RealMouse::waitFor ([this] { return ctx.bench.findPrompt() != nullptr; }, 2000))
        return;
    const auto read = ctx.bench.readPrompt();
    if (! read.has_value() || read->title != "File already exists" || ! read->buttons.contains ("Overwrite"))
        return;
    licence.answers.push_back ({ read->title, read->message, "Overwrite", false, true });
    licence.events.add ("\"" + read->title + "\": Overwrite");
    ctx.bench.pressPromptButton ("Overwrite");
}

bool ChaosLibraryRace::saveAs (const ChaosStep& step, const juce::File& target, ChaosLicence& licence)
{
    auto& pane = ctx.library();
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0)
        return false;
    auto row = step.pick (4, n);
    if (pane.visibleLibrary[row].file == target)
        row = (row + 1) % n;
    const auto source = pane.visibleLibrary[row].file;
    if (source == target || ! closeRename (pane))
        return false;
    ctx.user.clickRow (pane, row);
    // The second click on the row opened its rename, over the row the menu is asked of.
    if (! closeRename (pane))
        return false;
    ctx.user.rightClickRow (pane, row);
    if (! ctx.bench.tryPickMenuItem ("Save as...", 500))
    {
        if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
        return false;
    }
    if (! RealMouse::waitFor ([this] { return ctx.bench.fileDialogs.getPendingCount() > 0; }, 2000))
        return false;

    licence.saveSource = source;
    licence.saveTarget = target;
    licence.chooserAsked.add (target);
    licence.events.add ("meanwhile saved " + source.getFileName() + " as " + target.getFileName());
    ctx.bench.fileDialogs.answerPending ({ target });
    return waitForChange (target, taken);
}

bool ChaosLibraryRace::import (const ChaosStep& step, const juce::File& target, ChaosLicence& licence)
{
    // A single preset keeps its own file name when imported.
    if (! isShown (target.getParentDirectory()))
        return false;
    // Among the files to import, which the harness itself puts there.
    const auto picked = ctx.world.incoming().getChildFile (target.getFileName());
    const auto bytes = ctx.world.makePreset (0, "Imported", 1, 4, static_cast<int> (step.r[3] % 100000));
    if (picked.isDirectory() || ! picked.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;
    ctx.model.folder (ctx.world.incoming()).files[picked.getFileName()] = bytes;
    ctx.world.importContents[picked.getFileName()] = { bytes };

    licence.importPicked.add (picked);
    licence.importFolder = ctx.shownFolder();
    licence.events.add ("meanwhile imported " + picked.getFileName());
    if (! ctx.user.chooseFromAppMenu ("Import Presets into Library...")
        || ! RealMouse::waitFor ([this] { return ctx.bench.fileDialogs.getPendingCount() > 0; }, 2000))
        return false;
    ctx.bench.fileDialogs.answerPending ({ picked });
    return waitForChange (target, {});
}

bool ChaosLibraryRace::waitForRename (const juce::File& source, const juce::File& target, const juce::MemoryBlock& expected)
{
    // Bytes the name held already (a rename of a copy of them) say nothing
    // until the old name is gone too.
    const auto heldAlready = ChaosPresets::same (taken, expected);
    return RealMouse::waitFor ([&]
                               {
                                   juce::MemoryBlock now;
                                   return target.existsAsFile() && target.loadFileAsData (now) && ChaosPresets::same (now, expected)
                                          && (! heldAlready || ! source.exists());
                               },
                               2000);
}

bool ChaosLibraryRace::waitForChange (const juce::File& target, const juce::MemoryBlock& was)
{
    return RealMouse::waitFor ([&]
                               {
                                   juce::MemoryBlock now;
                                   return target.existsAsFile() && (was.isEmpty() || (target.loadFileAsData (now) && now != was));
                               },
                               2000);
}
