/*
 * Builds the world a walk runs in from its seed: synth 0 is the bench's own and three emulated
 * synths follow, along with the library folders, the folders that can be added, an incoming folder
 * of import files and an outside folder. Every random choice goes through rnd with its own stream
 * number, so one seed always gives the same world and streams drawn for one thing do not shift
 * another. setUp fills every synth's slots and every folder, and records for each import file the
 * presets an import should find. The folder lists give the judges the paths they follow.
 */
#include "ChaosWorld.h"

#include "ChaosStep.h"
#include "support/DumpFixtures.h"
#include "support/EditorTestAccess.h"

#include "core/SupportedModels.h"

#include <filesystem>

namespace
{
const ModelDescriptor& modelOf (int modelIndex)
{
    // Static, so the supported models are read once and kept for the rest of the process.
    static const auto models = getSupportedModels();
    return models[static_cast<size_t> (modelIndex)].descriptor;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Deleting first makes the file hold exactly these bytes, whatever it held before.
    file.deleteFile();
    file.create();
    file.appendData (bytes.getData(), bytes.getSize());
}
} // namespace

ChaosWorld::ChaosWorld (EditorBench& b, juce::uint64 s) : bench (b), seed (s)
{
    root = bench.folders.getRoot();
    extraSynths.push_back (std::make_unique<EmulatedSynth> (modelOf (0), 2));
    extraSynths.push_back (std::make_unique<EmulatedSynth> (modelOf (1), 1));
    extraSynths.push_back (std::make_unique<EmulatedSynth> (modelOf (1), 2));
    extraSynths.back()->setPortName ("USB MIDI Interface");
}

ChaosWorld::~ChaosWorld()
{
    // Each extra synth still plugged in is unplugged before it is destroyed.
    for (auto& s : extraSynths)
        if (s->isPluggedIn())
            bench.ports.unplug (*s);
}

juce::uint64 ChaosWorld::rnd (juce::uint64 stream, juce::uint64 n) const
{
    // Streams are shifted by 1000000, keeping the world's draws apart from lower streams drawn
    // with the same seed.
    return ChaosStep::random (seed, 1000000 + stream, n);
}

const juce::StringArray& ChaosWorld::presetNames()
{
    // Repeated names, names that differ only in case, characters a file name
    // cannot hold, and a name with none that it can. No blank names: the
    // program shows those as free slots (a known fault, being mended).
    static const juce::StringArray names { "Init", "Init", "Warm Pad", "Bass 1", "Bass/Sub", "Lead: Hot", "Keys",
                                           "Strings", "Arp Up", "Pluck", "Brass*", "Glass Bell", "Deep", "Choir",
                                           "Noise Sweep", "Drone", "Sync Lead", "Organ", "FM Bell", "Mallet", "Perc",
                                           "Pad", "pad", "Gate", "Atmos", "Vox", "Sweep FX", "Seq 1", "Chord Stab",
                                           "???", "Twenty Four Characters!!", "Lo-Fi Keys" };
    return names;
}

juce::MemoryBlock ChaosWorld::makePreset (int modelIndex, const juce::String& name, int parts, int category, int seedNumber) const
{
    // The size argument runs from 20 to 79: a seed number of 9001 gives 20 + 1 = 21.
    return joinMessages (makePresetDump (modelOf (modelIndex), name, parts, category, static_cast<size_t> (20 + seedNumber % 60),
                                         seedNumber));
}

// ---- set-up ----

void ChaosWorld::setUp()
{
    for (int i = 0; i < synthCount; ++i)
        fillSynth (i);

    for (const auto& f : libraryFolders())
        f.createDirectory();
    for (const auto& f : addableFolders())
        f.createDirectory();
    incoming().createDirectory();
    outside().createDirectory();

    // Stream 1 draws the three counts: 12..31 presets in the first folder, 4..11 in Library B and
    // 3..7 in Library C.
    fillLibrary (libraryFolders()[0], 12 + static_cast<int> (rnd (1, 0) % 20), 10);
    fillLibrary (root.getChildFile ("Library B"), 4 + static_cast<int> (rnd (1, 1) % 8), 11);
    fillLibrary (root.getChildFile ("Library C"), 3 + static_cast<int> (rnd (1, 2) % 5), 12);

    // Files of the other model only.
    const auto luskoOnly = root.getChildFile ("Lusko Only");
    for (int i = 0; i < 3; ++i)
        writeBytes (luskoOnly.getChildFile ("Lusko " + juce::String (i) + ".syx"), makePreset (1, "Lusko " + juce::String (i), 1, 2, 500 + i));

    makeImportFiles();
}

