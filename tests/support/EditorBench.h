#pragma once

#include "support/EmulatedSynth.h"
#include "support/Patience.h"
#include "support/RealMouse.h"
#include "support/RecordingLinkOpener.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TemporaryBin.h"
#include "support/TemporaryShellFolders.h"
#include "support/VirtualMidiPorts.h"

#include "app/PelmoraAudioProcessor.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
class StandaloneFilterWindow;
}

// The scripted-user test bench: the program as its user meets it, driven
// from a test the way a person would drive it.
//
// It runs the program inside JUCE's own standalone window and plug-in holder,
// as the shipped application does (settings, saved state, window position,
// quit), under Xvfb, with everything outside the program replaced:
//   - MIDI: virtual ports with one emulated Tolvane, filled with presets and
//     plugged in before the window opens (add more with ports.plugIn);
//   - shell folders: fresh temporary ones (documents, music, desktop, home);
//   - file choosers: ScriptedFileDialogs (queue the answers first);
//   - the bin: TemporaryBin; the browser: RecordingLinkOpener;
//   - the settings file: an in-memory property set that survives restart().
// A stand-in application object receives the program's quit request.
//
// Everything runs on the test's thread, which is JUCE's message thread; the
// program only moves while the bench runs the message loop (waitUntil, pump,
// and each mouse, key and menu step).
//
//     EditorBench bench;
//     bench.click (bench.menuButton());
//     bench.pickMenuItem ("About Pelmora");
//     EXPECT_EQ (bench.readPrompt()->title, "About Pelmora");
//     bench.pressPromptButton ("OK");
class EditorBench
{
public:
    // Scenarios that set the connection state or the status line by hand
    // hold the editor's connection timer from the first moment of every
    // start: on a slow machine (Wine) opening the window can take longer
    // than one tick, which would connect the bench's synthesizer under them.
    enum class ConnectionTimer { running, held };

    // Opens the program at once.
    explicit EditorBench (ConnectionTimer timer = ConnectionTimer::running);
    ~EditorBench();

    // ---- the world around the program (kept across restart) ----
    VirtualMidiPorts ports;
    TemporaryShellFolders folders;
    ScriptedFileDialogs fileDialogs;
    TemporaryBin bin;
    RecordingLinkOpener links;
    EmulatedSynth& getSynth() noexcept { return *synth; }
    juce::PropertySet& getSettings() noexcept { return settings; }

    // ---- the program's life ----
    // As the application starts it: holder, processor, saved state, window.
    void start();
    // As the application quits: open prompts and menus dismissed, state
    // saved, window closed (storing its position), processor deleted.
    void quit();
    void restart();
    bool isRunning() const noexcept { return window != nullptr; }
    // Changes the saved state, as a previous run would have left it. Only
    // while the program is not running.
    void editSavedState (const std::function<void (PelmoraAudioProcessor&)>& edit);
    // Set by the program's own close button (through the application's quit request).
    bool wasQuitRequested() const noexcept { return quitRequested; }
    // Starts the editor's connection timer as the editor does, where this
    // start held it: from here on the program connects on its own.
    void startConnectionTimer();

    juce::DocumentWindow& getWindow();
    PelmoraAudioProcessor& getProcessor();
    PelmoraAudioProcessorEditor& getEditor();

    // ---- the display ----
    // The user area (without task bars) of the display the window is on.
    juce::Rectangle<int> getUserArea();
    // The window's frame around the editor: the window's size less the editor's.
    juce::Point<int> getFrameSize();
    // Whether the window at the program's default size fits that area.
    // Scenarios that place or size the window hold on such displays only and
    // skip on smaller ones (a 1920 x 1080 screen scaled by 150 % is 1280 x 720).
    bool displayHoldsDefaultWindow();

