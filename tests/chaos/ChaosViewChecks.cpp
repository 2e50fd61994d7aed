/*
 * Compares the idle window against the walk's model of the world and returns each broken invariant
 * as a sentence. The device pane's rows are compared with the model's slots of the current synth,
 * the library pane's rows with the model's files of the shown folder, and the status line's counts
 * with the tally of what the step did. The counts are checked only when the step replaced the
 * sentinel the walk put in the status line. Names of files the world changed are kept stale until
 * the status line tells that the folder was read again.
 */
#include "ChaosViewChecks.h"

#include "ChaosOddEntries.h"
#include "ChaosPresets.h"

#include <regex>

namespace
{
// The numbers a pattern takes from the text; empty when it does not match.
std::vector<int> match (const juce::String& text, const char* pattern)
{
    // regex_match needs the whole text to match; each group becomes a number through getIntValue,
    // so "Deleted 3 of 5" against "Deleted (\\d+) of \\d+" gives {3}, and a text group such as a
    // name gives its own, usually meaningless, value.
    std::smatch m;
    const auto s = text.toStdString();
    if (! std::regex_match (s, m, std::regex (pattern)))
        return {};
    std::vector<int> numbers;
    for (size_t i = 1; i < m.size(); ++i)
        numbers.push_back (juce::String (m[i].str()).getIntValue());
    return numbers;
}
} // namespace

juce::StringArray ChaosViewChecks::check (const ChaosStep& step, const ChaosLicence& licence, const ChaosTally& tally,
                                          const juce::String& sentinel)
{
    faults.clear();
    const auto status = ctx.bench.getStatusText();
    checkDevicePane();
    // The folder counts as read only when the status line says so and the world did not itself
    // change files this step; otherwise stale names stay stale.
    checkLibraryPane (readTheFolder (step, status) && ! tally.worldChangedFiles);
    // A status still equal to the sentinel means the step wrote no status, so there are no counts
    // to check.
    if (status != sentinel)
        checkStatus (status, licence, tally);
    faults.addArray (ChaosOddEntries (ctx).judgeStatus (step, licence, status));
    return faults;
}

void ChaosViewChecks::checkDevicePane()
{
    auto& pane = ctx.device();
    // Compared only with connection state 1, nothing loading and the slot names known; otherwise
    // the pane may legitimately still show earlier rows.
    if (ctx.connectionState() != 1 || pane.loading || ! pane.areSlotNamesKnown())
        return;

    const auto i = ctx.world.currentSynth();
    if (i < 0)
    {
        faults.add ("the device pane lists slots of a device that is none of the world's synths");
        return;
    }
    if (! ctx.world.isPluggedIn (i))
    {
        faults.add ("the window shows an unplugged synth connected: synth " + juce::String (i));
        return;
    }

    const auto& model = ctx.world.synth (i).getModel();
    const auto& m = ctx.model.synths[static_cast<size_t> (i)];
    if (pane.allSlots.size() != model.slotCount)
    {
        faults.add ("the device pane lists the wrong number of slots: " + juce::String (pane.allSlots.size()));
        return;
    }
    // Every row is compared, but at most three differences are reported, to keep the report short.
    int reported = 0;
    for (const auto& row : pane.allSlots)
    {
        // Rows with a slot out of range, or one the model marks as uncertain, are skipped.
        if (row.slot < 1 || row.slot > model.slotCount || m.uncertain.count (row.slot) > 0)
            continue;
        const auto& bytes = m.slots[static_cast<size_t> (row.slot - 1)];
        // A slot whose bytes give no name is expected as an empty row with category -1, and the
        // category is compared only when there is a name.
        const auto name = ChaosPresets::nameOf (model, bytes).value_or (juce::String());
        const auto category = name.isEmpty() ? -1 : ChaosPresets::categoryOf (model, bytes);
        // Trailing spaces in the pane's name are ignored.
        if (row.name.trimEnd() != name || (name.isNotEmpty() && row.category != category))
        {
            if (++reported <= 3)
                faults.add ("the device pane differs from the synth: slot " + juce::String (row.slot) + " as \"" + row.name + "\" (category "
                            + juce::String (row.category) + "); synth " + juce::String (i) + " holds \"" + name + "\" (category "
                            + juce::String (category) + ")");
        }
    }
}

