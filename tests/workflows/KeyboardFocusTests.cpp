#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

// Where the keys go after a click: into what the user clicked when it takes
// keys, else to the window's own keys (Escape, Delete), never to a filter or
// a toggle the user did not click.

namespace
{
struct KeyboardFocus : ::testing::Test
{
    KeyboardFocus()
    {
        editor().setConnectionState (1);
        bench.devicePane().setDeviceSlots (makeSlots (5));
        bench.libraryPane().setLibraryPresets (makeLibraryRows (3));
    }

    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }

    // The empty band above the status bar.
    juce::Point<int> background() { return { editor().getWidth() / 2, editor().getHeight() - 35 }; }

    int selectedRows() { return bench.libraryPane().getSelectedRowCount() + bench.devicePane().getSelectedRowCount(); }

    void closeMenusAndPrompts()
    {
        if (bench.isMenuOpen())
            bench.dismissMenu();
        while (bench.findPrompt() != nullptr)
            bench.pressPromptButton ("Cancel");
    }

    EditorBench bench { EditorBench::ConnectionTimer::held };
};

struct Spot
{
    const char* label;
    std::function<void (KeyboardFocus&)> click;
};

// Places that take no keyboard focus of their own.
const Spot noFocusSpots[] = {
    { "the library pane's title", [] (KeyboardFocus& t) { t.bench.click (t.bench.libraryPane(), juce::Point<int> (40, 26)); } },
    { "the library pane's count", [] (KeyboardFocus& t) { t.bench.click (t.bench.libraryPane(), juce::Point<int> (40, 59)); } },
    { "the device pane's title", [] (KeyboardFocus& t) { t.bench.click (t.bench.devicePane(), juce::Point<int> (40, 26)); } },
    { "the device pane's count", [] (KeyboardFocus& t) { t.bench.click (t.bench.devicePane(), juce::Point<int> (40, 59)); } },
    { "the library folder button", [] (KeyboardFocus& t)
      {
          t.bench.click (t.bench.libraryPane().dirButton);
          t.bench.waitUntil ([&] { return t.bench.isMenuOpen(); }, "the folder dropdown");
          t.bench.dismissMenu();
          // Without a window manager nothing hands the focus back to the window when the menu goes.
          EditorBench::activateWindowOf (t.editor());
      } },
    { "the transfer rail between its buttons", [] (KeyboardFocus& t)
      {
          auto& rail = t.bench.transferRail();
          t.bench.click (rail, juce::Point<int> (rail.getWidth() / 2, rail.upload.getBottom() + 30));
      } },
    { "the status bar", [] (KeyboardFocus& t) { t.bench.click (t.bench.statusBar(), juce::Point<int> (300, 14)); } },
    { "the capacity meter", [] (KeyboardFocus& t) { t.bench.click (EditorTestAccess::capacityMeter (t.editor())); } },
    { "the header", [] (KeyboardFocus& t) { t.bench.click (t.editor(), juce::Point<int> (700, 30)); } },
};
} // namespace

TEST_F (KeyboardFocus, AfterAClickOnAnythingThatTakesNoFocusTheWindowsKeysWork)
{
    auto& libraryFilter = bench.libraryPane().searchField.editor;
    auto& deviceFilter = bench.devicePane().searchField.editor;
    auto& slotNumbers = bench.transferRail().slotNumbers;

    // Where the focus was before the click matters not: the window's, or a
    // filter the user had typed into.
    for (const auto filterFocusedBefore : { false, true })
    {
        for (const auto& spot : noFocusSpots)
        {
            SCOPED_TRACE (juce::String (spot.label) + (filterFocusedBefore ? ", the library filter focused before" : ""));
            bench.libraryPane().searchField.clear();
            bench.devicePane().searchField.clear();
            // Nothing selected: the rail's transfer buttons are off, and only its toggle takes keys there.
            editor().updateControls();
            if (filterFocusedBefore)
                bench.click (libraryFilter);
            else
                bench.click (editor(), background());
            const auto slotNumbersBefore = slotNumbers.getToggleState();

            spot.click (*this);
            closeMenusAndPrompts();
            bench.typeText ("q ");
            bench.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (libraryFilter.getText(), "");
            EXPECT_EQ (deviceFilter.getText(), "");
            EXPECT_EQ (slotNumbers.getToggleState(), slotNumbersBefore) << "a key flipped the slot-number toggle";

            selectRows (bench.libraryPane(), { 0, 1 });
            selectRows (bench.devicePane(), { 1 });
            bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_EQ (selectedRows(), 0) << "Escape clears both selections";

            selectRows (bench.devicePane(), { 0, 2 });
            bench.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
            const auto prompt = bench.readPrompt();
            EXPECT_TRUE (prompt.has_value() && prompt->message.startsWith ("Delete 2 selected presets from "))
                << "Delete asks for the device delete";
            closeMenusAndPrompts();
            bench.devicePane().deselectAll();
        }
    }
}

TEST_F (KeyboardFocus, AClickedFieldListOrButtonKeepsTheKeysItTakes)
{
    auto& pane = bench.libraryPane();
    auto& field = pane.searchField;

    // Into the filter, by its text or by its magnifier: the letters filter.
    for (const auto byMagnifier : { false, true })
    {
        SCOPED_TRACE (byMagnifier ? "the magnifier" : "the text");
        field.clear();
        bench.click (editor(), background());
        if (byMagnifier)
            bench.click (field, juce::Point<int> (15, field.getHeight() / 2));
        else
            bench.click (field.editor);
        bench.typeText ("Pre");
        EXPECT_EQ (field.getText(), "Pre");
    }
    field.clear();

    // A list takes Delete for its own rows: the library's asks about the bin.
    selectRows (pane, { 1 });
    bench.click (pane.list, pane.list.getRowPosition (1, true).getCentre());
    bench.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
    const auto prompt = bench.readPrompt();
    EXPECT_TRUE (prompt.has_value() && prompt->message == "Move the selected preset to the Bin?");
    closeMenusAndPrompts();
}
