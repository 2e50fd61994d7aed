/*
 * Tests how the standalone window around the editor behaves. Each test gets a fresh fixture, so it
 * starts from its own EditorBench. Tests drive clicks, right clicks, key presses and header drags
 * through the bench. They then compare window bounds with the display's user area, read the
 * maximised state and restore bounds through EditorTestAccess, and check selection counts and
 * status text. Tests that depend on the default 1280 x 780 size skip on displays too small to hold
 * it. The close test quits the bench and calls start() again to see what state was saved.
 */
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct WindowHandlingFixture : ::testing::Test
{

    // Helpers re-read the bench on every call, because bounds and sizes change during a test.
    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }
    juce::Rectangle<int> windowBounds() { return bench.getWindow().getBounds(); }

    juce::Rectangle<int> userArea() { return bench.getUserArea(); }

    // The empty band above the status bar, whatever the editor's size.
    juce::Point<int> background() { return { editor().getWidth() / 2, editor().getHeight() - 35 }; }

    bool offersResetWindow()
    {
        bench.pump (30);
        const auto items = bench.readMenu();
        bench.dismissMenu();
        return items.size() == 1 && items[0].text == "Reset Window" && items[0].enabled;
    }

    // Presses on the header's empty middle and drags by the offset. JUCE
    // moves a window by where the system pointer is, so it follows each step.
    void dragHeaderBy (juce::Point<int> offset)
    {
        // (500, 30) in editor coordinates is the header point these tests treat as empty. It is
        // converted to global coordinates so the system pointer can be placed there.
        const auto start = editor().localPointToGlobal (juce::Point<int> (500, 30));
        juce::Desktop::setMousePosition (start);
        // The press position is converted back from the global point, so it matches where the
        // system pointer actually is.
        bench.mouse.press (editor(), editor().getLocalPoint (nullptr, start));

        constexpr int steps = 6;
        for (int i = 1; i <= steps; ++i)
        {
            // Point<int> arithmetic divides with integers. For an offset of {40, 25}, step 1 lands
            // at start + (6, 4). Step 6 lands at exactly start + (40, 25), so the last step always
            // covers the whole offset.
            const auto point = start + offset * i / steps;
            juce::Desktop::setMousePosition (point);
            bench.mouse.dragTo (editor(), editor().getLocalPoint (nullptr, point), 1);
        }
        bench.mouse.release();
    }

    // The bench is built with ConnectionTimer::held for every test in this file.
    EditorBench bench { EditorBench::ConnectionTimer::held };
};

// Rectangles are compared as strings, so a failed EXPECT_EQ prints both bounds in a readable form.
std::string describe (juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}

std::string displayTooSmall (EditorBench& bench)
{
    // The skip message includes the user area, so a skipped run shows which display was too small.
    return "needs a display that holds the default window; this one's user area is " + describe (bench.getUserArea());
}
} // namespace

TEST_F (WindowHandlingFixture, TheEditorTakesTheWrappersTitleBarAndItsAudioOptionsAway)
{
    auto& window = bench.getWindow();
    // An empty name and a zero title bar height mean the wrapper's own title bar is gone.
    EXPECT_EQ (window.getName(), "");
    EXPECT_EQ (window.getTitleBarHeight(), 0);

    auto optionsButtons = 0;
    for (auto* child : window.getChildren())
    {
        // The dynamic_cast skips every child that is not a TextButton. Only buttons labelled
        // "Options" are counted, and exactly one is expected, hidden.
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
        {
            ++optionsButtons;
            EXPECT_FALSE (button->isVisible());
        }
    }
    EXPECT_EQ (optionsButtons, 1);
}