bool ChaosViewChecks::readTheFolder (const ChaosStep& step, const juce::String& status)
{
    using Kind = ChaosStep::Kind;
    // Every kind is listed without a default, so each kind has to be placed in one of the two
    // groups.
    switch (step.kind)
    {
        case Kind::refreshLibrary: return status == "Library refreshed";
        case Kind::switchFolder:
        case Kind::addFolder: return status.startsWith ("Library location set to ");
        case Kind::undoFolderRemoval: return status == "Folder removal undone";
        case Kind::importFiles: return status.startsWith ("Imported ");
        // A restart always reads the shown folder anew.
        case Kind::restart: return true;
        case Kind::clickLibraryRow: case Kind::clickDeviceRow: case Kind::dragSelectLibrary: case Kind::dragSelectDevice:
        case Kind::filterLibrary: case Kind::filterDevice: case Kind::categoryLibrary: case Kind::categoryDevice:
        case Kind::escapeKey: case Kind::deleteKey: case Kind::keysAfterClick: case Kind::upload: case Kind::download: case Kind::dragToDevice:
        case Kind::dragToLibrary: case Kind::renameDevicePreset: case Kind::deleteDevicePresets: case Kind::renameLibraryPreset:
        case Kind::saveAs: case Kind::moveToBin: case Kind::exportBank: case Kind::removeFolder: case Kind::slotNumberToggle:
        case Kind::deviceMenu: case Kind::connectToggle: case Kind::refreshDevice: case Kind::selectAllOnDevice:
        case Kind::clearSelection: case Kind::unplugSynth: case Kind::plugInSynth: case Kind::deviceFault:
        case Kind::unsolicitedDump: case Kind::libraryFileFault: case Kind::binRefuses: case Kind::oddEntry: case Kind::count:
            break;
    }
    return false;
}

void ChaosViewChecks::checkLibraryPane (bool folderWasRead)
{
    auto& pane = ctx.library();
    const auto path = pane.currentFolder;
    if (path.isEmpty())
    {
        if (! pane.allLibrary.isEmpty())
            faults.add ("the library pane lists rows without a folder");
        return;
    }
    const juce::File folder (path);
    if (! folder.isDirectory())
        return; // a folder gone from disk keeps its rows until another is shown

    // Files the world changed show as they were until the program reads the folder again.
    auto& stale = ctx.model.staleNames[folder.getFullPathName()];
    if (folderWasRead)
        stale.clear();

    const auto& model = ctx.currentModel();
    juce::StringArray expected, shown;
    // A file is expected only when it ends in .syx, is not stale and holds a preset of the current
    // model; a preset without a name is listed under its file name, so "Pad.syx" of category 3 is
    // expected as "Pad.syx | Pad | 3".
    for (const auto& [name, bytes] : ctx.model.folder (folder).files)
    {
        if (! name.endsWith (".syx") || stale.count (name) > 0 || ! ChaosPresets::isPreset (model, bytes))
            continue;
        const auto presetName = ChaosPresets::nameOf (model, bytes).value_or (juce::File (name).getFileNameWithoutExtension());
        expected.add (name + " | " + presetName + " | " + juce::String (ChaosPresets::categoryOf (model, bytes)));
    }
    for (const auto& p : pane.allLibrary)
    {
        if (p.file.getParentDirectory() != folder)
        {
            faults.add ("the library pane lists a file of another folder: " + p.file.getFullPathName());
            continue;
        }
        // Stale files are left out on both sides, because their shown rows may hold their old
        // contents.
        if (stale.count (p.file.getFileName()) == 0)
            shown.add (p.file.getFileName() + " | " + p.name + " | " + juce::String (p.category));
    }
    // Sorted case-sensitively, so "Pad" and "pad" stay distinct and both lists line up in the same
    // order.
    expected.sort (false);
    shown.sort (false);
    if (expected == shown)
        return;

    // The lists of missing and extra rows ignore counts: a row shown twice fails the comparison
    // above but appears in neither list.
    juce::StringArray missing, extra;
    for (const auto& e : expected)
        if (! shown.contains (e))
            missing.add (e);
    for (const auto& s : shown)
        if (! expected.contains (s))
            extra.add (s);
    faults.add ("the library pane's rows differ from the shown folder's presets: " + model.modelName + ", missing ["
                + missing.joinIntoString ("; ") + "], not in the folder [" + extra.joinIntoString ("; ") + "]");
}

int ChaosViewChecks::countFor (const std::set<juce::String>& slots)
{
    // Each "synth:slot" is held once by the set, so a slot stored twice in a step counts once.
    return static_cast<int> (slots.size());
}