void ChaosWorld::fillSynth (int i)
{
    auto& s = synth (i);
    s.clearAllSlots();
    const auto& model = s.getModel();
    // Each synth fills a share of its slots between 0.20 and 0.89; a slot is filled when its own
    // draw, r % 1000 / 1000, falls below that share.
    const auto fill = 0.2 + static_cast<double> (rnd (20 + static_cast<juce::uint64> (i), 0) % 70) / 100.0;
    const auto& names = presetNames();
    for (int slot = 1; slot <= model.slotCount; ++slot)
    {
        const auto r = rnd (30 + static_cast<juce::uint64> (i), static_cast<juce::uint64> (slot));
        if (static_cast<double> (r % 1000) / 1000.0 >= fill)
            continue;
        // Different bits of one draw pick the name, 1..3 parts, category 0..18 and a size of
        // 20..79; the seed number is i * 1000 + slot, so synth 2's slot 7 uses 2007.
        const auto& name = names[static_cast<int> ((r >> 10) % static_cast<juce::uint64> (names.size()))];
        s.setPreset (slot, makePresetDump (model, name, 1 + static_cast<int> ((r >> 20) % 3), static_cast<int> ((r >> 24) % 19),
                                           static_cast<size_t> (20 + (r >> 30) % 60), static_cast<int> (i * 1000 + slot)));
    }
}

void ChaosWorld::fillLibrary (const juce::File& folder, int count, int stream)
{
    folder.createDirectory();
    const auto& names = presetNames();
    for (int n = 0; n < count; ++n)
    {
        const auto r = rnd (static_cast<juce::uint64> (stream), static_cast<juce::uint64> (n));
        const auto& name = names[static_cast<int> (r % static_cast<juce::uint64> (names.size()))];
        // One draw in six, those where (r >> 8) % 6 is 0, is of model 1, all the others of model
        // 0.
        const auto modelIndex = (r >> 8) % 6 == 0 ? 1 : 0;
        const auto slot = 1 + static_cast<int> ((r >> 12) % 360);
        auto fileName = juce::File::createLegalFileName (name);
        // Two draws in five change the file name: a three-digit slot prefix, as "007_Keys" for
        // slot 7, or "copy of " in front; the rest keep the plain name.
        switch ((r >> 24) % 5)
        {
            case 0: fileName = juce::String::formatted ("%03d_", slot) + fileName; break;
            case 1: fileName = "copy of " + fileName; break;
            default: break;
        }
        auto file = folder.getChildFile (fileName + ".syx");
        // Repeated names such as "Init" get a sibling name instead, so no file is overwritten.
        if (file.exists())
            file = file.getNonexistentSibling();
        writeBytes (file, makePreset (modelIndex, name, 1 + static_cast<int> ((r >> 28) % 3), static_cast<int> ((r >> 32) % 19),
                                      stream * 100 + n));
    }

    // Not presets: a preset cut short, a text file, and a folder named like a preset.
    auto cut = makePreset (0, "Cut Short", 1, 1, stream * 7);
    // Half a preset's bytes, so the file starts like a preset but ends too soon.
    cut.setSize (cut.getSize() / 2);
    writeBytes (folder.getChildFile ("junk.syx"), cut);
    writeBytes (folder.getChildFile ("notes.txt"), juce::MemoryBlock ("not a preset", 12));
    folder.getChildFile ("Folder.syx").createDirectory();
}