TEST_F (WindowHandlingFixture, OpensCentredOnTheDisplayAtTheSavedSize)
{
    if (! bench.displayHoldsDefaultWindow())
        GTEST_SKIP() << displayTooSmall (bench);
    // The wrapper places the window for the size it has when the editor is
    // in it; the editor must not have shrunk to its minimum by then.
    EXPECT_EQ (editor().getWidth(), 1280);
    EXPECT_EQ (editor().getHeight(), 780);
    // Both centres may differ by up to 4 pixels.
    EXPECT_NEAR (windowBounds().getCentreX(), userArea().getCentreX(), 4);
    EXPECT_NEAR (windowBounds().getCentreY(), userArea().getCentreY(), 4);
}

TEST_F (WindowHandlingFixture, EscapeClearsBothSelectionsAndDeleteAsksForTheDeviceDelete)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (5));
    bench.libraryPane().setLibraryPresets (makeLibraryRows (3));

    struct Case
    {
        juce::KeyPress key;
        bool handled, clearsSelection;
    };
    // Only plain Escape clears the selection. Delete and Backspace are handled but leave all three
    // rows selected. Escape with Shift or Ctrl, Alt+Delete, and a plain letter are reported as not
    // handled.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true, true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false, false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false, false },
        { juce::KeyPress (juce::KeyPress::deleteKey), true, false },
        { juce::KeyPress (juce::KeyPress::backspaceKey), true, false },
        { juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::altModifier, 0), false, false },
        { juce::KeyPress ('a', {}, 'a'), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        // The rows are selected again at the start of each case, so every case begins with 1
        // library row and 2 device rows, a total of 3.
        selectRows (bench.libraryPane(), { 0 });
        selectRows (bench.devicePane(), { 1, 2 });

        EXPECT_EQ (editor().keyPressed (c.key, &editor()), c.handled);
        // For example, the Delete case expects 1 + 2 = 3 selected rows, while plain Escape expects
        // 0.
        EXPECT_EQ (bench.libraryPane().getSelectedRowCount() + bench.devicePane().getSelectedRowCount(), c.clearsSelection ? 0 : 3);
        EXPECT_EQ (bench.getStatusText(), c.clearsSelection ? "Ready" : "3 selected - press Esc to clear");
    }
}

TEST_F (WindowHandlingFixture, EscapeFromTheKeyboardReachesTheEditorOnceItHasFocus)
{
    bench.libraryPane().setLibraryPresets (makeLibraryRows (3));
    // The click on the empty background gives the editor keyboard focus. Without it, the Escape
    // sent through pressKey would not reach the editor.
    bench.click (editor(), background());
    selectRows (bench.libraryPane(), { 0, 2 });
    ASSERT_EQ (bench.getSelectionSentence(), "2 selected - press Esc to clear");

    bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (bench.libraryPane().getSelectedRowCount(), 0);
    EXPECT_EQ (bench.getStatusText(), "Ready");
}