void ChaosViewChecks::checkStatus (const juce::String& status, const ChaosLicence&, const ChaosTally& tally)
{
    // A claim passes when equal, or when less is allowed and less is said: said 3 against done 5
    // passes only when loose.
    auto claim = [&] (const juce::String& what, int said, int done, bool mayBeLess)
    {
        if (said == done || (mayBeLess && said < done))
            return;
        faults.add ("the status line misreports what happened: \"" + status + "\", but " + juce::String (done) + " " + what);
    };

    const auto stored = countFor (tally.storedSlots);
    const auto deleted = countFor (tally.deletedSlots);
    // Counts may fall short when the device may have given up or a job was taken up again, since
    // the status line then tells of less than was done.
    const auto loose = tally.deviceMayHaveGivenUp || tally.severalJobs;

    for (const auto* p : { "Downloaded (\\d+) presets? to library", "Download stopped - saved (\\d+) presets?",
                           "Download cancelled - saved (\\d+) presets?", "Download stopped - .* disconnected \\(saved (\\d+) presets?\\)" })
    {
        // The number said must lie between the writes and the writes plus overwrites, as an
        // overwrite may leave a file byte for byte as it was: with 4 writes and 2 overwrites, 4 to
        // 6 passes; with several jobs, fewer than the writes pass too.
        if (const auto n = match (status, p); ! n.empty())
            if ((n[0] < tally.downloadWrites && ! tally.severalJobs) || n[0] > tally.downloadWrites + tally.downloadOverwrites)
                faults.add ("the status line misreports what happened: \"" + status + "\", but " + juce::String (tally.downloadWrites)
                            + " files were written");
    }
    // The optional "s" in "presets?" lets the singular and the plural wording both match.
    for (const auto* p : { "Uploaded (\\d+) presets? to .*: slots? .*", "Uploaded (\\d+) of \\d+ presets? to .*",
                           "Upload stopped - uploaded (\\d+) of \\d+", "Upload stopped - .* disconnected \\(uploaded (\\d+) of \\d+\\)" })
        if (const auto n = match (status, p); ! n.empty())
            claim ("presets were stored", n[0], stored, loose);
    for (const auto* p : { "Deleted (\\d+) presets? from .*", "Deleted (\\d+) of \\d+", "Delete stopped - deleted (\\d+) of \\d+",
                           "Delete stopped - .* disconnected \\(deleted (\\d+) of \\d+\\)" })
        if (const auto n = match (status, p); ! n.empty())
            claim ("slots were emptied", n[0], deleted, loose);
    if (const auto n = match (status, "Imported (\\d+) files? into .*"); ! n.empty())
        claim ("files were written", n[0], tally.imports, false);
    // This wording claims zero files, so any import at all breaks it.
    if (status.startsWith ("No new files imported into"))
        claim ("files were written", 0, tally.imports, false);
    if (const auto n = match (status, "Moved (\\d+) presets? to Bin.*"); ! n.empty())
        claim ("files went to the bin", n[0], tally.binned, false);

    if (status.startsWith ("Exported "))
    {
        // The path is the text between " presets to " and the last " (": "Exported 5 presets to
        // /a/b.syx (x)" gives "/a/b.syx" and a count of 5.
        const auto path = status.fromFirstOccurrenceOf (" presets to ", false, false).upToLastOccurrenceOf (" (", false, false);
        const auto said = status.fromFirstOccurrenceOf ("Exported ", false, false).getIntValue();
        juce::MemoryBlock bytes;
        // A missing file leaves the bytes empty, and the existence test below reports it in any
        // case.
        juce::File (path).loadFileAsData (bytes);
        const auto exported = static_cast<int> (ChaosPresets::bankPresets (ctx.currentModel(), bytes).size());
        if (! juce::File (path).existsAsFile() || exported != said)
            faults.add ("the status line misreports what happened: \"" + status + "\", but the file holds " + juce::String (exported) + " presets");
    }
    if (status.startsWith ("Saved preset to ") && ! juce::File (status.fromFirstOccurrenceOf ("Saved preset to ", false, false)).existsAsFile())
        faults.add ("the status line misreports what happened: \"" + status + "\", but there is no such file");
    if (const auto n = match (status, "Renamed slot (\\d+) to (.*)"); ! n.empty())
    {
        const auto i = ctx.world.currentSynth();
        // The name is everything after the first " to ".
        const auto name = status.fromFirstOccurrenceOf (" to ", false, false);
        // Without a current synth, or with a slot number outside 1..360, the claim is not checked.
        if (i >= 0 && n[0] >= 1 && n[0] <= 360
            && ChaosPresets::nameOf (ctx.world.synth (i).getModel(), ctx.model.synths[static_cast<size_t> (i)].slots[static_cast<size_t> (n[0] - 1)]).value_or (juce::String()) != name)
            faults.add ("the status line misreports what happened: \"" + status + "\", but the synth's slot holds another name");
    }
}
