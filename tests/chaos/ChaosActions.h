#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <optional>

// The user's side of a chaos walk: each kind of step as a person would do it
// with mouse and keyboard, noting in the step's licence what it asked for.
// Library files and folders are ChaosLibraryActions'; the world's faults are
// ChaosFaults'.
class ChaosActions
{
public:
    explicit ChaosActions (ChaosContext& c) : ctx (c) {}

    void perform (const ChaosStep& step, ChaosLicence& licence);

    // An inline rename left open (a second click on a row opens one) is
    // committed by whatever takes the focus next, with whatever was typed
    // into it meanwhile: the step may rename that row to any name.
    void grantOpenRenames (ChaosLicence& licence);
    // The file whose row the library's rename is open on, by its key: rows
    // may have moved under the click that opened it.
    static std::optional<juce::File> fileBeingRenamed (const PresetPane& library);
    // Quits the program and starts it again. Quitting is no click elsewhere:
    // a rename still open goes unconfirmed, and its row keeps its name.
    void restart (ChaosLicence& licence);
    // Types the name and ends the rename: Return, Escape, or a click
    // elsewhere. False when the rename closed before the name was all typed.
    // `beforeEnd` runs once the name is typed, right before the rename ends.
    bool finishRename (PresetPane& pane, const juce::String& name, int how, const std::function<void()>& beforeEnd = {});

    // Grants for what the step's selections ask of the device, as they stand now.
    void grantUpload (ChaosLicence& licence);
    void grantDownload (ChaosLicence& licence);

private:
    // A plain click on one row, then a shift-click or some ctrl-clicks.
    void selectRows (PresetPane& pane, const ChaosStep& step, int i, int most);
    void clickRow (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence);
    void dragSelect (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence);
    void filter (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence);
    void category (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence);
    void dragBetweenPanes (bool toDevice, const ChaosStep& step, ChaosLicence& licence);
    void renameOnDevice (const ChaosStep& step, ChaosLicence& licence);
    void deleteOnDevice (const ChaosStep& step, ChaosLicence& licence);
    void deviceMenu (const ChaosStep& step, ChaosLicence& licence);
    void appMenuItem (const juce::String& item, ChaosLicence& licence);
    void connectToggle (ChaosLicence& licence);

    // Opens the inline rename on a row, by a second click or by the row menu; false when it did not open.
    bool openRename (PresetPane& pane, int row, bool byMenu);
    // A row that holds a preset, -1 when none shows.
    int pickPresetRow (PresetPane& pane, const ChaosStep& step, int i);

    ChaosContext& ctx;
};