void ChaosWorld::makeImportFiles()
{
    const auto folder = incoming();
    // Each file's expected presets are stored under its file name alongside the list of files to
    // offer.
    auto add = [&] (const juce::String& name, const std::vector<juce::MemoryBlock>& presets, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        writeBytes (file, bytes);
        importContents[name] = presets;
        importFiles.push_back (file);
    };
    auto join = [] (std::initializer_list<juce::MemoryBlock> blocks)
    {
        juce::MemoryBlock all;
        for (const auto& b : blocks)
            all.append (b.getData(), b.getSize());
        return all;
    };

    const auto pad = makePreset (0, "Imported Pad", 2, 3, 9001);
    add ("Single Pad.syx", { pad }, pad);
    const auto lusko = makePreset (1, "Lusko Import", 1, 4, 9002);
    add ("Single Lusko.syx", { lusko }, lusko);
    const auto a = makePreset (0, "Bank One", 1, 1, 9003), b = makePreset (0, "Bank Two", 2, 2, 9004), c = makePreset (0, "Bank Three", 1, 5, 9005);
    // Markers give slots 7 and 120 before the first two presets, while the third follows unmarked.
    add ("Marked Bank.syx", { a, b, c }, join ({ bankSlotMarker (modelOf (0), 7), a, bankSlotMarker (modelOf (0), 120), b, c }));
    const auto l1 = makePreset (1, "Lusko One", 1, 1, 9006), l2 = makePreset (1, "Lusko Two", 1, 2, 9007);
    add ("Plain Bank.syx", { l1, l2 }, join ({ l1, l2 }));
    const auto i1 = makePreset (0, "Init", 1, 0, 9008), i2 = makePreset (0, "Init", 1, 0, 9009);
    // The first preset appears twice in the file, but only the two distinct presets are expected.
    add ("Same Names.syx", { i1, i2 }, join ({ i1, i2, i1 }));
    const auto keys = makePreset (0, "Keys", 1, 3, 9010);
    // Preset bytes under a .txt name, so the extension alone decides whether it is offered.
    add ("Keys.txt", { keys }, keys);
    juce::MemoryBlock junk;
    // 300 bytes, each the first byte of the counter, none of them expected as a preset.
    for (int i = 0; i < 300; ++i)
        junk.append (&i, 1);
    add ("Junk.syx", {}, junk);
    add ("Empty.syx", {}, {});

    // Bigger than any preset can be: the import passes it over unread.
    const auto oversize = folder.getChildFile ("Oversize.syx");
    oversize.create();
    std::error_code ignored;
    // The size is 64 MiB plus one byte, set without writing any data; a failure to resize is
    // ignored.
    std::filesystem::resize_file (oversize.getFullPathName().toStdString(), (64u << 20) + 1, ignored);
    importContents["Oversize.syx"] = {};
    importFiles.push_back (oversize);

    // A library preset as it already is in the first folder.
    for (const auto& f : libraryFolders()[0].findChildFiles (juce::File::findFiles, false, "*.syx"))
    {
        juce::MemoryBlock bytes;
        if (f.loadFileAsData (bytes) && bytes.getSize() > 60)
        {
            add (f.getFileName(), { bytes }, bytes);
            break;
        }
    }
}

// ---- synthesizers ----

EmulatedSynth& ChaosWorld::synth (int i)
{
    // Index 0 is the bench's synth and 1..3 are the extra ones in the order the constructor made
    // them.
    return i == 0 ? bench.getSynth() : *extraSynths[static_cast<size_t> (i - 1)];
}

void ChaosWorld::plugIn (int i)
{
    // Plugging in and unplugging do nothing when the synth is already in that state.
    if (! isPluggedIn (i))
        bench.ports.plugIn (synth (i));
}

void ChaosWorld::unplug (int i)
{
    if (isPluggedIn (i))
        bench.ports.unplug (synth (i));
}

int ChaosWorld::synthOf (const juce::String& deviceKey)
{
    // A synth is matched by its output port's identifier; -1 means the key belongs to none of
    // them.
    for (int i = 0; i < synthCount; ++i)
        if (synth (i).getOutputPort().identifier == deviceKey)
            return i;
    return -1;
}

// ---- folders ----

std::vector<juce::File> ChaosWorld::libraryFolders() const
{
    const auto& f = bench.folders;
    // The first folder holds the largest library that setUp writes.
    return { f.documents.getChildFile ("Pelmora"), f.music, f.desktop, f.profile.getChildFile ("Downloads") };
}

std::vector<juce::File> ChaosWorld::addableFolders() const
{
    return { root.getChildFile ("Library B"), root.getChildFile ("Library C"), root.getChildFile ("Empty Folder"),
             root.getChildFile ("Lusko Only") };
}

std::vector<juce::File> ChaosWorld::trackedFolders() const
{
    auto all = libraryFolders();
    for (const auto& f : addableFolders())
        all.push_back (f);
    all.push_back (incoming());
    all.push_back (outside());
    all.push_back (binFolder());
    return all;
}

int ChaosWorld::currentSynth()
{
    // Gives -1 when the editor's current device is none of the world's synths.
    return synthOf (EditorTestAccess::currentDevice (bench.getEditor()).deviceKey);
}
