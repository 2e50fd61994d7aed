/*
 * Makes the disturbances of a chaos walk happen: a disconnected or misbehaving emulated synth, a
 * busy port, a refusing or locked bin, a library file changed behind the program's back. perform()
 * runs the fault-kind steps through a kind-to-member table. prepare() is called before a step and
 * arms slow answers for the phases that need them. during() is called at each moment a step
 * reaches and does that step's phase disturbance once. endOfStep() withdraws what must not outlast
 * the step. Each change is written into the licence's events; file changes also go into ctx.model
 * and its staleNames, so that what lands on disk matches the model afterwards.
 */
#include "ChaosFaults.h"

#include "ChaosActions.h"
#include "ChaosPresets.h"
#include "support/DumpFixtures.h"

#include "core/SupportedModels.h"

#include <map>

using Kind = ChaosStep::Kind;
using During = ChaosStep::During;
using Fault = EmulatedSynth::Fault;
namespace Command = SynthProtocol::Command;

namespace
{
// The slow answers a step's stop or unplug needs, taken back after the step.
constexpr int slowTag = 0x1060;
} // namespace

// The table is built once; a step of any other kind does nothing here.
void ChaosFaults::perform (const ChaosStep& step, ChaosLicence& licence)
{
    using Action = void (ChaosFaults::*) (const ChaosStep&, ChaosLicence&);
    static const std::map<Kind, Action> actions {
        { Kind::unplugSynth, &ChaosFaults::unplug },         { Kind::plugInSynth, &ChaosFaults::plugIn },
        { Kind::deviceFault, &ChaosFaults::deviceFault },     { Kind::unsolicitedDump, &ChaosFaults::unsolicited },
        { Kind::libraryFileFault, &ChaosFaults::fileFaultStep }, { Kind::binRefuses, &ChaosFaults::binRefuses },
    };
    if (const auto it = actions.find (step.kind); it != actions.end())
        (this->*it->second) (step, licence);
}

// Adapts fileFault to the table's signature, using the step's first random word.
void ChaosFaults::fileFaultStep (const ChaosStep& step, ChaosLicence& licence)
{
    fileFault (step.r[0], licence);
}

// With a current synth, three of four values stay on it (r % 4 != 0); otherwise the bits above the
// lowest four choose: r = 0x30 gives 0x30 % 4 == 0, then 3 modulo synthCount.
int ChaosFaults::pickSynth (juce::uint32 r)
{
    const auto current = ctx.world.currentSynth();
    if (current >= 0 && r % 4 != 0)
        return current;
    return static_cast<int> ((r >> 4) % ChaosWorld::synthCount);
}

void ChaosFaults::plugIn (const ChaosStep& step, ChaosLicence& licence)
{
    // Only synths not plugged in are candidates; with none, the event says so and nothing changes.
    juce::Array<int> out;
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        if (! ctx.world.isPluggedIn (i))
            out.add (i);
    if (out.isEmpty())
    {
        licence.events.add ("all plugged in");
        return;
    }
    const auto i = out[step.pick (0, out.size())];
    ctx.world.plugIn (i);
    licence.events.add ("synth " + juce::String (i));
}

void ChaosFaults::unplug (const ChaosStep& step, ChaosLicence& licence)
{
    juce::Array<int> in;
    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        if (ctx.world.isPluggedIn (i))
            in.add (i);
    if (in.isEmpty())
    {
        licence.events.add ("none plugged in");
        return;
    }
    const auto current = ctx.world.currentSynth();
    // The current synth is unplugged 60% of the time when it is plugged in; otherwise any
    // plugged-in synth is picked with the step's second draw.
    const auto i = in.contains (current) && step.chance (0, 0.6) ? current : in[step.pick (1, in.size())];
    ctx.world.unplug (i);
    licence.events.add ("synth " + juce::String (i));
}

