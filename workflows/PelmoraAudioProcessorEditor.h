#pragma once

#include "app/PelmoraAudioProcessor.h"
#include "core/LibraryFolders.h"
#include "core/MidiDevice.h"
#include "core/PortMatching.h"
#include "ui/BrandHeaderComponent.h"
#include "ui/CapacityMeter.h"
#include "ui/ConnectionPill.h"
#include "ui/ConnectionState.h"
#include "ui/MenuIconButton.h"
#include "ui/PresetPane.h"
#include "ui/StatusBar.h"
#include "ui/TransferRail.h"
#include "ui/WindowButton.h"
#include "workflows/EditorLayout.h"
#include "workflows/FailedConnection.h"
#include "workflows/FolderRemovalUndo.h"
#include "workflows/JobPosts.h"
#include "workflows/PendingResume.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The program's window content: the header, the two preset panes, the
// transfer rail, the meter and the status bar, and the one device it talks to.
//
// The class holds the state; the work is done by one small class per area
// (EditorLayout, WindowHandling, StatusAndControls, AppMenu and the workflow
// areas), each built on the spot around the editor and a friend of it. The
// public methods below are the editor's commands; each forwards to its area.
class PelmoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::DragAndDropContainer,
                                    public juce::Timer,
                                    public juce::KeyListener
{
public:
    explicit PelmoraAudioProcessorEditor (PelmoraAudioProcessor& processor);
    ~PelmoraAudioProcessorEditor() override;

    // ---- juce::Component ----
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // ---- juce::Timer: connection supervision every 250 ms ----
    void timerCallback() override;

    // ---- juce::KeyListener: Escape and Delete ----
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // ---- window ----
    PaneLayout computePaneLayout() const;
    void resetWindow();
    void toggleMaximised();

    // ---- status line and controls ----
    void setStatusText (const juce::String& text);
    void updateSelectionStatus();
    void updateControls();
    void setConnectionState (ConnectionState state);

    // ---- app menu ----
    void showAppDropdown();
    void handleAppMenuResult (int id);

    // ---- connection supervision and device list ----
    void autoConnect (bool force);
    void setCurrentDevice (const ModelEntry& entry);
    void refreshDeviceList();
    void snapshotKnownDevices();

    // ---- device menu and port picker ----
    void showDeviceDropdown();
    void toggleDeviceConnection();
    bool isWaitingForClaimedDevice() const;

    // ---- transfer jobs; postStatus and postProgress from any thread ----
    bool canStartTransfer();
    bool runTransferJob (MidiDevice::JobFunction job);
    void stopTransferJob();
    void postStatus (const juce::String& text);
    void postProgress (int done, int total);
    void setPendingResume (const juce::String& kind, int remaining, std::function<void()> resume);
    void offerResume();

    // ---- transfers ----
    void doDownload();
    void doUpload();
    void doDelete();
    void confirmDeviceRename (int slot, const juce::String& name);

    // ---- library files ----
    void doLibraryDelete();
    void doLibraryRename (int id, const juce::String& name);
    void doLibrarySaveAs (int id);
    void doImportPresets();
    void doExportPresets();
    void exportPresets (const juce::Array<LibraryPreset>& presets, bool preserveSlots);

    // ---- library folders ----
    void setLibraryFolder (const juce::String& path);
    void addLibraryFolder (const juce::String& path);
    void removeLibraryFolder (const juce::String& path);
    void undoFolderRemoval();
    void chooseLibraryFolder();

private:
    friend class EditorLayout;
    friend class WindowHandling;
    friend class StatusAndControls;
    friend class AppMenu;
    friend class ConnectionSupervisor;
    friend class DeviceList;
    friend class DeviceMenu;
    friend class PortProbe;
    friend class DeviceLabelDialogs;
    friend class TransferJobs;
    friend class DownloadWorkflow;
    friend class DevicePresetEdits;
    friend class UploadWorkflow;
    friend class ImportWorkflow;
    friend class ExportWorkflow;
    friend class LibraryFileActions;
    friend class LibraryFolderActions;
    // Defined by the tests only: reads what no command shows.
    friend struct EditorTestAccess;

    void wireCallbacks();
    void applySavedSize (int width, int height);
    std::array<juce::Component*, 11> getListenedChildren();

    // Destroyed in reverse: the device goes last but for the event its job may wait on.
    juce::WaitableEvent overwriteAnswerEvent;
    std::unique_ptr<MidiDevice> device;
    ModelDescriptor currentDevice;
    std::vector<ModelEntry> foundDevices;
    juce::Array<juce::MidiDeviceInfo> cachedOutputs;
    juce::Array<juce::MidiDeviceInfo> cachedInputs;
    std::vector<UsbPortPair> otherUsbPorts;
    bool nonUsbMatchSeen = false;
    std::vector<FailedConnection> failedConnections;
    juce::StringPairArray knownDevices { true };
    bool userDisconnected = false;
    bool deviceMenuOpen = false;
    juce::StringArray deviceMenuKeys;
    bool loadingSlotNames = false;
    int probeIndex = -1;
    ModelDescriptor previousDevice;
    ConnectionState connectionState = 0;
    juce::Component::SafePointer<PelmoraAudioProcessorEditor> safeThis { this };
    JobPosts jobPosts { safeThis };
    bool awaitingDeviceInfo = false;
    int replyTicks = 0;
    std::optional<FolderRemovalUndo> folderRemovalUndo;
    int overwriteAnswer = 0;
    bool overwriteDontAsk = false;
    // The overwrite prompt the download job waits for (0: none), so that a
    // prompt left open by an ended job never answers a later one.
    std::atomic<int> overwritePromptAwaited { 0 };
    PendingResume pendingResume;
    PelmoraAudioProcessor& processorRef;
    BrandHeaderComponent header;
    ConnectionPill connectionPill;
    MenuIconButton menuButton;
    PresetPane libraryPane { PresetPane::Kind::Library };
    PresetPane devicePane { PresetPane::Kind::Device };
    TransferRail transferRail;
    CapacityMeter capacityMeter;
    StatusBar statusBar;
    std::array<WindowButton, 3> windowButtons { { WindowButton { WindowButton::minimiseButton },
                                                  WindowButton { WindowButton::maximiseButton },
                                                  WindowButton { WindowButton::closeButton } } };
    LibraryFolders libraryFolders;
    juce::ComponentDragger windowDragger;
    bool windowDragging = false;
    bool maximised = false;
    juce::Rectangle<int> restoreBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelmoraAudioProcessorEditor)
};
