/*
 * Plants odd entries (broken links, links to presets, folders, read-only presets) where a step's
 * job will write or rename, then judges what the job did with them. prepare places one anywhere in
 * the shown folder. beforeDownload, beforeRename and beforeChooser aim at the exact file their job
 * will touch. Every placement goes through put, which changes the disk, rereads that entry into
 * the model, marks it stale and logs an event in the licence. judgeFolder and judgeStatus then
 * look for links replaced without a question and for read-only presets refused a rename to a free
 * name.
 */
#include "ChaosOddEntries.h"

#include "ChaosPresets.h"

#include "core/PresetFile.h"
#include "workflows/DownloadWorkflow.h"

using Kind = ChaosStep::Kind;
using During = ChaosStep::During;

namespace
{
juce::String where (const juce::File& file)
{
    return file.getParentDirectory().getFileName() + "/" + file.getFileName();
}

const char* describe (bool broken)
{
    return broken ? "a broken link" : "a link";
}
} // namespace

ChaosOddEntries::Odd ChaosOddEntries::oddOf (juce::uint32 r)
{
    // Weights: 4 in 10 broken link, 2 link, 2 folder, 2 read-only. For example, r = 27 gives 7, a
    // folder.
    switch (r % 10)
    {
        case 0: case 1: case 2: case 3: return Odd::brokenLink;
        case 4: case 5: return Odd::link;
        case 6: case 7: return Odd::folder;
        default: return Odd::readOnly;
    }
}

void ChaosOddEntries::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    if (step.kind == Kind::oddEntry)
    {
        placeAnywhere (step, licence);
        return;
    }
    // During oddEntry, steps of these kinds get nothing from prepare; an oddEntry step of its own
    // still places one.
    const auto hooked = step.kind == Kind::download || step.kind == Kind::dragToLibrary || step.kind == Kind::renameLibraryPreset
                        || step.kind == Kind::saveAs || step.kind == Kind::exportBank || step.kind == Kind::importFiles;
    if (step.during == During::oddEntry && ! hooked)
        placeAnywhere (step, licence);
}

void ChaosOddEntries::placeAnywhere (const ChaosStep& step, ChaosLicence& licence)
{
    // Separate bit fields of r decide separately: bits 4-5 the kind of target, bits from 6 up the
    // row, name or target, bits 20-21 the prefix.
    const auto r = step.mix (7, 1);
    const auto folder = ctx.shownFolder();
    if (! folder.isDirectory())
        return;

    auto odd = oddOf (r);
    juce::File file;
    switch ((r >> 4) % 4)
    {
        case 0:
        {
            // What a download of a device row writes, a selected row's mostly.
            auto& pane = ctx.device();
            const auto selected = pane.list.getSelectedRows();
            const auto n = ChaosUser::rowCount (pane);
            // With a selection, three picks in four (bits 6-7 not both zero) take a selected row;
            // otherwise any row. An empty pane gives -1, which downloadFile turns into no file.
            const auto row = ! selected.isEmpty() && ((r >> 6) & 3) != 0 ? selected[static_cast<int> ((r >> 8) % static_cast<juce::uint32> (selected.size()))]
                             : n > 0 ? static_cast<int> ((r >> 8) % static_cast<juce::uint32> (n)) : -1;
            // One time in four (bits 20-21 zero) the prefix setting is flipped, so the planted
            // name then differs from what the download itself would write.
            const auto prefix = ctx.bench.getProcessor().addSlotNumPrefix != (((r >> 20) % 4) == 0);
            file = downloadFile (folder, row, prefix);
            break;
        }
        case 1:
        {
            // What a rename to one of the walk's names writes.
            static const juce::StringArray names { "Init", "Warm Pad", "Renamed", "Lead", "pad", "New One", "Keys" };
            file = folder.getChildFile (makeLegalPresetFileName (names[static_cast<int> ((r >> 8) % 7)]) + ".syx");
            break;
        }
        case 2:
        {
            // Where a save as or an export writes.
            const auto outside = ctx.world.outside();
            // Two targets lie in the shown folder and three in the outside folder; (r >> 8) % 5
            // picks one.
            const juce::File targets[] = { folder.getChildFile ("Saved Here.syx"), folder.getChildFile ("Exported.syx"),
                                           outside.getChildFile ("Saved.syx"), outside.getChildFile ("Saved Copy.syx"),
                                           outside.getChildFile ("Bank.syx") };
            file = targets[(r >> 8) % 5];
            break;
        }
        default:
            // A preset of the folder made read-only.
            file = presetIn (folder, r >> 8, {});
            // The kind is forced to read-only here. When the folder has no preset, presetIn gives
            // an empty File and put does nothing.
            odd = Odd::readOnly;
            break;
    }
    put (file, odd, r, licence);
}