void ChaosFaults::deviceFault (const ChaosStep& step, ChaosLicence& licence)
{
    const auto i = pickSynth (step.r[0]);
    auto& synth = ctx.world.synth (i);
    const juce::uint8 slotCommands[] = { Command::requestDump, Command::storePart, Command::deleteSlot };
    const auto anyCommand = slotCommands[step.pick (1, 3)];
    // The repeat count shared by several cases, 1 plus the step's third draw.
    const auto times = 1 + step.pick (2, 3);
    juce::String what;

    // Each case arms one kind of misbehaviour on the chosen synth; a draw past case 20 falls to
    // the default, slow parts.
    switch (step.pick (3, 22))
    {
        case 0: synth.injectFault (anyCommand, Fault::silent (1)); what = "silent once"; break;
        // Two faults are queued for storing a part, the answer before the refusal, which repeats
        // `times` times.
        case 1:
            synth.injectFault (Command::storePart, Fault::answer (step.pick (4, 4)));
            synth.injectFault (Command::storePart, Fault::refuse (times));
            what = "store part refused " + juce::String (times) + " times";
            break;
        case 2: synth.injectFault (Command::deleteSlot, Fault::refuse (times)); what = "delete refused"; break;
        case 3: synth.injectFault (anyCommand, Fault::delay (100 + step.pick (4, 1400), times)); what = "late replies"; break;
        case 4: synth.injectFault (Command::requestDump, Fault::badChecksumDump (times)); what = "bad checksums"; break;
        case 5: synth.injectFault (Command::requestDump, Fault::wrongPartCount (1)); what = "wrong part count"; break;
        case 6: synth.injectFault (Command::requestDump, Fault::invalidDump (1)); what = "invalid dump"; break;
        case 7: synth.injectFault (Command::requestDump, Fault::unfinishedDump (1)); what = "unfinished dump"; break;
        case 8:
        {
            // Slots run from 1 up, so 1 is added to the draw.
            const auto slot = 1 + step.pick (4, 360);
            synth.injectFault (Command::requestDump, Fault::unsolicitedDump (slot, 1, 2, 20));
            what = "unsolicited tail of slot " + juce::String (slot);
            break;
        }
        case 9: synth.injectFault (anyCommand, Fault::splitReplies (3 + step.pick (4, 20), step.pick (5, 3), times)); what = "split replies"; break;
        case 10: synth.injectFault (Command::requestNameList, Fault::partialNameList()); what = "partial name list"; break;
        case 11: synth.injectFault (Command::requestNameList, Fault::restartedNameList()); what = "restarted name list"; break;
        case 12: synth.injectFault (Command::requestInfo, Fault::silent (1)); what = "no device information"; break;
        case 13: synth.injectFault (Command::requestNameList, Fault::splitReplies (7, 0, 1)); what = "split name list"; break;
        case 14: synth.unplugAfterMessages (1 + step.pick (4, 12)); what = "unplugs after some messages"; break;
        case 15:
            // The synth's output port fails its next 1 + draw opens.
            ctx.bench.ports.failNextOpens (synth.getOutputPort().identifier, 1 + step.pick (4, 3));
            what = "port busy";
            break;
        case 16:
            // Later than the program waits: it sends again, and the late answer must not pass for another.
            synth.injectFault (anyCommand, Fault::delay (3200 + step.pick (4, 800), 1));
            what = "an answer later than the wait";
            break;
        case 17: synth.injectFault (Command::requestDump, Fault::truncatedDump (1)); what = "a dump cut short of its name"; break;
        case 18: synth.injectFault (Command::requestInfo, Fault::shortInfo (1)); what = "short device information"; break;
        case 19: synth.injectFault (anyCommand, Fault::unplug()); what = "unplugs instead of answering"; break;
        case 20:
            // Refused late, with a status of its own, at a part of the store's choosing.
            synth.injectFault (Command::storePart, Fault::answer (step.pick (4, 3)));
            // One late refusal, with a status from 1 upwards and a delay of 200 ms or more.
            synth.injectFault (Command::storePart, Fault::refuse (1, 1 + step.pick (5, 0x7E), 200 + step.pick (6, 1500)));
            what = "store part refused late";
            break;
        default: synth.injectFault (Command::requestDump, Fault::slowParts (20 + step.pick (4, 200), 1)); what = "slow parts"; break;
    }
    // Recorded as e.g. "synth 2: late replies".
    licence.events.add ("synth " + juce::String (i) + ": " + what);
}

void ChaosFaults::unsolicited (const ChaosStep& step, ChaosLicence& licence)
{
    const auto i = pickSynth (step.r[0]);
    const auto slot = 1 + step.pick (1, 360);
    ctx.world.synth (i).sendUnsolicitedDump (slot);
    licence.events.add ("synth " + juce::String (i) + " slot " + juce::String (slot));
}