    // ---- the editor's parts ----
    PresetPane& libraryPane();
    PresetPane& devicePane();
    StatusBar& statusBar();
    TransferRail& transferRail();
    ConnectionPill& connectionPill();
    MenuIconButton& menuButton();
    // 0 minimise, 1 maximise or restore, 2 close.
    WindowButton& windowButton (int kind);

    // ---- the message loop ----
    // Runs the loop until the condition holds; after the limit, a test
    // failure naming what was awaited, and false.
    bool waitUntil (const std::function<bool()>& condition, const juce::String& what, int timeoutMs = patientWaitMs);
    static void pump (int milliseconds);

    // ---- mouse: real events through the window's peer ----
    RealMouse mouse;
    // Left click (or right click) at the centre of the component, or at a
    // point in its coordinates, with shift, ctrl or alt held when given.
    void click (juce::Component& component, std::optional<juce::Point<int>> position = {}, juce::ModifierKeys keys = {});
    void rightClick (juce::Component& component, std::optional<juce::Point<int>> position = {});
    // Makes the component's window the active one, as a click on it would;
    // for gestures made with `mouse` directly (presses, drags).
    static void activateWindowOf (juce::Component& component);
    // Puts the window system's own pointer there and waits until JUCE has
    // heard of it: a move the system reports late would otherwise reach the
    // window in the middle of the next gesture, as a drag to where the
    // pointer was, or give a press to the component it was over then.
    void placePointer (juce::Component& component, juce::Point<int> position);

    // ---- popup menus ----
    struct MenuItem
    {
        juce::String text;
        bool enabled = false;
    };
    // The items of the open popup menu, separators left out; empty when none is open.
    std::vector<MenuItem> readMenu() const;
    // Chooses the enabled item with this text, waiting for the menu to open; false when there is none.
    bool pickMenuItem (const juce::String& text);
    // Closes an open menu without a choice.
    void dismissMenu();
    bool isMenuOpen() const;
    // As pickMenuItem, for a step that may find no menu or no such item (a
    // random walk): false then, and no test failure.
    bool tryPickMenuItem (const juce::String& text, int openWaitMs = 1000);

    // ---- prompts (alert windows) ----
    struct Prompt
    {
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
    };
    // The topmost open prompt.
    juce::AlertWindow* findPrompt() const;
    std::optional<Prompt> readPrompt() const;
    // Clicks the prompt's button with this text; false when there is none.
    bool pressPromptButton (const juce::String& text);

    // ---- keys, to whatever has keyboard focus, as the window system sends them ----
    bool pressKey (const juce::KeyPress& key);
    void typeText (const juce::String& text);

    // ---- reading ----
    juce::String getStatusText();
    // The status line when it shows the selection ("3 selected - press Esc to clear"), else empty.
    juce::String getSelectionSentence();
    struct Row
    {
        int key = 0;       // slot number or library id
        juce::String name;
        bool selected = false;
    };
    std::vector<Row> getLibraryRows();
    std::vector<Row> getDeviceRows();

    // ---- looking ----
    // The window as painted, into the test output folder; returns the file.
    juce::File saveScreenshot (const juce::String& name);
    // The same, with the open prompts and popup menus drawn over it where they are on screen.
    juce::File saveScreenshotWithPopups (const juce::String& name);

    // A preset file of the model in the folder, named as given.
    static juce::File writePresetFile (const juce::File& folder, const juce::String& fileName,
                                       const juce::String& presetName, int modelIndex = 0);

private:
    class Application;

    static juce::File writeScreenshot (const juce::Image& image, const juce::String& name);
    void clickWith (juce::ModifierKeys::Flags button, juce::Component& component, std::optional<juce::Point<int>> position,
                    juce::ModifierKeys keys = {});

    juce::PropertySet settings;
    std::unique_ptr<MidiPorts::ScopedInstall> portsInstall;
    std::unique_ptr<EmulatedSynth> synth;
    std::unique_ptr<Application> application;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    bool quitRequested = false;
    ConnectionTimer connectionTimer;
    int connectionTimerInterval = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorBench)
};
