/*
 * Gives tests and the bench reach into the editor's private members through static accessors, each
 * taking the editor and handing back one member. Most return a reference to a child component; the
 * rest return copies or const references of editor state. A few return plain non-const references,
 * so a test can set that state as well as read it. device dereferences the editor's device member,
 * so it needs one to be present.
 */
#pragma once

#include "workflows/PelmoraAudioProcessorEditor.h"

// The editor's parts that no command shows, for tests and the bench. The
// editor names this struct a friend; only the tests define it.
struct EditorTestAccess
{
    using Editor = PelmoraAudioProcessorEditor;

    static BrandHeaderComponent& header (Editor& e) { return e.header; }
    static ConnectionPill& connectionPill (Editor& e) { return e.connectionPill; }
    static MenuIconButton& menuButton (Editor& e) { return e.menuButton; }
    static PresetPane& libraryPane (Editor& e) { return e.libraryPane; }
    static PresetPane& devicePane (Editor& e) { return e.devicePane; }
    static TransferRail& transferRail (Editor& e) { return e.transferRail; }
    static CapacityMeter& capacityMeter (Editor& e) { return e.capacityMeter; }
    static StatusBar& statusBar (Editor& e) { return e.statusBar; }
    // Kinds as WindowButton numbers them: minimise, maximise, close.
    static WindowButton& windowButton (Editor& e, int kind) { return e.windowButtons[static_cast<size_t> (kind)]; }

    static MidiDevice& device (Editor& e) { return *e.device; }
    static const ModelDescriptor& currentDevice (const Editor& e) { return e.currentDevice; }
    static ConnectionState connectionState (const Editor& e) { return e.connectionState; }
    // A reference to the editor's own flag, so a scenario can set it directly and not only read
    // it.
    static bool& loadingSlotNames (Editor& e) { return e.loadingSlotNames; }
    static bool& awaitingDeviceInfo (Editor& e) { return e.awaitingDeviceInfo; }
    static int& probeIndex (Editor& e) { return e.probeIndex; }
    // Read-only copies: a test sees the maximised flag and restore bounds but cannot change them
    // here.
    static bool isMaximised (const Editor& e) { return e.maximised; }
    static juce::Rectangle<int> getRestoreBounds (const Editor& e) { return e.restoreBounds; }
    static const LibraryFolders& libraryFolders (const Editor& e) { return e.libraryFolders; }
    static PendingResume& pendingResume (Editor& e) { return e.pendingResume; }
};