TEST_F (WindowHandlingFixture, ARightClickOffersResetWindowOnlyWhereNothingElseTakesRightClicks)
{
    bench.libraryPane().setLibraryPresets (makeLibraryRows (3));
    auto& pane = bench.libraryPane();
    auto& field = pane.searchField;
    // Text in the filter, so that its clear cross shows; every row still matches.
    bench.click (field.editor);
    // Typing "Pre" makes the clear cross visible. Every row from makeLibraryRows still matches the
    // filter.
    bench.typeText ("Pre");
    // The magnifier case clicks at x = 15, halfway down the field.
    const auto fieldCentreY = field.getHeight() / 2;

    struct Case
    {
        const char* label;
        std::function<void()> rightClick;
        bool offered;
    };
    // Reset Window is offered on the background, the header, the status bar and a pane's title
    // area. It is not offered on a list row, a button, the search field (its text, magnifier and
    // clear cross) or the category box.
    const Case cases[] = {
        { "the background", [&] { bench.rightClick (editor(), background()); }, true },
        { "the header", [&] { bench.rightClick (editor(), juce::Point<int> (500, 30)); }, true },
        { "the status bar", [&] { bench.rightClick (bench.statusBar(), juce::Point<int> (300, 14)); }, true },
        { "a pane's title area", [&] { bench.rightClick (pane, juce::Point<int> (pane.getWidth() - 20, 10)); }, true },
        { "a list row", [&] { bench.rightClick (pane.list, pane.list.getRowPosition (0, true).getCentre()); }, false },
        { "a button", [&] { bench.rightClick (bench.menuButton()); }, false },
        { "the search field", [&] { bench.rightClick (pane.searchField.editor); }, false },
        { "the search field's magnifier", [&] { bench.rightClick (field, juce::Point<int> (15, fieldCentreY)); }, false },
        { "the search field's clear cross", [&] { bench.rightClick (field, field.getClearButtonBounds().getCentre()); }, false },
        { "the category box", [&] { bench.rightClick (pane.categoryBox); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.rightClick();
        auto items = bench.readMenu();
        const auto offered = std::any_of (items.begin(), items.end(), [] (const auto& i) { return i.text == "Reset Window"; });
        EXPECT_EQ (offered, c.offered);
        // The menu is dismissed and any open prompt is escaped, so nothing from one case carries
        // over into the next.
        bench.dismissMenu();
        while (bench.findPrompt() != nullptr)
            bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    // This proves the right click on the clear cross left the filter text in place.
    EXPECT_EQ (field.getText(), "Pre") << "a right click on the clear cross clears nothing";
}

TEST_F (WindowHandlingFixture, MaximiseFillsTheUserAreaAndTheSecondPressRestores)
{
    const auto before = windowBounds();

    // windowButton(1) toggles maximise. A second press must restore the exact bounds from before
    // the first press.
    bench.click (bench.windowButton (1));
    EXPECT_EQ (describe (windowBounds()), describe (userArea()));
    EXPECT_TRUE (EditorTestAccess::isMaximised (editor()));

    bench.click (bench.windowButton (1));
    EXPECT_EQ (describe (windowBounds()), describe (before));
    EXPECT_FALSE (EditorTestAccess::isMaximised (editor()));
}

TEST_F (WindowHandlingFixture, TheHeaderDragsTheWindowButAPressOnAChildDoesNot)
{
    const auto before = windowBounds();
    dragHeaderBy ({ 40, 25 });
    // The window must move by exactly the drag offset; dragHeaderBy's final step lands on it.
    EXPECT_EQ (describe (windowBounds()), describe (before.translated (40, 25)));

    const auto moved = windowBounds();
    auto& pill = bench.connectionPill();
    // The pill is a child of the header, so pressing and dragging on it must leave the window
    // where it was.
    bench.mouse.press (pill, { 20, 20 });
    bench.mouse.dragTo (pill, { 80, 60 });
    bench.mouse.release();
    EXPECT_EQ (describe (windowBounds()), describe (moved));
}

TEST_F (WindowHandlingFixture, MovingAMaximisedWindowEndsMaximisedSoTheButtonMaximisesAgain)
{
    bench.click (bench.windowButton (1));
    ASSERT_TRUE (EditorTestAccess::isMaximised (editor()));

    // A move lays nothing out: the drag itself must end the maximised state.
    dragHeaderBy ({ 30, 30 });
    // After the drag, the window is no longer maximised.
    EXPECT_FALSE (EditorTestAccess::isMaximised (editor()));

    const auto moved = windowBounds();
    bench.click (bench.windowButton (1));
    EXPECT_EQ (describe (windowBounds()), describe (userArea()));
    // Maximising again stores the moved bounds as the restore bounds, not the bounds from before
    // the first maximise.
    EXPECT_EQ (describe (EditorTestAccess::getRestoreBounds (editor())), describe (moved));
}

TEST_F (WindowHandlingFixture, ResetWindowGivesTheDefaultSizeCentredAndEndsMaximised)
{
    // On a smaller display the window would take the display's size instead.
    if (! bench.displayHoldsDefaultWindow())
        GTEST_SKIP() << displayTooSmall (bench);
    // The window is maximised first, so the test also checks that Reset Window ends the maximised
    // state.
    bench.click (bench.windowButton (1));
    bench.rightClick (editor(), juce::Point<int> (500, 30));
    ASSERT_TRUE (bench.pickMenuItem ("Reset Window"));

    EXPECT_EQ (editor().getWidth(), 1280);
    EXPECT_EQ (editor().getHeight(), 780);
    EXPECT_FALSE (EditorTestAccess::isMaximised (editor()));
    // The centres must match exactly here, not within 4 pixels as at startup.
    EXPECT_EQ (windowBounds().getCentre(), userArea().getCentre());

    bench.click (bench.windowButton (1));
    EXPECT_EQ (describe (windowBounds()), describe (userArea()));
}

TEST_F (WindowHandlingFixture, TheCloseButtonQuitsThroughTheApplicationWhichSavesTheState)
{
    if (! bench.displayHoldsDefaultWindow())
        GTEST_SKIP() << displayTooSmall (bench);
    // 1100 x 720 differs from the default 1280 x 780. Seeing it again after the restart shows the
    // size was saved when the window closed.
    editor().setSize (1100, 720);
    // windowButton(2) is the close button. It must request a quit, and the bench must stop running
    // before start() is called again.
    bench.click (bench.windowButton (2));
    EXPECT_TRUE (bench.wasQuitRequested());
    ASSERT_TRUE (bench.waitUntil ([this] { return ! bench.isRunning(); }, "the window to close"));

    bench.start();
    EXPECT_EQ (editor().getWidth(), 1100);
    EXPECT_EQ (editor().getHeight(), 720);
}

TEST_F (WindowHandlingFixture, AWindowSavedOnALargerDisplayOpensWhollyOnThisOne)
{
    const auto area = userArea();
    const auto frame = bench.getFrameSize();
    // Larger than the display by far, within the editor's limits.
    const auto savedWidth = juce::jmin (5120, area.getWidth() + 600);
    const auto savedHeight = juce::jmin (2880, area.getHeight() + 400);
    // A display can hold the largest window only when both limits, 5120 and 2880, take effect and
    // still fit with the frame added.
    if (savedWidth + frame.x <= area.getWidth() && savedHeight + frame.y <= area.getHeight())
        GTEST_SKIP() << "the display holds the largest window";

    struct Case
    {
        const char* what;
        std::optional<juce::Point<int>> savedPosition;
    };
    const Case cases[] = {
        { "without a saved position (centred)", std::nullopt },
        { "at a saved position", area.getPosition() + juce::Point<int> (40, 30) },
        { "at a saved position near the right edge", juce::Point<int> (area.getRight() - 100, area.getY()) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The bench is quit before the saved state is edited, so the next start() reads the edited
        // values.
        bench.quit();
        bench.editSavedState ([&] (PelmoraAudioProcessor& p)
                              {
                                  p.editorWidth = savedWidth;
                                  p.editorHeight = savedHeight;
                              });
        auto& settings = bench.getSettings();
        // Removing windowX and windowY first keeps a position saved by an earlier case from
        // applying to the centred case.
        settings.removeValue ("windowX");
        settings.removeValue ("windowY");
        if (c.savedPosition)
        {
            settings.setValue ("windowX", c.savedPosition->x);
            settings.setValue ("windowY", c.savedPosition->y);
        }
        bench.start();

        // The window is checked only after it lies wholly inside the user area.
        EXPECT_TRUE (bench.waitUntil ([&] { return area.contains (windowBounds()); }, "the window on the display"));
        // Once clamped, the window fills the user area exactly, whichever saved position it
        // started from.
        EXPECT_EQ (describe (windowBounds()), describe (area)) << "as large as the display allows";
        // Both window buttons must lie on the display, so maximise and close stay reachable.
        for (auto kind : { 1, 2 })
            EXPECT_TRUE (area.contains (bench.windowButton (kind).getScreenBounds())) << "window button " << kind;
    }
}