juce::File ChaosOddEntries::downloadFile (const juce::File& folder, int row, bool prefix)
{
    auto& pane = ctx.device();
    // An out-of-range row or a blank name yields an empty File, which put ignores.
    if (row < 0 || row >= ChaosUser::rowCount (pane))
        return {};
    const auto& entry = pane.visibleSlots.getReference (row);
    if (entry.name.trim().isEmpty())
        return {};
    return folder.getChildFile (DownloadWorkflow::makeFileName (entry.name.trimEnd(), entry.slot, prefix));
}

void ChaosOddEntries::beforeDownload (const ChaosStep& step, ChaosLicence& licence)
{
    // Placement needs a download grant naming at least one slot.
    if (step.during != During::oddEntry || ! licence.download.has_value() || licence.download->slots.isEmpty())
        return;
    const auto& grant = *licence.download;
    const auto r = step.mix (7, 2);
    // r picks one granted slot, while oddOf (r >> 8) takes the kind from other bits. Every listed
    // entry with that slot and a name gets the same planted file.
    const auto slot = grant.slots[static_cast<int> (r % static_cast<juce::uint32> (grant.slots.size()))];
    for (const auto& entry : ctx.device().allSlots)
        if (entry.slot == slot && entry.name.trim().isNotEmpty())
            put (grant.folder.getChildFile (DownloadWorkflow::makeFileName (entry.name.trimEnd(), slot, ctx.bench.getProcessor().addSlotNumPrefix)),
                 oddOf (r >> 8), r, licence);
}

void ChaosOddEntries::beforeRename (const ChaosStep& step, const juce::File& source, const juce::String& name, ChaosLicence& licence)
{
    if (step.during != During::oddEntry)
        return;
    // The name as the rename makes it: the typed text cut to the model's length, with the old file's slot prefix.
    const auto& model = ctx.currentModel();
    // The typed name is cut to jmin (24, nameLength) characters, trimmed and made legal; an empty
    // result plants nothing.
    const auto legal = makeLegalPresetFileName (name.substring (0, juce::jmin (24, model.nameLength)).trim());
    if (legal.isEmpty())
        return;
    // When the source carries a slot prefix, the first four characters of its old name are kept in
    // front of the new one.
    const auto prefix = parseSlotPrefix (source, model.slotCount) >= 1 ? source.getFileNameWithoutExtension().substring (0, 4) : juce::String();
    const auto target = source.getSiblingFile (prefix + legal + ".syx");
    const auto r = step.mix (7, 3);
    // A rename that keeps the same file name has no new target, so only the source is made
    // read-only.
    if (target.getFileName() == source.getFileName())
    {
        put (source, Odd::readOnly, r, licence);
        return;
    }
    // pick = r % 20: 0-3 broken link, 4-13 link to the source itself, 14 link to another preset,
    // 15-16 folder, 17-19 source made read-only.
    const auto pick = r % 20;
    if (pick < 4)
        put (target, Odd::brokenLink, r, licence);
    else if (pick < 14)
        put (target, Odd::link, r, licence, source); // the new name already leads to the preset renamed
    else if (pick < 15)
        put (target, Odd::link, r, licence, presetIn (source.getParentDirectory(), r >> 8, source));
    else if (pick < 17)
        put (target, Odd::folder, r, licence);
    else
        put (source, Odd::readOnly, r, licence);
}