void ChaosFaults::binRefuses (const ChaosStep& step, ChaosLicence& licence)
{
    const auto files = ctx.shownFolder().findChildFiles (juce::File::findFiles, false, "*.syx");
    // Half the time, and whenever the shown folder has no .syx files, the whole bin refuses for 1
    // + draw steps, counted down by endOfStep; otherwise one file there is locked.
    if (step.chance (0, 0.5) || files.isEmpty())
    {
        ctx.bench.bin.setRefusing (true);
        binRefusingSteps = 1 + step.pick (1, 4);
        licence.events.add ("for " + juce::String (binRefusingSteps) + " steps");
        return;
    }
    const auto file = files[step.pick (2, files.size())];
    ctx.bench.bin.lock (file);
    licence.events.add ("locked " + file.getFileName());
}

void ChaosFaults::endOfStep()
{
    // race and lost end their step first; then the tagged slow answers armed by prepare are
    // withdrawn, so a later step meets only faults it asked for.
    race.endOfStep();
    lost.endOfStep();
    // Left armed, they would shape the answers of a later step that never asked for them.
    if (slowSynth >= 0)
        ctx.world.synth (slowSynth).withdrawFaults (slowTag);
    slowSynth = -1;
    // The count reaches zero on the last refusing step's end: with 2, the first endOfStep leaves 1
    // and the second turns refusing off.
    if (binRefusingSteps > 0 && --binRefusingSteps == 0)
        ctx.bench.bin.setRefusing (false);
}

// Separate bits of `r` choose each part: the folder ((r >> 3) % 2 when r % 5 == 0 or the shown
// folder is gone), the change ((r >> 6) % 7), the file ((r >> 9)), the preset's model ((r >> 20) %
// 4) and its name ((r >> 12) % 30). Changes 5 and 6 both fall to the default, making a new file
// twice as likely as any other change.
void ChaosFaults::fileFault (juce::uint32 r, ChaosLicence& licence)
{
    const auto folders = ctx.world.libraryFolders();
    auto folder = ctx.shownFolder();
    if (r % 5 == 0 || ! folder.isDirectory())
        folder = ctx.world.addableFolders()[(r >> 3) % 2];
    if (! folder.isDirectory())
        return;

    auto& model = ctx.model.folder (folder);
    juce::StringArray names;
    // Dot-named files are never picked; with none left, the name "External.syx" is used.
    for (const auto& [name, bytes] : model.files)
        if (! name.startsWithChar ('.'))
            names.add (name);
    const auto what = (r >> 6) % 7;
    const auto name = names.isEmpty() ? juce::String ("External.syx") : names[static_cast<int> ((r >> 9) % static_cast<juce::uint32> (names.size()))];
    auto file = folder.getChildFile (name);
    // Directories and names the model holds as links are left alone, and then nothing happens at
    // all.
    if (file.isDirectory() || model.links.count (name) > 0)
        return;
    // The second model's preset one time in four, the first otherwise.
    const auto modelIndex = static_cast<int> ((r >> 20) % 4 == 0 ? 1 : 0);
    juce::MemoryBlock bytes;

    switch (what)
    {
        case 0: // another preset in its place
            bytes = ctx.world.makePreset (modelIndex, ChaosWorld::presetNames()[static_cast<int> ((r >> 12) % 30)], 1, 2, static_cast<int> (r % 100000));
            break;
        case 1: // cut short
            // Cutting short needs bytes in the model; they are halved, e.g. 300 bytes become 150.
            if (model.files.count (name) == 0)
                return;
            bytes = model.files[name];
            bytes.setSize (bytes.getSize() / 2);
            break;
        case 2: // junk
        {
            static const char junk[] = "\xF0\x01\x02 junk \xF7 more junk";
            bytes.append (junk, sizeof (junk) - 1);
        }
            break;
        case 3: // gone
            // The model forgets the file and its name is marked stale, so nothing is written
            // afterwards.
            file.deleteFile();
            model.files.erase (name);
            licence.events.add ("removed " + name);
            ctx.model.staleNames[folder.getFullPathName()].insert (name);
            return;
        case 4: // a folder in its place
            // The model now lists a subfolder under that name instead of a file.
            file.deleteFile();
            file.createDirectory();
            model.files.erase (name);
            model.subfolders.insert (name);
            licence.events.add ("folder in place of " + name);
            ctx.model.staleNames[folder.getFullPathName()].insert (name);
            return;
        default: // a new preset from elsewhere
        {
            // A new name "External N.syx" with N from 0 to 49; if a folder has that name, nothing
            // happens.
            file = folder.getChildFile ("External " + juce::String ((r >> 12) % 50) + ".syx");
            if (file.isDirectory())
                return;
            bytes = ctx.world.makePreset (modelIndex, "External", 1 + static_cast<int> ((r >> 16) % 3), 3, static_cast<int> (r % 100000));
            break;
        }
    }

    if (file.isDirectory())
        return;
    // Exactly these bytes, none included: replaceWithData deletes a file it is given nothing for.
    file.deleteFile();
    file.create();
    file.appendData (bytes.getData(), bytes.getSize());
    // The model takes the bytes as read back from disk, not the bytes built.
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    model.files[file.getFileName()] = written;
    ctx.model.staleNames[folder.getFullPathName()].insert (file.getFileName());
    licence.events.add ("changed " + file.getFileName());
}

