/*
 * Judges a chaos step after it ran: the folders on disk and the synths' slots are compared with
 * the model's snapshot, and every change the step's licence doesn't explain is reported as a
 * fault. judge resets the per-step lists, gathers this step's download and upload grants plus any
 * a Resume brings back, applies the answered prompts to them, then walks each tracked folder, then
 * the bin, then each synth. The order matters: judgeFolder fills removed, which judgeBin matches
 * against new bin entries, and each snapshot is replaced once judged. Grants go into a bounded
 * history that later resumes draw on.
 */
#include "ChaosChangeJudge.h"

#include "ChaosOddEntries.h"
#include "ChaosPresets.h"
#include "support/DumpFixtures.h"

#include "core/PresetFile.h"

#include <algorithm>

namespace
{
using Command = juce::uint8;

bool contains (const std::vector<juce::MemoryBlock>& blocks, const juce::MemoryBlock& b)
{
    // Presets are compared with ChaosPresets::same, not byte for byte.
    return std::any_of (blocks.begin(), blocks.end(), [&] (const juce::MemoryBlock& x) { return ChaosPresets::same (x, b); });
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName() == b.getFullPathName();
}

bool isTemporaryName (const juce::String& name)
{
    // A preset rewrite's hidden file is "." (on Windows "~") and hex digits.
    const auto rest = name.substring (1);
    // ".3fa" and "~c0" pass the first test. "~" alone does not, since the rest must be non-empty.
    // ".cache" fails on the 'h' and has neither ".tmp" nor "_temp". Only lowercase hex digits
    // count.
    if ((name.startsWithChar ('.') || name.startsWithChar ('~')) && rest.isNotEmpty() && rest.containsOnly ("0123456789abcdef"))
        return true;
    return name.startsWithChar ('.') && (name.endsWith (".tmp") || name.contains ("_temp"));
}

// The file name in a prompt's message: what stands between its first two quotes.
juce::String quotedName (const juce::String& message)
{
    // For a message reading File "Pad.syx" already exists, this gives Pad.syx.
    return message.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
}

// The download's question about a name it found taken, answered "Overwrite".
bool isDownloadOverwrite (const ChaosLicence::Answer& a)
{
    // forLibraryWrite keeps out the same question when a library write asks it rather than a
    // download.
    return a.title == "File already exists" && a.message.endsWith ("already exists in the library folder") && a.button == "Overwrite"
           && ! a.forLibraryWrite;
}

juce::String where (const juce::File& file)
{
    // For example "Presets/Pad.syx": the parent folder's name, then the file's.
    return file.getParentDirectory().getFileName() + "/" + file.getFileName();
}
} // namespace

juce::StringArray ChaosChangeJudge::judge (const ChaosStep& step, ChaosLicence& licence, ChaosTally& tally)
{
    // Per-step lists start empty. This step's grants go in first, so downloads.front() and
    // uploads.front() still hold them at the end.
    faults.clear();
    removed.clear();
    newInBin.clear();
    downloads.clear();
    uploads.clear();
    if (licence.download.has_value())
        downloads.push_back (*licence.download);
    if (licence.upload.has_value())
        uploads.push_back (*licence.upload);
    // Resumed grants are added before readAnswers, so overwrite answers given during a resumed job
    // widen the old grants too.
    addResumedGrants (licence, tally);
    readAnswers (licence, tally);

    // The bin is skipped here and judged after every folder, because judgeBin needs the removed
    // list that the folders fill.
    const auto bin = ctx.world.binFolder();
    for (const auto& folder : ctx.world.trackedFolders())
        if (! sameFile (folder, bin))
            judgeFolder (folder, licence, tally);
    judgeBin (licence, tally);

    for (int i = 0; i < ChaosWorld::synthCount; ++i)
        judgeSynth (i, step, licence, tally);

    // What this step asked of the device may be taken up again by a resume later.
    if (licence.download.has_value())
        pastDownloads.push_back (downloads.front());
    // The history keeps the front grants as readAnswers left them, with this step's overwrite
    // answers included.
    if (licence.upload.has_value())
        pastUploads.push_back (uploads.front());
    // Only the last 30 grants of each kind stay; older ones can't be drawn on by a resume.
    while (pastDownloads.size() > 30)
        pastDownloads.pop_front();
    while (pastUploads.size() > 30)
        pastUploads.pop_front();
    return faults;
}