void ChaosOddEntries::beforeChooser (const ChaosStep& step, ChaosLicence& licence)
{
    if (step.during != During::oddEntry)
        return;
    juce::File file;
    // A save onto its own source, an export onto one of its sources, and an import without a
    // picked file or folder are all left alone: file stays empty and put returns.
    if (step.kind == Kind::saveAs && licence.saveTarget != licence.saveSource)
        file = licence.saveTarget;
    else if (step.kind == Kind::exportBank && ! licence.exportSources.contains (licence.exportTarget))
        file = licence.exportTarget;
    else if (step.kind == Kind::importFiles && ! licence.importPicked.isEmpty() && licence.importFolder.isDirectory())
        file = licence.importFolder.getChildFile (licence.importPicked.getFirst().getFileName());
    const auto r = step.mix (7, 4);
    put (file, oddOf (r), r, licence);
}

juce::File ChaosOddEntries::presetIn (const juce::File& folder, juce::uint32 r, const juce::File& except)
{
    // Candidates are .syx files that are not links, hold a preset of the current model, and are
    // not except.
    juce::Array<juce::File> presets;
    for (const auto& [name, bytes] : ctx.model.folder (folder).files)
        if (name.endsWith (".syx") && ctx.model.folder (folder).links.count (name) == 0 && ChaosPresets::isPreset (ctx.currentModel(), bytes)
            && name != except.getFileName())
            presets.add (folder.getChildFile (name));
    return presets.isEmpty() ? juce::File() : presets[static_cast<int> (r % static_cast<juce::uint32> (presets.size()))];
}

void ChaosOddEntries::put (const juce::File& file, Odd odd, juce::uint32 r, ChaosLicence& licence, juce::File linkTo)
{
    const auto folder = file.getParentDirectory();
    // Nothing is stacked on an existing link or folder, nor placed when the path or its folder is
    // missing.
    if (file == juce::File() || ! folder.isDirectory() || file.isSymbolicLink() || file.isDirectory())
        return;
    auto& model = ctx.model.folder (folder);
    juce::String what;

    if (odd == Odd::readOnly)
    {
        if (! file.existsAsFile())
        {
            // A missing file is first written as a fresh preset under the file's own name, then
            // made read-only.
            const auto bytes = ctx.world.makePreset (0, file.getFileNameWithoutExtension(), 1, 6, static_cast<int> (r % 100000));
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }
        file.setReadOnly (true);
        what = "a read-only preset";
    }
    else
    {
        // A link with no given target points at another preset of the folder, picked with r >> 12.
        // With no such preset, or a target that is not a file, it becomes a broken link.
        if (odd == Odd::link && linkTo == juce::File())
            linkTo = presetIn (folder, r >> 12, file);
        if (odd == Odd::link && ! linkTo.existsAsFile())
            odd = Odd::brokenLink;
        // Whatever was there went elsewhere first, as a file moved to another drive.
        file.deleteFile();
        switch (odd)
        {
            case Odd::brokenLink:
                // The link at file points to a same-named entry under "Unmounted", beside the
                // outside folder.
                ctx.world.outside().getSiblingFile ("Unmounted").getChildFile (file.getFileName()).createSymbolicLink (file, true);
                what = "a broken link";
                break;
            case Odd::link:
                linkTo.createSymbolicLink (file, true);
                what = "a link to " + linkTo.getFileName();
                break;
            case Odd::folder:
            // Odd::readOnly cannot arrive here, since it is handled above; the case only completes
            // the switch.
            case Odd::readOnly:
                file.createDirectory();
                what = "a folder";
                break;
        }
    }
    // Rereading keeps the model equal to the disk. The name goes stale because the program's rows
    // may still show what was there before.
    ChaosModel::readEntry (file, model);
    ctx.model.staleNames[folder.getFullPathName()].insert (file.getFileName());
    licence.events.add (what + " under " + where (file));
}

