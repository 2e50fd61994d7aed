/*
 * Builds the editor's window content and state, then forwards each command and component event to
 * a small area object built around the editor for that one call. The editor itself keeps the state
 * and the wiring between its children. The constructor's steps are ordered: it reads the saved
 * size before anything resizes, restores the device and library folders and writes them back to
 * the processor, then adds children and wires callbacks. It sizes the window twice, once now and
 * once after the host window exists. The 250 ms timer started last drives connection supervision,
 * and the destructor stops it before it ends the job and closes the ports.
 */
#include "workflows/PelmoraAudioProcessorEditor.h"

#include "core/DeviceClaimRegistry.h"
#include "core/PresetFile.h"
#include "workflows/AppMenu.h"
#include "workflows/ConnectionSupervisor.h"
#include "workflows/DeviceList.h"
#include "workflows/DeviceMenu.h"
#include "workflows/DevicePresetEdits.h"
#include "workflows/DownloadWorkflow.h"
#include "workflows/ExportWorkflow.h"
#include "workflows/ImportWorkflow.h"
#include "workflows/LibraryFileActions.h"
#include "workflows/LibraryFolderActions.h"
#include "workflows/StatusAndControls.h"
#include "workflows/TransferJobs.h"
#include "workflows/UploadWorkflow.h"
#include "workflows/WindowHandling.h"

namespace
{
// Pixel limits for the editor. A saved size outside them is clamped by applySavedSize, so a saved
// 0 x 0 becomes 750 x 500.
constexpr int minimumWidth = 750;
constexpr int minimumHeight = 500;
constexpr int maximumWidth = 5120;
constexpr int maximumHeight = 2880;

// The remembered device when its model is still supported (keeping that
// model's factory), else the first model.
ModelEntry chooseStartDevice (const std::optional<ModelDescriptor>& assigned)
{
    // The supported model table is copied here, so overwriting an entry's descriptor below changes
    // only the returned value, not the table.
    auto models = getSupportedModels();
    if (assigned.has_value())
    {
        for (auto& entry : models)
        {
            // Matched by model id alone. The whole remembered descriptor then replaces the
            // table's, so the returned entry carries the saved port identifiers and key.
            if (entry.descriptor.modelId == assigned->modelId)
            {
                entry.descriptor = *assigned;
                return entry;
            }
        }
    }
    // Used when nothing was remembered or the remembered model is not in the table, and it needs a
    // non-empty table.
    return models.front();
}

// The saved folder when it is listed exactly as saved, else the first listed one.
juce::String chooseShownFolder (const juce::String& saved, const juce::StringArray& folders)
{
    // The false argument makes the match case-sensitive, so a saved path that differs only in
    // letter case falls through to the first listed folder.
    if (saved.isNotEmpty() && folders.contains (saved, false))
        return saved;
    // An empty result tells the constructor to skip the folder scan, and the library pane starts
    // with no presets.
    return folders.isEmpty() ? juce::String() : folders[0];
}
} // namespace