void ChaosChangeJudge::addResumedGrants (ChaosLicence& licence, ChaosTally& tally)
{
    for (const auto& a : licence.answers)
    {
        // Any Resume answer marks several jobs and appends that kind's whole history, chosen by
        // the title's prefix; two such answers append it twice.
        if (a.button != "Resume")
            continue;
        tally.severalJobs = true;
        if (a.title.startsWith ("Download"))
            downloads.insert (downloads.end(), pastDownloads.begin(), pastDownloads.end());
        if (a.title.startsWith ("Upload"))
            uploads.insert (uploads.end(), pastUploads.begin(), pastUploads.end());
    }
}

void ChaosChangeJudge::readAnswers (ChaosLicence& licence, ChaosTally& tally)
{
    for (size_t k = 0; k < licence.answers.size(); ++k)
    {
        // The answer's position k lets the licence tell which file held the quoted name when the
        // answer was given.
        const auto& a = licence.answers[k];
        if (isDownloadOverwrite (a))
        {
            ++tally.downloadOverwrites;
            for (auto& g : downloads)
            {
                // One given with "Don't ask me anymore" answers for every file the download finds.
                if (licence.isForTheFileThere (quotedName (a.message), k))
                    g.overwriteNames.add (quotedName (a.message));
                // overwriteAll only ever turns on: once ticked, it stays on for every grant,
                // resumed ones included.
                g.overwriteAll = g.overwriteAll || a.ticked;
                // A name replaced after this ticked answer (k < answersBefore) goes into
                // keptNotFor.
                for (const auto& r : licence.replacedMeanwhile)
                    if (a.ticked && k < r.answersBefore)
                        g.keptNotFor.addIfNotAlreadyThere (r.name);
            }
            if (a.ticked)
                tally.downloadOverwrites += 1000;
        }
        // "Slot occupied" answered "Overwrite" lets every upload grant replace occupied slots.
        if (a.title == "Slot occupied" && a.button == "Overwrite")
            for (auto& g : uploads)
                g.overwriteAgreed = true;
    }
}

