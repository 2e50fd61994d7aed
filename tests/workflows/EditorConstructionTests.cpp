/*
 * Checks what the editor's constructor decides from the processor's saved fields: the device and
 * model it starts with, the library folder it shows and the presets it lists, how it normalises
 * the folder lists, the slot-number toggle, and a saved size kept inside the limits. LooseEditor
 * builds a processor and editor with no window, running a prepare callback on the processor first.
 * EditorBench is used where a real window or clicks are needed. The last test shows that
 * construction alone opens no port.
 */
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"
#include "support/TemporaryShellFolders.h"
#include "support/VirtualMidiPorts.h"

#include "core/SupportedModels.h"

#include <gtest/gtest.h>

namespace
{
// A processor and its editor without a window, for what the constructor alone decides.
struct LooseEditor
{
    // The prepare callback runs before createEditor, so any processor field it sets is in place
    // when the constructor reads it. With no callback, the processor keeps its defaults.
    explicit LooseEditor (const std::function<void (LooseEditor&)>& prepare = {})
    {
        if (prepare)
            prepare (*this);
        editor.reset (static_cast<PelmoraAudioProcessorEditor*> (processor.createEditor()));
    }

    ~LooseEditor()
    {
        // The destructor body runs before any member is destroyed, so the editor goes while the
        // processor, ports and folders still exist, and before the message loop is pumped.
        editor.reset();
        EditorBench::pump (10); // the posted size call finds the editor gone
    }

    // Members are built in this order and destroyed in reverse, so the virtual ports stay
    // installed and the temporary folders exist for the processor's whole life.
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
    TemporaryShellFolders folders;
    PelmoraAudioProcessor processor;
    std::unique_ptr<PelmoraAudioProcessorEditor> editor;
};

ModelDescriptor describeLuskoUnit()
{
    // Starts from the second supported model so its model id is a supported one, then gives it its
    // own name and port identifiers, with the device key set to the output identifier.
    auto lusko = getSupportedModels()[1].descriptor;
    lusko.name = "Studio Lusko";
    lusko.outputIdentifier = "usb-out-7 vid_1209&pid_0002";
    lusko.inputIdentifier = "usb-in-7 vid_1209&pid_0002";
    lusko.deviceKey = lusko.outputIdentifier;
    return lusko;
}
} // namespace

TEST (EditorConstruction, RemembersTheDeviceOfASupportedModelElseStartsWithTheFirstModel)
{
    const auto lusko = describeLuskoUnit();
    auto unknown = lusko;
    // Every other field stays the Lusko unit's, so only this model id sends the case back to the
    // first model.
    unknown.modelId = 0x55;

    struct Case
    {
        const char* label;
        std::optional<ModelDescriptor> remembered;
        ModelDescriptor expected;
    };
    const Case cases[] = {
        { "nothing remembered", std::nullopt, getSupportedModels()[0].descriptor },
        { "the second model's device", lusko, lusko },
        { "a model no longer supported", unknown, getSupportedModels()[0].descriptor },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LooseEditor loose ([&] (LooseEditor& l) { l.processor.assignedDevice = c.remembered; });
        // The chosen descriptor must reach every holder: the current device, the device object,
        // the device pane's model and the connection pill, with the device still unconnected.
        const auto& current = EditorTestAccess::currentDevice (*loose.editor);
        const auto& device = EditorTestAccess::device (*loose.editor).getDescriptor();

        EXPECT_EQ (current.name, c.expected.name);
        EXPECT_EQ (current.modelId, c.expected.modelId);
        EXPECT_EQ (current.deviceKey, c.expected.deviceKey);
        EXPECT_EQ (device.outputIdentifier, c.expected.outputIdentifier);
        EXPECT_EQ (device.modelId, c.expected.modelId);
        EXPECT_FALSE (EditorTestAccess::device (*loose.editor).isConnected());
        EXPECT_EQ (EditorTestAccess::devicePane (*loose.editor).model.modelId, c.expected.modelId);
        EXPECT_EQ (EditorTestAccess::connectionPill (*loose.editor).getDeviceName(), c.expected.name);
    }
}