bool ChaosFaults::remakeAskedAbout (const ChaosStep& step, ChaosLicence& licence)
{
    // Acts only while a "File already exists" prompt is open, and never for a download or a drag
    // into the library.
    const auto read = ctx.bench.readPrompt();
    if (! read.has_value() || read->title != "File already exists" || step.kind == Kind::download || step.kind == Kind::dragToLibrary)
        return false;
    // The name is the text between the message's first pair of double quotes.
    const auto name = read->message.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    // The shown folder, the save target and the export target are tried in turn; the first plain
    // file (not a link on disk or in the model) with that name is replaced, and no other.
    for (const auto& file : { ctx.shownFolder().getChildFile (name), licence.saveTarget, licence.exportTarget })
    {
        auto& model = ctx.model.folder (file.getParentDirectory());
        if (file.getFileName() != name || ! file.existsAsFile() || file.isSymbolicLink() || model.links.count (name) > 0)
            continue;
        // Deleted first, so that the new file may get the freed number.
        const auto bytes = ctx.world.makePreset (0, "Saved Again", 1, 2, static_cast<int> (step.r[6] % 100000));
        // A failed delete gives up, and during() then makes an ordinary file change instead.
        if (! file.deleteFile())
            return false;
        file.create();
        file.appendData (bytes.getData(), bytes.getSize());
        ChaosModel::readEntry (file, model);
        ctx.model.staleNames[file.getParentDirectory().getFullPathName()].insert (name);
        // The answer the prompt is about to get was for the file deleted.
        licence.replacedMeanwhile.push_back ({ name, licence.answers.size() + 1 });
        licence.events.add ("another program saved " + name + " anew under the prompt");
        return true;
    }
    return false;
}

// race and lost prepare every step; the slow answers are armed only for the five phases named and
// only when a synth is current.
void ChaosFaults::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    race.prepare (step, licence);
    lost.prepare (step, licence);
    if (step.during != During::stopBox && step.during != During::unplug && step.during != During::restart
        && step.during != During::refreshDevice && step.during != During::switchDevice)
        return;
    const auto i = ctx.world.currentSynth();
    if (i < 0)
        return;
    // 150 ms plus a draw; three answers to each command are delayed, tagged so endOfStep can
    // withdraw them.
    const auto ms = 150 + step.pick (7, 400);
    for (const auto command : { Command::requestDump, Command::storePart, Command::deleteSlot })
        ctx.world.synth (i).injectFault (command, Fault::delay (ms, 3).taggedAs (slowTag));
    // Remembered so that endOfStep withdraws the faults from this synth even if another one is
    // current by then.
    slowSynth = i;
    licence.events.add ("synth " + juce::String (i) + " answers " + juce::String (ms) + " ms late");
}