// Reads the settings kept on the processor and writes back the values it settles on, so the next
// editor opened starts from them.
PelmoraAudioProcessorEditor::PelmoraAudioProcessorEditor (PelmoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    // Taken first: setting the resize limits lays the editor out, which stores its size.
    const auto savedWidth = processorRef.editorWidth;
    const auto savedHeight = processorRef.editorHeight;

    // The look-and-feel belongs to the processor, and the destructor resets it to nullptr before
    // the editor goes.
    if (&getLookAndFeel() != &processorRef.lookAndFeel)
        setLookAndFeel (&processorRef.lookAndFeel);

    // The device is chosen before the library scan below, which is given currentDevice.
    setCurrentDevice (chooseStartDevice (processorRef.assignedDevice));

    // The processor's lists are replaced by the restored ones, so what it saves matches what the
    // editor shows.
    libraryFolders.restore (processorRef.userLibraryFolders, processorRef.hiddenDefaultLibraryFolders);
    processorRef.userLibraryFolders = libraryFolders.customFolders;
    processorRef.hiddenDefaultLibraryFolders = libraryFolders.hiddenKeys;

    const auto shownFolder = chooseShownFolder (processorRef.defaultLibraryFolder, libraryFolders.allFolders);
    // Written back at once, so a saved folder that is no longer listed is replaced in the saved
    // state by the first listed one, or by an empty string.
    processorRef.defaultLibraryFolder = shownFolder;

    for (auto* child : std::initializer_list<juce::Component*> { &header, &connectionPill, &menuButton, &libraryPane,
                                                                 &devicePane, &transferRail, &capacityMeter, &statusBar })
        addAndMakeVisible (child);
    // Sent after all children are added, so each one just added receives the change.
    sendLookAndFeelChange();

    statusBar.onStop = [this]
    {
        // A job that has already ended keeps its own outcome on the status line.
        const auto wasRunning = device->isJobRunning();
        stopTransferJob();
        if (wasRunning)
            setStatusText ("Stopped");
    };

    // With no folder there is no scan, but the pane still gets the folder list and the count of
    // visible default folders.
    if (shownFolder.isNotEmpty())
        libraryPane.setLibraryPresets (scanLibraryFolder (currentDevice, juce::File (shownFolder)));
    libraryPane.setLibraryFolders (libraryFolders.allFolders, shownFolder, libraryFolders.visibleDefaults.size());

    wireCallbacks();

    for (auto& button : windowButtons)
        addAndMakeVisible (button);
    // Indexes 0, 1 and 2 are the minimise, maximise and close buttons, in the order the header's
    // array builds them.
    windowButtons[0].onClick = [this] { WindowHandling (*this).minimise(); };
    windowButtons[1].onClick = [this] { toggleMaximised(); };
    windowButtons[2].onClick = [this] { WindowHandling (*this).requestQuit(); };

    transferRail.onUpload = [this] { doUpload(); };
    transferRail.onDownload = [this] { doDownload(); };
    // The rail shows the saved choice, and toggling it writes the choice back to the processor and
    // shows the resulting file name pattern.
    transferRail.setSlotNumbersToggle (processorRef.addSlotNumPrefix);
    transferRail.onSlotNumbersToggled = [this] (bool on)
    {
        processorRef.addSlotNumPrefix = on;
        setStatusText (on ? "Downloads will be saved as 123_Name.syx" : "Downloads will be saved as Name.syx");
    };

    // Clicks inside children reach mouseUp too, for the "Reset Window" menu.
    for (auto* child : getListenedChildren())
        child->addMouseListener (this, true);

    // The editor is its own key listener (Escape and Delete go to WindowHandling) and takes focus
    // so the keys reach it.
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The saved values taken at the top are applied within the limits, undoing the size the resize
    // limits just stored.
    applySavedSize (savedWidth, savedHeight);

    // Once more after the window has finished building around the editor,
    // which is also when the display it opens on is known.
    juce::MessageManager::callAsync ([safe = safeThis, width = savedWidth, height = savedHeight]
                                     {
                                         // safeThis is null if the editor was destroyed before the
                                         // message ran, and then nothing happens.
                                         if (safe == nullptr)
                                             return;
                                         safe->applySavedSize (width, height);
                                         // Fitting comes after the saved size is applied, so it
                                         // works on the size the user last had.
                                         WindowHandling (*safe).fitWindowToDisplay();
                                     });

    // Starts in state 0 with the device list read and known devices recorded before the timer
    // starts, so the first tick works from them.
    setConnectionState (0);
    refreshDeviceList();
    snapshotKnownDevices();
    updateControls();
    // Each tick goes through timerCallback to ConnectionSupervisor.
    startTimer (250);
}

PelmoraAudioProcessorEditor::~PelmoraAudioProcessorEditor()
{
    // Open popup menus are dismissed before any member goes, so none is left showing over a
    // destroyed editor.
    juce::PopupMenu::dismissAllActiveMenus();

    // Walks the same eleven children the constructor listened to.
    for (auto* child : getListenedChildren())
        child->removeMouseListener (this);

    setLookAndFeel (nullptr);
    // The timer stops before the job and ports are shut, so no supervision tick runs against a
    // device being closed.
    stopTimer();
    stopTransferJob();
    device->disconnectPorts();

    // A probeIndex of 0 or more means a port probe is running, and the processor's claim taken for
    // it is released here.
    if (probeIndex >= 0)
        DeviceClaimRegistry::releaseClaims (&processorRef);

    removeKeyListener (this);
}

