/*
 * Builds steps from a seed alone. random hashes seed, stream and position with splitmix. make uses
 * stream 1 + index, with positions 0 to 7 for the step's numbers, 100 for its kind, 101 for what
 * happens during it, and 102 for a bias toward the names a write takes. Kinds and durings are
 * drawn from weight tables by walking down their weights. World faults get no during. The tables
 * also give the names describe prints.
 */
#include "ChaosStep.h"

namespace
{
using Kind = ChaosStep::Kind;
using During = ChaosStep::During;

// splitmix64: every number is a function of the seed and its position only.
juce::uint64 splitmix (juce::uint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Weighted
{
    Kind kind;
    int weight;
    const char* name;
};

// How often each step comes, and its name in the walk's listing.
const Weighted kinds[] = {
    { Kind::clickLibraryRow, 9, "click library row" },
    { Kind::clickDeviceRow, 9, "click device row" },
    { Kind::dragSelectLibrary, 3, "drag-select library" },
    { Kind::dragSelectDevice, 3, "drag-select device" },
    { Kind::filterLibrary, 2, "filter library" },
    { Kind::filterDevice, 2, "filter device" },
    { Kind::categoryLibrary, 1, "category library" },
    { Kind::categoryDevice, 1, "category device" },
    { Kind::escapeKey, 2, "Escape" },
    { Kind::deleteKey, 1, "Delete key" },
    { Kind::keysAfterClick, 3, "keys after a click" },
    { Kind::upload, 8, "upload" },
    { Kind::download, 8, "download" },
    { Kind::dragToDevice, 4, "drag to device" },
    { Kind::dragToLibrary, 4, "drag to library" },
    { Kind::renameDevicePreset, 3, "rename on device" },
    { Kind::deleteDevicePresets, 3, "delete on device" },
    { Kind::renameLibraryPreset, 3, "rename in library" },
    { Kind::saveAs, 2, "save as" },
    { Kind::moveToBin, 2, "move to bin" },
    { Kind::importFiles, 3, "import" },
    { Kind::exportBank, 2, "export" },
    { Kind::addFolder, 1, "add folder" },
    { Kind::switchFolder, 2, "switch folder" },
    { Kind::removeFolder, 1, "remove folder" },
    { Kind::undoFolderRemoval, 1, "undo folder removal" },
    { Kind::refreshLibrary, 1, "refresh library" },
    { Kind::slotNumberToggle, 1, "slot # toggle" },
    { Kind::deviceMenu, 2, "device menu" },
    { Kind::connectToggle, 1, "disconnect or reconnect" },
    { Kind::refreshDevice, 1, "refresh device" },
    { Kind::selectAllOnDevice, 1, "select all on device" },
    { Kind::clearSelection, 1, "clear selection" },
    { Kind::restart, 1, "quit and restart" },
    { Kind::unplugSynth, 2, "unplug synth" },
    { Kind::plugInSynth, 3, "plug in synth" },
    { Kind::deviceFault, 5, "device fault" },
    { Kind::unsolicitedDump, 1, "unsolicited dump" },
    { Kind::libraryFileFault, 3, "library file fault" },
    { Kind::binRefuses, 1, "bin refuses" },
    { Kind::oddEntry, 2, "odd entry" },
};

struct WeightedDuring
{
    During during;
    int weight;
    const char* name;
};

// Transfers are where a stop or an unplug means most: more of them come there.
const WeightedDuring transferDurings[] = {
    { During::nothing, 34, "" },
    { During::libraryWrite, 10, "library write" },
    { During::stopBox, 16, "stop box" },
    { During::unplug, 13, "unplug" },
    { During::plugInOther, 6, "plug in another" },
    { During::fileFault, 5, "file fault" },
    { During::diskFull, 5, "disk full" },
    { During::restart, 4, "quit and restart" },
    { During::refreshDevice, 4, "refresh device" },
    { During::switchDevice, 3, "switch device" },
    { During::lostMessage, 8, "lost message" },
    { During::oddEntry, 10, "odd entry" },
};

// Durings for steps that are no transfers. Entries of weight 0 are never drawn here, and the
// weights add up to 106.
const WeightedDuring durings[] = {
    { During::restart, 1, "quit and restart" },
    { During::refreshDevice, 0, "refresh device" },
    { During::switchDevice, 0, "switch device" },
    { During::nothing, 71, "" },
    { During::stopBox, 8, "stop box" },
    { During::unplug, 7, "unplug" },
    { During::plugInOther, 4, "plug in another" },
    { During::fileFault, 5, "file fault" },
    { During::diskFull, 4, "disk full" },
    { During::libraryWrite, 0, "library write" },
    { During::lostMessage, 0, "lost message" },
    { During::oddEntry, 6, "odd entry" },
};

template <typename Table>
int totalWeight (const Table& table)
{
    int total = 0;
    for (const auto& t : table)
        total += t.weight;
    return total;
}
} // namespace

// The stream is multiplied by a constant and xored with the hashed seed, and n is added before the
// last hash, so each seed, stream and position gives its own number.
juce::uint64 ChaosStep::random (juce::uint64 seed, juce::uint64 stream, juce::uint64 n)
{
    return splitmix (splitmix (splitmix (seed) ^ (stream * 0xD6E8FEB86659FD93ull)) + n);
}

// Shifts r[i] up 20 bits, xors in n + 1 and hashes, so each n gives the same step a different
// number; i wraps modulo 8, as in pick.
juce::uint32 ChaosStep::mix (int i, int n) const noexcept
{
    return static_cast<juce::uint32> (splitmix ((static_cast<juce::uint64> (r[static_cast<size_t> (i) % r.size()]) << 20)
                                                ^ static_cast<juce::uint64> (n + 1)));
}

ChaosStep ChaosStep::make (juce::uint64 seed, int index)
{
    ChaosStep step;
    step.index = index;
    // Each number keeps bits 16 to 47 of its hash.
    for (size_t i = 0; i < step.r.size(); ++i)
        step.r[i] = static_cast<juce::uint32> (random (seed, 1 + static_cast<juce::uint64> (index), i) >> 16);

    // The kind weights add up to 109. For k = 20, clickLibraryRow takes 9 and leaves 11, and
    // clickDeviceRow takes 9 and leaves 2. Since 2 < 3, the kind is dragSelectLibrary.
    auto k = static_cast<int> (random (seed, 1 + static_cast<juce::uint64> (index), 100) % static_cast<juce::uint64> (totalWeight (kinds)));
    for (const auto& w : kinds)
    {
        if (k < w.weight)
        {
            step.kind = w.kind;
            break;
        }
        k -= w.weight;
    }

    if (! step.isWorldFault())
    {
        const auto transfer = step.kind == Kind::upload || step.kind == Kind::download || step.kind == Kind::dragToDevice
                              || step.kind == Kind::dragToLibrary || step.kind == Kind::renameDevicePreset
                              || step.kind == Kind::deleteDevicePresets;
        const auto pickFrom = [&] (const auto& table)
        {
            auto d = static_cast<int> (random (seed, 1 + static_cast<juce::uint64> (index), 101) % static_cast<juce::uint64> (totalWeight (table)));
            for (const auto& w : table)
            {
                if (d < w.weight)
                    return w.during;
                d -= w.weight;
            }
            return During::nothing;
        };
        step.during = transfer ? pickFrom (transferDurings) : pickFrom (durings);
        // The user's own write and the odd entries are about the names a
        // write takes: the steps that write meet them more often.
        const auto r = random (seed, 1 + static_cast<juce::uint64> (index), 102) % 8;
        if (step.during == During::nothing && r >= 2)
        {
            if (step.kind == Kind::download || step.kind == Kind::dragToLibrary)
                step.during = r == 7 ? During::oddEntry : During::libraryWrite;
            if (step.kind == Kind::renameLibraryPreset || step.kind == Kind::saveAs || step.kind == Kind::exportBank
                || step.kind == Kind::importFiles)
                step.during = During::oddEntry;
        }
    }
    return step;
}

// With `only`, the steps come in the listed order with their own indices, so a step replays just
// as it ran in the full walk. Duplicates give duplicate steps, and count is ignored.
std::vector<ChaosStep> ChaosStep::makeWalk (juce::uint64 seed, int count, const std::vector<int>& only)
{
    std::vector<ChaosStep> steps;
    if (! only.empty())
    {
        for (auto i : only)
            steps.push_back (make (seed, i));
        return steps;
    }
    for (int i = 0; i < count; ++i)
        steps.push_back (make (seed, i));
    return steps;
}

const char* ChaosStep::nameOf (Kind kind)
{
    for (const auto& w : kinds)
        if (w.kind == kind)
            return w.name;
    return "?";
}

// transferDurings lists every During, so each gets its name here; "?" answers for anything else.
const char* ChaosStep::nameOf (During during)
{
    for (const auto& w : transferDurings)
        if (w.during == during)
            return w.name;
    return "?";
}

// For example "#12 upload (during: stop box)"; a step with no during gets no parenthesis.
juce::String ChaosStep::describe() const
{
    juce::String text;
    text << "#" << index << " " << nameOf (kind);
    if (during != During::nothing)
        text << " (during: " << nameOf (during) << ")";
    return text;
}