juce::MemoryBlock ChaosChangeJudge::modelBytes (const juce::File& file)
{
    // The model's copy comes first, since the disk may already hold what the step wrote. A file
    // the model never knew is read from disk, and an unreadable one gives an empty block.
    auto& folder = ctx.model.folder (file.getParentDirectory());
    const auto it = folder.files.find (file.getFileName());
    if (it != folder.files.end())
        return it->second;
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void ChaosChangeJudge::judgeFolder (const juce::File& folder, ChaosLicence& licence, ChaosTally& tally)
{
    auto& before = ctx.model.folder (folder);
    // before refers into the model and is replaced by after at the end, so the next step is judged
    // against this step's result.
    auto after = ChaosModel::readFolder (folder);

    for (const auto& [name, bytes] : before.files)
        if (after.files.find (name) == after.files.end())
            removed.push_back ({ folder.getChildFile (name), bytes, before.links.count (name) > 0 ? before.links.at (name) : juce::String() });

    for (const auto& [name, bytes] : after.files)
    {
        const auto file = folder.getChildFile (name);
        const auto it = before.files.find (name);
        // A hidden temporary name is a fault even when it was already there before, and it isn't
        // judged further.
        if (isTemporaryName (name))
        {
            faults.add ("a hidden temporary file was left behind: " + where (file));
            continue;
        }
        if (it == before.files.end())
        {
            if (! explainsNewContent (file, bytes, false, licence, tally))
                faults.add ("a file appeared that nothing in the step explains: " + where (file) + " ("
                            + juce::String ((int) bytes.getSize()) + " bytes)");
        }
        else if (! ChaosPresets::same (it->second, bytes) && ! ChaosOddEntries::isSameLink (name, before, after))
        {
            // A file freed during the step and written again counts as a removal plus a new file,
            // so its new bytes need no overwrite permission.
            if (licence.freedMeanwhile.contains (file))
            {
                // Gone and then written anew: the old file is judged as removed, the new one as appeared.
                removed.push_back ({ file, it->second, before.links.count (name) > 0 ? before.links.at (name) : juce::String() });
                if (! explainsNewContent (file, bytes, false, licence, tally))
                    faults.add ("a file appeared that nothing in the step explains: " + where (file) + " ("
                                + juce::String ((int) bytes.getSize()) + " bytes)");
            }
            else if (! explainsNewContent (file, bytes, true, licence, tally))
                faults.add ("a library file changed that nothing in the step allowed: " + where (file) + " (was "
                            + juce::String ((int) it->second.getSize()) + " bytes, now " + juce::String ((int) bytes.getSize()) + ")");
        }
    }
    // Folders are compared by name only; their contents are judged when they are tracked folders
    // themselves.
    for (const auto& sub : after.subfolders)
        if (before.subfolders.find (sub) == before.subfolders.end())
            faults.add ("a folder appeared: " + where (folder.getChildFile (sub)));
    // The program deletes and moves files only, never a folder of the user's.
    for (const auto& sub : before.subfolders)
        if (after.subfolders.find (sub) == after.subfolders.end())
            faults.add ("a folder went: " + where (folder.getChildFile (sub)));
    // ChaosOddEntries judges its own entries in this folder, with mayReplace as the permission
    // test.
    faults.addArray (ChaosOddEntries (ctx).judgeFolder (folder, before, after, [&] (const juce::File& f) { return mayReplace (f, licence); }));

    before = std::move (after);
}

bool ChaosChangeJudge::explainsNewContent (const juce::File& file, const juce::MemoryBlock& bytes, bool replacing,
                                           ChaosLicence& licence, ChaosTally& tally)
{
    // Tries a download, a library rename, a save, an import and then an export, and the first that
    // accounts for the bytes wins. replacing means the name existed before: downloads then need
    // permission to overwrite, while renames, saves and exports need an answer since the last
    // replacement. Imports only explain new files.
    const auto folder = file.getParentDirectory();

    for (const auto& g : downloads)
    {
        if (! sameFile (folder, g.folder))
            continue;
        if (replacing && ! g.mayOverwrite (file.getFileName()))
            continue;
        if (bytes.isEmpty() && ! replacing)
            return true; // a file created for a dump that never came (the Part leaves it)
        // Several granted slots may hold the same preset: any of them may have given the file.
        if (const auto slots = downloadedSlots (g, bytes); ! slots.isEmpty())
        {
            ++tally.downloadWrites;
            // A replacing write keeps the name it replaced, so only a new file's name is checked
            // against the presets. A misnamed download is reported but still counts as explained.
            bool named = replacing;
            for (auto slot : slots)
                named = named || isNamedAfter (file, g.synth, slot, bytes);
            if (! named)
                faults.add ("a download is named after another preset than it holds: " + where (file) + " holds slot "
                            + juce::String (slots.getFirst()) + ", \""
                            + ChaosPresets::nameOf (ctx.world.synth (g.synth).getModel(), bytes).value_or (juce::String()) + "\"");
            return true;
        }
    }

    for (const auto& rename : licence.libraryRenames)
    {
        // A rename granted with bytes moved those bytes; otherwise it moved what the model knew at
        // the source.
        const auto source = rename.bytes.isEmpty() ? modelBytes (rename.source) : rename.bytes;
        if (sameFile (folder, rename.source.getParentDirectory()) && isRenameOf (source, bytes, rename.name)
            && (! replacing || askedSinceItCame (file, licence)))
        {
            // The read-only mark is read from the model's record for the source's name; a new file
            // without it loses the mode.
            if (ctx.model.folder (folder).readOnly.count (rename.source.getFileName()) > 0 && ! ChaosModel::isReadOnly (file))
                faults.add ("a read-only preset renamed lost its mode: " + where (rename.source) + " to " + file.getFileName());
            return true;
        }
    }

    // A save must hold exactly the source's bytes as the model knows them, and sit at exactly the
    // target file.
    if (licence.saveTarget != juce::File() && sameFile (file, licence.saveTarget) && ChaosPresets::same (bytes, modelBytes (licence.saveSource))
        && (! replacing || askedSinceItCame (file, licence)))
        return true;

    if (! replacing && licence.importFolder != juce::File() && sameFile (folder, licence.importFolder))
    {
        for (const auto& picked : licence.importPicked)
        {
            // The bytes must be among the contents the world holds for one of the picked files'
            // names.
            const auto it = ctx.world.importContents.find (picked.getFileName());
            if (it != ctx.world.importContents.end() && contains (it->second, bytes))
            {
                ++tally.imports;
                return true;
            }
        }
    }

    // An export must sit at the target and pass isExportedBank, which may report marker faults
    // while it checks.
    if (licence.exportTarget != juce::File() && sameFile (file, licence.exportTarget) && (! replacing || askedSinceItCame (file, licence))
        && isExportedBank (bytes, licence))
        return true;

    return false;
}

juce::Array<int> ChaosChangeJudge::downloadedSlots (const ChaosLicence::DownloadGrant& grant, const juce::MemoryBlock& bytes)
{
    juce::Array<int> found;
    if (grant.synth < 0)
        return found;
    const auto& model = ctx.world.synth (grant.synth).getModel();
    const auto written = ChaosPresets::normalise (model, bytes);
    const auto& slots = ctx.model.synths[static_cast<size_t> (grant.synth)].slots;
    for (auto slot : grant.slots)
        if (slot >= 1 && slot <= static_cast<int> (slots.size())
            && ChaosPresets::same (ChaosPresets::normalise (model, slots[static_cast<size_t> (slot - 1)]), written))
            found.add (slot);
    return found;
}

bool ChaosChangeJudge::isNamedAfter (const juce::File& file, int synth, int slot, const juce::MemoryBlock& bytes)
{
    // [the slot's "%03d_"] + the preset's name as a file name + ".syx", or,
    // beside a taken name, that name's sibling with a number in brackets. A
    // name made only of characters a file name cannot hold gives ".syx",
    // whose siblings are ".syx.syx", then ".syx(2).syx", the way a sibling
    // is named.
    const auto& model = ctx.world.synth (synth).getModel();
    // For slot 7 holding "Warm Pad", this accepts "Warm Pad.syx", "007_Warm Pad.syx" and siblings
    // such as "007_Warm Pad (2).syx". The length test asks for at least three characters, "(n)",
    // between stem and extension, and the brackets may hold digits only.
    const auto legal = juce::File::createLegalFileName (ChaosPresets::nameOf (model, bytes).value_or (juce::String()));
    const auto fileName = file.getFileName();
    for (const auto& prefix : { juce::String(), juce::String::formatted ("%03d_", slot) })
    {
        const auto named = file.getSiblingFile (prefix + legal + ".syx");
        if (fileName == named.getFileName())
            return true;
        const auto stem = named.getFileNameWithoutExtension();
        const auto extension = named.getFileExtension();
        if (fileName == stem + extension)
            return true;
        if (! fileName.startsWith (stem) || ! fileName.endsWith (extension) || fileName.length() < stem.length() + extension.length() + 3)
            continue;
        const auto sibling = fileName.substring (stem.length(), fileName.length() - extension.length()).trimStart();
        if (sibling.startsWithChar ('(') && sibling.endsWithChar (')') && sibling.substring (1, sibling.length() - 1).containsOnly ("0123456789"))
            return true;
    }
    return false;
}

bool ChaosChangeJudge::isRenameOf (const juce::MemoryBlock& source, const juce::MemoryBlock& bytes, juce::String name)
{
    // With anyName, the name is taken from the new bytes, so only the rest must match the renamed
    // source. A given name is cut to the model's name length and trimmed, as the program stores
    // it. A source that isn't a preset of the current model never matches.
    const auto& model = ctx.currentModel();
    if (! ChaosPresets::isPreset (model, source))
        return false;
    if (name == ChaosLicence::anyName)
        name = ChaosPresets::nameOf (model, bytes).value_or (juce::String());
    const auto expected = ChaosPresets::renamed (model, source, name.substring (0, model.nameLength).trim());
    return ChaosPresets::same (expected, bytes);
}

bool ChaosChangeJudge::isExportedBank (const juce::MemoryBlock& bytes, const ChaosLicence& licence)
{
    const auto& model = ctx.currentModel();
    // Sources are matched in order and may be skipped. With sources A, B and C and a bank holding
    // A then C, A matches the first source, B is passed over and C matches the third. A preset
    // found in no remaining source rejects the bank.
    const auto presets = ChaosPresets::bankPresets (model, bytes);
    const auto marked = ChaosPresets::bankSlots (model, bytes);
    // Slot numbers are kept only when the prompt about them was answered with its tick.
    bool keepSlots = false;
    for (const auto& a : licence.answers)
        keepSlots = keepSlots || (a.title == "Slot numbers found in selected preset files" && a.button == "Export" && a.ticked);
    int next = 0;
    juce::StringArray wrongMarkers;
    for (size_t k = 0; k < presets.size(); ++k)
    {
        bool matched = false;
        while (! matched && next < licence.exportSources.size())
            matched = ChaosPresets::same (ChaosPresets::join (ChaosPresets::split (modelBytes (licence.exportSources[next++]))), presets[k]);
        if (! matched)
            return false;
        const auto source = licence.exportSources[next - 1].getFileName();
        // With the tick, each preset's marker must equal its source file's slot prefix; otherwise
        // every marker must be -1.
        const auto expected = keepSlots ? ChaosPresets::slotPrefix (source, model.slotCount) : -1;
        if (k >= marked.size() || marked[k] != expected)
            wrongMarkers.add (source + " marked " + juce::String (k < marked.size() ? marked[k] : -1));
    }
    // Marker faults and a true result come only from banks of two or more presets; a single preset
    // isn't taken as an export.
    if (presets.size() >= 2 && ! wrongMarkers.isEmpty())
        faults.add ("an exported bank's slot markers differ from the files' prefixes (" + juce::String (keepSlots ? "kept" : "not kept")
                    + "): " + wrongMarkers.joinIntoString ("; "));
    return presets.size() >= 2;
}

void ChaosChangeJudge::judgeBin (ChaosLicence& licence, ChaosTally& tally)
{
    const auto bin = ctx.world.binFolder();
    auto& before = ctx.model.folder (bin);
    // Files already in the bin must stay as they were. Entries new in the bin are collected, to be
    // claimed by library files that were removed.
    auto after = ChaosModel::readFolder (bin);
    for (const auto& [name, bytes] : before.files)
    {
        const auto it = after.files.find (name);
        if (it == after.files.end() || (! ChaosPresets::same (it->second, bytes) && ! ChaosOddEntries::isSameLink (name, before, after)))
            faults.add ("a file in the bin changed or went: " + name);
    }
    for (const auto& [name, bytes] : after.files)
        if (before.files.find (name) == before.files.end())
            newInBin.push_back ({ bin.getChildFile (name), bytes, after.links.count (name) > 0 ? after.links.at (name) : juce::String() });
    for (const auto& sub : after.subfolders)
        if (before.subfolders.find (sub) == before.subfolders.end())
            faults.add ("a folder was moved to the bin: " + sub);
    // The bin's snapshot is replaced before the matching below, which only uses the collected
    // entries.
    before = std::move (after);

    const auto agreed = licence.answered ("Delete requested", "Delete");
    for (const auto& [file, bytes, link] : removed)
    {
        // A removed file counts as binned only when the delete prompt was agreed and the file was
        // a candidate.
        if (agreed && licence.binCandidates.contains (file))
        {
            const auto& lost = bytes;
            const auto& wasLink = link;
            // Links are matched by target, plain files by bytes, so a link and a plain file never
            // stand for each other.
            const auto it = std::find_if (newInBin.begin(), newInBin.end(), [&lost, &wasLink] (const Entry& e)
                                          { return wasLink.isNotEmpty() ? e.link == wasLink : e.link.isEmpty() && ChaosPresets::same (e.bytes, lost); });
            if (it != newInBin.end())
            {
                // Erasing the matched entry makes one bin entry account for one removed file only.
                newInBin.erase (it);
                ++tally.binned;
                continue;
            }
        }
        // Renamed away: its renamed bytes must be there now under the new name.
        bool renamedAway = false;
        for (const auto& rename : licence.libraryRenames)
        {
            if (! sameFile (file, rename.source))
                continue;
            // A file the step put there may have been replaced since by a
            // download told to overwrite it: the rename then moved what the
            // download wrote, and what the model knew went under that licence.
            const auto& moved = ! rename.bytes.isEmpty() && ! ChaosPresets::same (rename.bytes, bytes)
                                        && (rename.came.has_value() ? downloadedBeforeRenamed (rename, licence)
                                                                    : explainsNewContent (file, rename.bytes, true, licence, tally))
                                    ? rename.bytes
                                    : bytes;
            // The folder's snapshot was replaced in judgeFolder, so this scans the current files.
            // The rename's own bytes stand in for the removed ones only when they differ and came
            // by a download the user let overwrite.
            for (const auto& [name, now] : ctx.model.folder (file.getParentDirectory()).files)
                renamedAway = renamedAway || isRenameOf (moved, now, rename.name);
            // Or it went with the new file, which another program deleted.
            for (const auto& gone : licence.deletedByOthers)
                renamedAway = renamedAway
                              || (sameFile (gone.file.getParentDirectory(), file.getParentDirectory()) && isRenameOf (moved, gone.bytes, rename.name));
        }
        // Renamed, and the new file then replaced by a download the user told to overwrite that name.
        for (const auto& rename : licence.libraryRenames)
            if (sameFile (file, rename.source) && rename.name != ChaosLicence::anyName)
                renamedAway = renamedAway || renamedThenOverwritten (rename, licence);
        // A rename to any name is left out of the overwrite check above, because its new file name
        // can't be computed.
        if (renamedAway)
            continue;
        faults.add ("a library file was lost: " + where (file));
    }
    // Each bin entry left unclaimed is counted in one fault.
    if (! newInBin.empty())
        faults.add ("files reached the bin that no library file accounts for: " + juce::String ((int) newInBin.size()));
}

bool ChaosChangeJudge::mayReplace (const juce::File& file, const ChaosLicence& licence)
{
    // An "Overwrite" for the download, a prompt's "Overwrite" or "Replace"
    // for this name, the chooser's own question, or a rename of the entry itself.
    const auto name = file.getFileName();
    // Download permission is checked by folder and name; the chooser's question is recorded per
    // file.
    for (const auto& g : downloads)
        if (sameFile (file.getParentDirectory(), g.folder) && g.mayOverwrite (name))
            return true;
    for (const auto& a : licence.answers)
        if (a.title == "File already exists" && (a.button == "Overwrite" || a.button == "Replace") && quotedName (a.message) == name)
            return true;
    for (const auto& rename : licence.libraryRenames)
        if (sameFile (rename.source, file))
            return true;
    return licence.chooserAsked.contains (file);
}

bool ChaosChangeJudge::askedSinceItCame (const juce::File& file, const ChaosLicence& licence)
{
    const auto name = file.getFileName();
    // Each time the name was replaced during the step, an Overwrite or Replace for that name must
    // follow the replacement. With no replacement recorded, the answer is true.
    for (const auto& r : licence.replacedMeanwhile)
    {
        if (r.name != name)
            continue;
        auto asked = false;
        for (auto k = r.answersBefore; k < licence.answers.size(); ++k)
        {
            const auto& a = licence.answers[k];
            asked = asked || (a.title == "File already exists" && (a.button == "Overwrite" || a.button == "Replace") && quotedName (a.message) == name);
        }
        if (! asked)
            return false;
    }
    return true;
}

bool ChaosChangeJudge::renamedThenOverwritten (const ChaosLicence::LibraryRename& rename, const ChaosLicence& licence)
{
    const auto& source = rename.source;
    // Under a name a download awaited, the file was there only until the
    // name's next replacement: only what was answered meanwhile was for it.
    if (rename.came.has_value())
    {
        // came indexes replacedMeanwhile; only answers given while that replacement was there
        // count.
        const auto& renamed = licence.replacedMeanwhile[*rename.came].name;
        const auto [from, to] = licence.answersWhileThere (*rename.came);
        return overwriteAnswered (source.getSiblingFile (renamed), from, to, licence);
    }

    const auto& model = ctx.currentModel();
    // A source such as "012_Pad.syx" with a slot prefix of 1 or more keeps its first four
    // characters, "012_", so a rename to "Warm Pad" is looked for as "012_", then the legal form
    // of "Warm Pad", then ".syx".
    const auto prefix = ChaosPresets::slotPrefix (source.getFileName(), model.slotCount) >= 1
                            ? source.getFileNameWithoutExtension().substring (0, 4)
                            : juce::String();
    const auto renamed = prefix + makeLegalPresetFileName (rename.name.substring (0, model.nameLength).trim()) + ".syx";
    for (const auto& g : downloads)
        if (sameFile (g.folder, source.getParentDirectory()) && g.mayOverwrite (renamed))
            return true;
    return false;
}

bool ChaosChangeJudge::downloadedBeforeRenamed (const ChaosLicence::LibraryRename& rename, const ChaosLicence& licence)
{
    // A download's preset, written over the source while it held the file
    // the model knows there, on an answer given for that file.
    const auto [from, to] = licence.answersBeforeThat (rename.source.getFileName(), *rename.came);
    // Only answers given before the replacement that came under this name can have let the
    // download write over the source.
    if (! overwriteAnswered (rename.source, from, to, licence))
        return false;
    for (const auto& g : downloads)
        if (sameFile (g.folder, rename.source.getParentDirectory()) && ! downloadedSlots (g, rename.bytes).isEmpty())
            return true;
    return false;
}

bool ChaosChangeJudge::overwriteAnswered (const juce::File& file, size_t from, size_t to, const ChaosLicence& licence)
{
    // Without a download grant into the file's folder, no answer counts. Within from to to, a
    // ticked answer covers any file, and an unticked one only the file it names.
    auto granted = false;
    for (const auto& g : downloads)
        granted = granted || sameFile (g.folder, file.getParentDirectory());
    // One kept for the job covers whatever it finds from then on.
    for (auto k = from; granted && k < to && k < licence.answers.size(); ++k)
        if (const auto& a = licence.answers[k]; isDownloadOverwrite (a) && (a.ticked || quotedName (a.message) == file.getFileName()))
            return true;
    return false;
}

void ChaosChangeJudge::judgeSynth (int i, const ChaosStep& step, ChaosLicence& licence, ChaosTally& tally)
{
    auto& synth = ctx.world.synth (i);
    auto& m = ctx.model.synths[static_cast<size_t> (i)];
    const auto& model = synth.getModel();

    // Keys read "synth:slot", e.g. "0:12", so the tally's sets tell synths apart and merge repeats
    // across steps.
    for (auto slot : synth.getStoredSlots())
        tally.storedSlots.insert (juce::String (i) + ":" + juce::String (slot));
    for (auto slot : synth.getDeletedSlots())
        tally.deletedSlots.insert (juce::String (i) + ":" + juce::String (slot));

    // A fault, a stop or an unplug can cut a store or a delete off from its
    // answer: the program cannot know how that slot ended.
    const auto cutOff = synth.countFaultsUsed() > 0 || step.during != ChaosStep::During::nothing || step.kind == ChaosStep::Kind::unplugSynth
                        || step.kind == ChaosStep::Kind::restart || step.kind == ChaosStep::Kind::deviceMenu
                        || step.kind == ChaosStep::Kind::connectToggle || step.kind == ChaosStep::Kind::refreshDevice;
    // Once set, deviceMayHaveGivenUp stays set for the rest of the walk.
    tally.deviceMayHaveGivenUp = tally.deviceMayHaveGivenUp || cutOff;

    // What the program sends is well formed, always; and a real device would
    // accept it, unless a fault or a cut-off made the program send a store
    // part again that had arrived after all.
    for (const auto& r : synth.getMalformed())
        if (r.bytes.size() < 3 || (r.bytes[1] == model.manufacturerId && r.bytes[2] == model.modelId)) // a probe asks every model
            faults.add ("synth " + juce::String (i) + " received a malformed message of " + juce::String ((int) r.bytes.size()) + " bytes");
    if (! cutOff)
        for (const auto& r : synth.getRefused())
            faults.add ("synth " + juce::String (i) + " received a message a device refuses: " + r.refusal);
    // A name list request means the program read the names again, which settles older uncertainty.
    // It is cleared before this step's cut-off stores and deletes are added back.
    if (synth.countReceived (SynthProtocol::Command::requestNameList) > 0)
        m.uncertain.clear();
    // Bytes 6 and 7 of a store or delete give the slot; a message whose slot doesn't decode is
    // skipped.
    if (cutOff)
        for (const auto command : { SynthProtocol::Command::storePart, SynthProtocol::Command::deleteSlot })
            for (const auto& message : synth.getReceived (command))
                if (const auto slot = SynthProtocol::slotFromBytes (message[6], message[7]))
                    m.uncertain.insert (*slot);
    // So is one lost to a synth switched off, whatever names it read before
    // in the step: it shows the preset it sent, so nothing is stored over it unasked.
    for (const auto& message : synth.getLostWhileOff())
        if (message.size() > 7 && (message[4] == SynthProtocol::Command::storePart || message[4] == SynthProtocol::Command::deleteSlot))
            if (const auto slot = SynthProtocol::slotFromBytes (message[6], message[7]))
                m.uncertain.insert (*slot);

    // Agreement is read once from the answers; it counts only for the licensed synth, which is
    // checked below.
    const auto renameAgreed = licence.answered ("Rename sound", "Rename");
    const auto deleteAgreed = licence.answered ("Delete requested", "Delete");
    for (int slot = 1; slot <= model.slotCount; ++slot)
    {
        auto& before = m.slots[static_cast<size_t> (slot - 1)];
        auto after = ChaosModel::readSlot (ctx.world, i, slot);
        // An unchanged slot needs no licence, whatever was sent to it.
        if (ChaosPresets::same (before, after))
            continue;

        const auto beforeName = ChaosPresets::nameOf (model, before).value_or (juce::String());
        const auto afterName = ChaosPresets::nameOf (model, after).value_or (juce::String());
        const auto what = "synth " + juce::String (i) + " slot " + juce::String (slot) + " (\"" + beforeName + "\" to \"" + afterName + "\")";

        // A slot that became free needs the agreed delete on the licensed synth to have listed it.
        if (synth.isSlotFree (slot))
        {
            if (! (licence.synth == i && deleteAgreed && licence.deleteSlots.contains (slot)))
                faults.add ("a slot was emptied that nobody agreed to delete: " + what);
        }
        else
        {
            // An upload grant for this synth licenses the write when the stored bytes are among
            // the grant's contents or equal a granted file as it reads now. Replacing must also
            // have been allowed: the slot had no name, overwrite was agreed, or the old preset was
            // itself among the contents.
            const auto stored = ChaosPresets::normalise (model, after);
            bool ok = false;
            for (const auto& g : uploads)
            {
                if (g.synth != i)
                    continue;
                auto granted = contains (g.contents, stored);
                for (const auto& f : g.files)
                {
                    juce::MemoryBlock now;
                    granted = granted || (f.loadFileAsData (now) && ChaosPresets::same (ChaosPresets::normalise (model, now), stored));
                }
                const auto mayReplace = beforeName.isEmpty() || g.overwriteAgreed || contains (g.contents, ChaosPresets::normalise (model, before));
                ok = ok || (granted && mayReplace);
            }
            // Otherwise, an agreed device rename of this slot explains the write when the stored
            // bytes equal the old preset renamed. With anyName, the slot's new name is accepted as
            // given.
            for (const auto& rename : licence.deviceRenames)
            {
                if (! ok && licence.synth == i && slot == rename.slot && renameAgreed)
                {
                    const auto name = rename.name == ChaosLicence::anyName ? afterName : rename.name;
                    ok = ChaosPresets::same (stored, ChaosPresets::normalise (model, ChaosPresets::renamed (model, before, name)));
                }
            }
            if (! ok)
                faults.add ((beforeName.isEmpty() ? "a free slot was written that no upload asked for: "
                                                  : "an occupied slot was written without the user's agreement: ")
                            + what);
        }
        // The model's slot takes the new bytes, so the next step is judged from here.
        before = std::move (after);
    }
    synth.clearRecords();
}