TEST (EditorConstruction, ShowsTheSavedFolderOnlyWhenListedExactlyElseTheFirstListed)
{
    struct Case
    {
        const char* label;
        std::function<juce::String (const TemporaryShellFolders&)> saved;
        bool hideAllDefaults;
        std::function<juce::String (const TemporaryShellFolders&)> expected;
    };
    const auto pelmora = [] (const TemporaryShellFolders& f) { return f.documents.getChildFile ("Pelmora").getFullPathName(); };
    const auto music = [] (const TemporaryShellFolders& f) { return f.music.getFullPathName(); };
    const auto nothing = [] (const TemporaryShellFolders&) { return juce::String(); };

    // The match is exact. The upper-cased music path is refused and falls back to the first listed
    // folder, Pelmora under documents. With all four defaults hidden, nothing is listed and the
    // shown folder is the empty string.
    const Case cases[] = {
        { "a listed folder", music, false, music },
        { "a listed folder in other letter case", [&] (const TemporaryShellFolders& f) { return music (f).toUpperCase(); }, false, pelmora },
        { "no saved folder", nothing, false, pelmora },
        { "a folder that is not listed", [] (const TemporaryShellFolders& f) { return f.getRoot().getFullPathName(); }, false, pelmora },
        { "no folder listed at all", music, true, nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LooseEditor loose ([&] (LooseEditor& l)
                           {
                               l.processor.defaultLibraryFolder = c.saved (l.folders);
                               if (c.hideAllDefaults)
                                   l.processor.hiddenDefaultLibraryFolders = { "pelmora", "music", "desktop", "downloads" };
                           });
        const auto expected = c.expected (loose.folders);
        EXPECT_EQ (EditorTestAccess::libraryPane (*loose.editor).currentFolder, expected);
        // The constructor writes the chosen folder back to the processor, so a refused saved
        // folder is also replaced in the saved state.
        EXPECT_EQ (loose.processor.defaultLibraryFolder, expected);
    }
}

TEST (EditorConstruction, ListsTheShownFolderWithTheCurrentModelsPresetsOnly)
{
    struct Case
    {
        const char* label;
        std::optional<ModelDescriptor> remembered;
        juce::StringArray expectedNames;
    };
    const Case cases[] = {
        { "first model", std::nullopt, { "Alpha", "Bravo" } },
        { "second model remembered", describeLuskoUnit(), { "Lusko Pad" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LooseEditor loose ([&] (LooseEditor& l)
                           {
                               EditorBench::writePresetFile (l.folders.music, "b.syx", "Bravo");
                               EditorBench::writePresetFile (l.folders.music, "a.syx", "Alpha");
                               // The last argument, 1, makes this a file that only the second
                               // model lists, as the second case shows, while Alpha and Bravo are
                               // listed only for the first.
                               EditorBench::writePresetFile (l.folders.music, "pad.syx", "Lusko Pad", 1);
                               l.processor.defaultLibraryFolder = l.folders.music.getFullPathName();
                               l.processor.assignedDevice = c.remembered;
                           });

        juce::StringArray names;
        for (const auto& preset : EditorTestAccess::libraryPane (*loose.editor).allLibrary)
            names.add (preset.name);
        // Alpha comes before Bravo although b.syx is written first, so the listing order is not
        // the order in which the files were written.
        EXPECT_EQ (names, c.expectedNames);
    }
}

TEST (EditorConstruction, WritesTheFolderListsBackNormalisedAndNamesTheFirstUserFolder)
{
    LooseEditor loose ([] (LooseEditor& l)
                       {
                           const auto mine = l.folders.getRoot().getChildFile ("Mine");
                           mine.createDirectory();
                           // Of four entries only Mine survives: Gone does not exist, the relative
                           // path is dropped and the second Mine is a duplicate. Of the hidden
                           // names, only desktop stays.
                           l.processor.userLibraryFolders = { mine.getFullPathName(),
                                                              l.folders.getRoot().getChildFile ("Gone").getFullPathName(),
                                                              mine.getFullPathName(), "relative/folder" };
                           l.processor.hiddenDefaultLibraryFolders = { "desktop", "nonsense" };
                       });

    const auto mine = loose.folders.getRoot().getChildFile ("Mine").getFullPathName();
    EXPECT_EQ (loose.processor.userLibraryFolders, juce::StringArray (mine));
    EXPECT_EQ (loose.processor.hiddenDefaultLibraryFolders, juce::StringArray ("desktop"));

    const auto& pane = EditorTestAccess::libraryPane (*loose.editor);
    EXPECT_EQ (pane.folders.size(), 4); // three visible defaults, then the user's folder
    EXPECT_EQ (pane.folders[pane.firstCustomFolderIndex], mine);
    // Hiding desktop leaves three defaults at indices 0 to 2, which puts the first user folder at
    // index 3.
    EXPECT_EQ (pane.firstCustomFolderIndex, 3);
}

TEST (EditorConstruction, SetsTheSlotNumberToggleFromTheSavedFlagWithoutAStatusText)
{
    for (const auto saved : { false, true })
    {
        SCOPED_TRACE (saved ? "saved on" : "saved off");
        LooseEditor loose ([&] (LooseEditor& l) { l.processor.addSlotNumPrefix = saved; });
        // The toggle follows the saved flag, yet the status stays at Ready, so setting it from
        // saved state gives none of the message a click does.
        EXPECT_EQ (EditorTestAccess::transferRail (*loose.editor).slotNumbers.getToggleState(), saved);
        EXPECT_EQ (EditorTestAccess::statusBar (*loose.editor).getStatusText(), "Ready");
    }
}

TEST (EditorConstruction, TogglingSlotNumbersSetsTheFlagAndSaysHowDownloadsWillBeNamed)
{
    EditorBench bench (EditorBench::ConnectionTimer::held);
    auto& toggle = bench.transferRail().slotNumbers;

    struct Step
    {
        bool on;
        const char* status;
    };
    // The toggle starts off, so the first click turns it on. Each click updates the processor flag
    // and names the download file pattern, with or without the slot prefix.
    for (const auto& step : { Step { true, "Downloads will be saved as 123_Name.syx" },
                              Step { false, "Downloads will be saved as Name.syx" } })
    {
        bench.click (toggle);
        EXPECT_EQ (toggle.getToggleState(), step.on);
        EXPECT_EQ (bench.getProcessor().addSlotNumPrefix, step.on);
        EXPECT_EQ (bench.getStatusText(), step.status);
    }
}

TEST (EditorConstruction, BringsASavedSizeOutsideTheLimitsInsideThemAtOnceAndAfterTheWindowIsBuilt)
{
    struct Case
    {
        int savedWidth, savedHeight;
        int width, height;
    };
    // Each dimension is clamped on its own between 750 x 500 and 5120 x 2880. For example, -20 x
    // 700 becomes 750 x 700, and 9000 x 4000 becomes 5120 x 2880.
    const Case cases[] = {
        { 0, 0, 750, 500 },          // a damaged attribute
        { 600, 400, 750, 500 },      // below the limits
        { 9000, 4000, 5120, 2880 },  // above them
        { -20, 700, 750, 700 },
        { 1000, 700, 1000, 700 },    // inside: as saved
    };

    EditorBench bench;
    // The window's size is further limited by the display, so the test is skipped where even the
    // default window does not fit.
    if (! bench.displayHoldsDefaultWindow())
        GTEST_SKIP() << "needs a display that holds the default window";
    // In the window, a size the display cannot hold gives way to the display.
    const auto area = bench.getUserArea();
    const auto frame = bench.getFrameSize();
    const juce::Point<int> room (area.getWidth() - frame.x, area.getHeight() - frame.y);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.savedWidth) + " x " + juce::String (c.savedHeight));
        bench.quit(); // one processor at a time: each makes its look and feel JUCE's default

        {
            LooseEditor loose ([&] (LooseEditor& l)
                               {
                                   l.processor.editorWidth = c.savedWidth;
                                   l.processor.editorHeight = c.savedHeight;
                               });
            EXPECT_EQ (loose.editor->getWidth(), c.width);
            EXPECT_EQ (loose.editor->getHeight(), c.height);
        }

        // In the window, after the posted second call, and as saved for the next start.
        bench.editSavedState ([&] (PelmoraAudioProcessor& p)
                              {
                                  p.editorWidth = c.savedWidth;
                                  p.editorHeight = c.savedHeight;
                              });
        bench.start();
        // Inside the window the size is clamped once more, to the room. The 9000 x 4000 case ends
        // at the smaller of 5120 x 2880 and the room.
        const auto width = juce::jmin (c.width, room.x);
        const auto height = juce::jmin (c.height, room.y);
        // The window's size comes from a posted second call, so the test waits for it instead of
        // checking right after start.
        bench.waitUntil ([&] { return bench.getEditor().getWidth() == width && bench.getEditor().getHeight() == height; },
                         "the size");
        EXPECT_EQ (bench.getEditor().getWidth(), width);
        EXPECT_EQ (bench.getEditor().getHeight(), height);
        // The processor stores the clamped size, not the saved one, so the next start opens inside
        // the limits.
        EXPECT_EQ (bench.getProcessor().editorWidth, width);
        EXPECT_EQ (bench.getProcessor().editorHeight, height);
    }
}

TEST (EditorConstruction, NeitherConnectsNorOpensAPort)
{
    // Connecting is the timer's work, not the construction's.
    EditorBench bench (EditorBench::ConnectionTimer::held);
    // Pumping the message loop first lets anything construction posted run, so a port opened from
    // a posted call would still be counted.
    bench.pump (100);
    EXPECT_EQ (bench.ports.getOpenOutputCount(), 0);
    EXPECT_EQ (bench.ports.getOpenInputCount(), 0);
    EXPECT_EQ (EditorTestAccess::connectionState (bench.getEditor()), 0);
    EXPECT_EQ (bench.connectionPill().getConnectionState(), 0);
    EXPECT_FALSE (EditorTestAccess::capacityMeter (bench.getEditor()).isVisible());
}