bool ChaosOddEntries::isSameLink (const juce::String& name, const ChaosModel::Folder& before, const ChaosModel::Folder& after)
{
    const auto was = before.links.find (name);
    const auto is = after.links.find (name);
    // The link counts as the same only when it exists both before and after and holds the same
    // path.
    return was != before.links.end() && is != after.links.end() && was->second == is->second;
}

juce::StringArray ChaosOddEntries::judgeFolder (const juce::File& folder, const ChaosModel::Folder& before, const ChaosModel::Folder& after,
                                                const std::function<bool (const juce::File&)>& mayReplace)
{
    juce::StringArray faults;
    for (const auto& [name, target] : before.links)
    {
        const auto file = folder.getChildFile (name);
        const auto was = before.files.find (name);
        // A link counts as broken when its earlier bytes are missing or empty.
        const auto broken = was == before.files.end() || was->second.isEmpty();
        if (isSameLink (name, before, after))
        {
            // The program knows no link: a row of it may show its target as it was.
            const auto now = after.files.find (name);
            // The link itself is untouched, but different content behind it may still show in its
            // row, so the name is marked stale.
            if (now == after.files.end() || was == before.files.end() || ! ChaosPresets::same (now->second, was->second))
                ctx.model.staleNames[folder.getFullPathName()].insert (name);
            continue;
        }
        // A fault only when the name is now a plain file rather than a link and mayReplace does
        // not allow it. A link simply gone raises nothing here.
        if (after.files.count (name) > 0 && after.links.count (name) == 0 && ! mayReplace (file))
            faults.add (juce::String (describe (broken)) + " was replaced without a question: " + where (file) + " (it led to " + target + ")");
    }
    return faults;
}

juce::StringArray ChaosOddEntries::judgeStatus (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status)
{
    juce::StringArray faults;
    // Only library renames during nothing or oddEntry whose status reports a failed rename are
    // judged.
    if (step.kind != Kind::renameLibraryPreset || (step.during != During::nothing && step.during != During::oddEntry)
        || ! status.startsWith ("Couldn't rename "))
        return faults;
    const auto& model = ctx.currentModel();
    for (const auto& rename : licence.libraryRenames)
    {
        const auto folder = rename.source.getParentDirectory();
        const auto& now = ctx.model.folder (folder);
        const auto name = rename.source.getFileName();
        const auto legal = makeLegalPresetFileName (rename.name.substring (0, juce::jmin (24, model.nameLength)).trim());
        // Skipped: any-name renames, names that become empty, a status naming another file, and
        // sources the model does not hold as read-only.
        if (rename.name == ChaosLicence::anyName || legal.isEmpty() || status != "Couldn't rename " + name || now.readOnly.count (name) == 0)
            continue;
        const auto prefix = parseSlotPrefix (rename.source, model.slotCount) >= 1 ? rename.source.getFileNameWithoutExtension().substring (0, 4)
                                                                                 : juce::String();
        const auto target = prefix + legal + ".syx";
        // The target is free when the model has no file, subfolder or link of that name.
        const auto free = now.files.count (target) == 0 && now.subfolders.count (target) == 0 && now.links.count (target) == 0;
        const auto source = now.files.find (name);
        // A refusal is a fault only when the source holds a preset of the current model.
        if (free && source != now.files.end() && ChaosPresets::isPreset (model, source->second))
            faults.add ("a read-only preset could not be renamed to a free name: " + where (rename.source) + " to " + target);
    }
    return faults;
}