void PelmoraAudioProcessorEditor::wireCallbacks()
{
    libraryPane.onSelectionChanged = [this] { updateSelectionStatus(); };
    devicePane.onSelectionChanged = [this] { updateSelectionStatus(); };
    libraryPane.onFolderSelected = [this] (juce::String folder) { setLibraryFolder (folder); };
    libraryPane.onFolderRemoved = [this] (juce::String folder) { removeLibraryFolder (folder); };
    libraryPane.onUndoFolderRemove = [this] { undoFolderRemoval(); };
    libraryPane.onChooseFolder = [this] { chooseLibraryFolder(); };

    // The description tells the source: only rows dragged from the device pane start a download
    // here, and the drop slot is ignored.
    libraryPane.onItemsDropped = [this] (juce::String description, int)
    {
        if (description != "preset:device")
            return;
        // The device pane's selection from the start of the drag is put back before the download
        // runs.
        devicePane.restoreDragSelection();
        doDownload();
    };

    devicePane.onItemsDropped = [this] (juce::String description, int slot)
    {
        if (description != "preset:library")
            return;
        libraryPane.restoreDragSelection();
        // A drop on a slot selects as many slots from there as library rows were dragged, for
        // example 3 rows dropped on slot 10 select slots 10 to 12. A negative slot keeps the
        // current device selection.
        const auto count = libraryPane.getSelectedRowCount();
        if (slot >= 0)
            devicePane.selectSlotRange (slot, count);
        doUpload();
    };

    devicePane.onDeleteRequested = [this] { doDelete(); };
    devicePane.onRenameRequested = [this] (int slot, juce::String name) { confirmDeviceRename (slot, name); };
    libraryPane.onDeleteRequested = [this] { doLibraryDelete(); };
    libraryPane.onRenameRequested = [this] (int id, juce::String name) { doLibraryRename (id, name); };
    libraryPane.onSaveAsRequested = [this] (int id) { doLibrarySaveAs (id); };
    libraryPane.onExportRequested = [this] { doExportPresets(); };
    connectionPill.onClick = [this] { showDeviceDropdown(); };
    menuButton.onClick = [this] { showAppDropdown(); };
}

// A size from a damaged settings file (a width of 0, say) would give an
// unusable window that then saves itself again, so it is brought inside the limits.
void PelmoraAudioProcessorEditor::applySavedSize (int width, int height)
{
    // A saved 6000 x 100, for example, becomes 5120 x 500.
    setSize (juce::jlimit (minimumWidth, maximumWidth, width), juce::jlimit (minimumHeight, maximumHeight, height));
}

// The constructor and destructor both walk this list, so a child added here is both listened to
// and released.
std::array<juce::Component*, 11> PelmoraAudioProcessorEditor::getListenedChildren()
{
    return { &header,        &connectionPill, &menuButton,        &libraryPane,       &devicePane,       &transferRail,
             &capacityMeter, &statusBar,      &windowButtons[0], &windowButtons[1], &windowButtons[2] };
}

// ---- forwarded to the areas ----

void PelmoraAudioProcessorEditor::mouseDown (const juce::MouseEvent& e) { WindowHandling (*this).mouseDown (e); }
void PelmoraAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e) { WindowHandling (*this).mouseDrag (e); }
void PelmoraAudioProcessorEditor::mouseUp (const juce::MouseEvent& e) { WindowHandling (*this).mouseUp (e); }
// Called when the editor is placed in its window, and the wrapper's decorations are hidden there.
void PelmoraAudioProcessorEditor::parentHierarchyChanged() { WindowHandling (*this).hideWrapperDecorations(); }
void PelmoraAudioProcessorEditor::paint (juce::Graphics& g) { EditorLayout (*this).paint (g); }
void PelmoraAudioProcessorEditor::resized() { EditorLayout (*this).resized(); }
void PelmoraAudioProcessorEditor::timerCallback() { ConnectionSupervisor (*this).timerCallback(); }

bool PelmoraAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return WindowHandling (*this).keyPressed (key);
}

PaneLayout PelmoraAudioProcessorEditor::computePaneLayout() const
{
    // Static, so the layout depends only on the editor's current width and height.
    return EditorLayout::computePaneLayout (getWidth(), getHeight());
}

void PelmoraAudioProcessorEditor::resetWindow() { WindowHandling (*this).resetWindow(); }
void PelmoraAudioProcessorEditor::toggleMaximised() { WindowHandling (*this).toggleMaximised(); }

void PelmoraAudioProcessorEditor::setStatusText (const juce::String& text) { StatusAndControls (*this).setStatusText (text); }
void PelmoraAudioProcessorEditor::updateSelectionStatus() { StatusAndControls (*this).updateSelectionStatus(); }
void PelmoraAudioProcessorEditor::updateControls() { StatusAndControls (*this).updateControls(); }
void PelmoraAudioProcessorEditor::setConnectionState (ConnectionState state) { StatusAndControls (*this).setConnectionState (state); }