// Returns true once it has done its disturbance at this moment, and false when it did nothing.
bool ChaosFaults::during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence)
{
    using Moment = ChaosSettler::Moment;

    // As soon as the job runs: what meets it depends on how many items it has.
    if (moment == Moment::jobRunning && lost.jobRunning (step, licence))
        return true;

    // At once: the dump it waits for is held, and the download gives up on it after a while.
    if (step.during == During::libraryWrite)
        return race.during (step, moment, licence);

    // Inside a job, a while after it began: at its first item or later.
    if (moment == Moment::jobRunning)
    {
        // The wait is timed from the first job-running moment seen for this step index; until the
        // drawn delay (under 1200 ms) has passed, each call returns false. With a draw of 500,
        // calls in the first 500 ms do nothing.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (jobSeenAt <= 0.0 || jobSeenStep != step.index)
        {
            jobSeenAt = now;
            jobSeenStep = step.index;
        }
        if (now - jobSeenAt < step.pick (7, 1200))
            return false;
    }

    switch (step.during)
    {
        case During::stopBox:
            // Only while a job runs, and only if the stop box could actually be clicked.
            if (moment != Moment::jobRunning || ! ctx.user.clickStopBox())
                return false;
            licence.events.add ("stop box pressed");
            return true;

        case During::unplug:
        {
            const auto i = ctx.world.currentSynth();
            // Needs the current synth plugged in; the settler runs until quiet after each change,
            // and half the time the synth comes back.
            if (i < 0 || ! ctx.world.isPluggedIn (i))
                return false;
            ctx.world.unplug (i);
            licence.events.add ("unplugged synth " + juce::String (i) + " meanwhile");
            ctx.settler.tickUntilQuiet();
            if (step.chance (6, 0.5))
            {
                ctx.world.plugIn (i);
                licence.events.add ("plugged it in again");
                ctx.settler.tickUntilQuiet();
            }
            return true;
        }

        case During::plugInOther:
            // Only at an open prompt; the first unplugged synth in index order is plugged in, and
            // with all plugged in nothing happens.
            for (int i = 0; i < ChaosWorld::synthCount; ++i)
            {
                if (moment == Moment::promptOpen && ! ctx.world.isPluggedIn (i))
                {
                    ctx.world.plugIn (i);
                    licence.events.add ("plugged in synth " + juce::String (i) + " meanwhile");
                    ctx.settler.tickUntilQuiet();
                    return true;
                }
            }
            return false;

        case During::fileFault:
            if (moment != Moment::promptOpen)
                return false;
            // Half the time, by the mix's parity, the file asked about is made again; when that is
            // not done, an ordinary file change from the step's seventh word follows.
            if (step.mix (6, 29) % 2 == 0 && remakeAskedAbout (step, licence))
                return true;
            fileFault (step.r[6], licence);
            return true;

        case During::restart:
            // A restart happens at whichever moment calls first.
            ChaosActions (ctx).restart (licence);
            licence.events.add ("the program quit and started again meanwhile");
            return true;

        case During::refreshDevice:
            if (moment != Moment::jobRunning)
                return false;
            // The event notes whether the menu offered the item at all.
            licence.events.add (ctx.user.chooseFromAppMenu ("Refresh Device") ? "Refresh Device meanwhile" : "Refresh Device not offered");
            return true;

        case During::switchDevice:
        {
            if (moment != Moment::jobRunning)
                return false;
            // Opens the connection menu and takes the first enabled entry that is neither the
            // current model, an entry ending in "...", nor "Disconnect"; when none is found or
            // choosing it fails, an open menu is dismissed. True either way.
            const auto current = ctx.currentModel().name;
            ctx.bench.click (ctx.bench.connectionPill());
            RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 1000);
            juce::String other;
            for (const auto& item : ctx.bench.readMenu())
                if (item.enabled && item.text != current && other.isEmpty() && ! item.text.endsWith ("...") && item.text != "Disconnect")
                    other = item.text;
            if (other.isNotEmpty() && ctx.bench.tryPickMenuItem (other, 500))
                licence.events.add ("switched to " + other + " meanwhile");
            else if (ctx.bench.isMenuOpen())
                ctx.bench.dismissMenu();
            return true;
        }

        case During::nothing:
        case During::diskFull:
        // libraryWrite never gets here, since it returned to race.during above.
        case During::libraryWrite:
        case During::lostMessage:
        case During::oddEntry:
            return false;
    }
    return false;
}
