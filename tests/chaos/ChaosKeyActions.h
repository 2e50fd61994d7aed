#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

// Keys after a click anywhere in the window: a click somewhere, then
// Escape, Delete, Backspace, Return or some letters as real key events. Wherever the
// click landed, the keys do what the window's keyboard rules say for it:
//   - a filter clicked (its text or its magnifier) takes the letters;
//   - a list clicked takes Delete for its selected rows and passes Escape on;
//   - anywhere else that takes no keys of its own, the window's keys work:
//     Escape clears both selections, Delete asks about the device delete
//     for the device selection, and letters and Return land nowhere (a
//     toggle or button the user did not click is not flipped or pressed).
// A broken rule is reported as a test failure, which ends the walk.
class ChaosKeyActions
{
public:
    explicit ChaosKeyActions (ChaosContext& c) : ctx (c) {}

    void perform (const ChaosStep& step, ChaosLicence& licence);

private:
    enum class Keys
    {
        window,        // the window's own keys
        libraryList,
        deviceList,
        libraryFilter,
        deviceFilter,
        rename         // an inline rename the click opened
    };

    // Clicks the spot the step picks; false when it is not there to click.
    bool clickSpot (const ChaosStep& step, juce::String& label);
    // What a click at this point of the editor lands on, by the window's rules.
    Keys classify (juce::Point<int> editorPoint);
    void check (const ChaosStep& step, Keys keys, int what, const juce::String& label);

    struct Before
    {
        juce::String libraryFilter, deviceFilter;
        bool slotNumbers = false;
        int libraryRows = 0, deviceRows = 0, usedDeviceRows = 0;
        bool canDelete = false;
    };
    Before before;
    Keys landed = Keys::window;

    ChaosContext& ctx;
};