void PelmoraAudioProcessorEditor::showAppDropdown() { AppMenu (*this).showAppDropdown(); }
void PelmoraAudioProcessorEditor::handleAppMenuResult (int id) { AppMenu (*this).handleAppMenuResult (id); }

void PelmoraAudioProcessorEditor::autoConnect (bool force) { ConnectionSupervisor (*this).autoConnect (force); }
void PelmoraAudioProcessorEditor::setCurrentDevice (const ModelEntry& entry) { ConnectionSupervisor (*this).setCurrentDevice (entry); }
void PelmoraAudioProcessorEditor::refreshDeviceList() { DeviceList (*this).refreshDeviceList(); }
void PelmoraAudioProcessorEditor::snapshotKnownDevices() { DeviceList (*this).snapshotKnownDevices(); }

void PelmoraAudioProcessorEditor::showDeviceDropdown() { DeviceMenu (*this).showDeviceDropdown(); }
void PelmoraAudioProcessorEditor::toggleDeviceConnection() { DeviceMenu (*this).toggleDeviceConnection(); }

bool PelmoraAudioProcessorEditor::isWaitingForClaimedDevice() const
{
    return DeviceMenu::isWaitingForClaimedDevice (*this);
}

bool PelmoraAudioProcessorEditor::canStartTransfer() { return TransferJobs (*this).canStartTransfer(); }
// The job is moved on, and the result is whatever TransferJobs reports.
bool PelmoraAudioProcessorEditor::runTransferJob (MidiDevice::JobFunction job) { return TransferJobs (*this).runTransferJob (std::move (job)); }
void PelmoraAudioProcessorEditor::stopTransferJob() { TransferJobs (*this).stopTransferJob(); }
void PelmoraAudioProcessorEditor::postStatus (const juce::String& text) { TransferJobs (*this).postStatus (text); }
void PelmoraAudioProcessorEditor::postProgress (int done, int total) { TransferJobs (*this).postProgress (done, total); }

void PelmoraAudioProcessorEditor::setPendingResume (const juce::String& kind, int remaining, std::function<void()> resume)
{
    TransferJobs (*this).setPendingResume (kind, remaining, std::move (resume));
}

void PelmoraAudioProcessorEditor::offerResume() { TransferJobs (*this).offerResume(); }

void PelmoraAudioProcessorEditor::doDownload() { DownloadWorkflow (*this).doDownload(); }
void PelmoraAudioProcessorEditor::doUpload() { UploadWorkflow (*this).doUpload(); }
void PelmoraAudioProcessorEditor::doDelete() { DevicePresetEdits (*this).doDelete(); }

void PelmoraAudioProcessorEditor::confirmDeviceRename (int slot, const juce::String& name)
{
    DevicePresetEdits (*this).confirmDeviceRename (slot, name);
}

void PelmoraAudioProcessorEditor::doLibraryDelete() { LibraryFileActions (*this).doLibraryDelete(); }
void PelmoraAudioProcessorEditor::doLibraryRename (int id, const juce::String& name) { LibraryFileActions (*this).doLibraryRename (id, name); }
void PelmoraAudioProcessorEditor::doLibrarySaveAs (int id) { LibraryFileActions (*this).doLibrarySaveAs (id); }
void PelmoraAudioProcessorEditor::doImportPresets() { ImportWorkflow (*this).doImportPresets(); }
void PelmoraAudioProcessorEditor::doExportPresets() { ExportWorkflow (*this).doExportPresets(); }

void PelmoraAudioProcessorEditor::exportPresets (const juce::Array<LibraryPreset>& presets, bool preserveSlots)
{
    ExportWorkflow (*this).exportPresets (presets, preserveSlots);
}

void PelmoraAudioProcessorEditor::setLibraryFolder (const juce::String& path) { LibraryFolderActions (*this).setLibraryFolder (path); }
void PelmoraAudioProcessorEditor::addLibraryFolder (const juce::String& path) { LibraryFolderActions (*this).addLibraryFolder (path); }
void PelmoraAudioProcessorEditor::removeLibraryFolder (const juce::String& path) { LibraryFolderActions (*this).removeLibraryFolder (path); }
void PelmoraAudioProcessorEditor::undoFolderRemoval() { LibraryFolderActions (*this).undoFolderRemoval(); }
void PelmoraAudioProcessorEditor::chooseLibraryFolder() { LibraryFolderActions (*this).chooseLibraryFolder(); }
