/*
 * Drives the editor's app menu through a test bench: it clicks the menu button, reads back the
 * items that pop up and picks them by text. The tests check which items are enabled in each
 * connection, loading, probing and selection state, and what picking each item does to the status
 * text, the panes and the link opener. The fixture builds its bench with ConnectionTimer::held and
 * gives it three library rows, and the tests set the connection state directly. A menu must be
 * opened before an item is picked, and a test that opens menus in a loop dismisses each one before
 * the next. The About box and the build-date formatter are checked for their text, their look and
 * the keys that close them.
 */
#include "support/EditorTestAccess.h"
#include "workflows/AppMenu.h"
#include "workflows/EditorTestSupport.h"

#include "core/DeviceClaimRegistry.h"

#include <gtest/gtest.h>

namespace
{
struct AppMenuFixture : ::testing::Test
{
    AppMenuFixture()
    {
        // Three rows let the selection cases select rows 0, 1 and 2.
        bench.libraryPane().setLibraryPresets (makeLibraryRows (3));
    }

    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }

    // Returns the items of a freshly opened menu. It waits because the menu may appear only after
    // the click returns, and the label passed to waitUntil names what was waited for.
    std::vector<EditorBench::MenuItem> openMenu()
    {
        bench.click (bench.menuButton());
        bench.waitUntil ([this] { return ! bench.readMenu().empty(); }, "the app menu");
        return bench.readMenu();
    }

    EditorBench bench { EditorBench::ConnectionTimer::held };
};

// Turns each item into a single line of "+" or "-" for enabled, followed by its text. A failed
// EXPECT_EQ then prints both whole menus as readable text. For example, {"Refresh Device", false}
// becomes "-Refresh Device\n".
std::string describe (const std::vector<EditorBench::MenuItem>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (item.enabled ? "+" : "-") + item.text.toStdString() + "\n";
    return text;
}

// Returns the text after the first occurrence of start, up to but not including the next newline.
// If start is absent, the result is empty. The About test uses it to cut out the "HH:MM:SS" that
// follows the date.
juce::String lineAfter (const juce::String& text, const juce::String& start)
{
    return text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf ("\n", false, false);
}
} // namespace

TEST_F (AppMenuFixture, OffersEachItemOnlyWhenItCanWork)
{
    // One row of the enablement table: the editor state to set up, then the expected text and
    // enabled flag of the first item and the flags of the three other items that vary.
    struct Case
    {
        const char* label;
        ConnectionState state;
        bool loading, probing;
        std::initializer_list<int> libraryRows;
        const char* first;
        bool firstEnabled, refreshDevice, selectAll, exportSelected;
    };
    // In the "not responding" rows, Refresh Device stays enabled but Select All on Device does
    // not. While names load, the first item is disabled. While a picked port is probed, the first
    // item reads "Choose Device..." and is disabled.
    const Case cases[] = {
        { "disconnected", 0, false, false, {}, "Reconnect Device", true, false, false, false },
        { "connected, names loading", 1, true, false, { 0 }, "Disconnect Device", false, true, true, false },
        { "connected", 1, false, false, { 0, 1 }, "Disconnect Device", true, true, true, true },
        { "not responding", 2, false, false, { 0, 1, 2 }, "Disconnect Device", true, true, false, true },
        { "not responding, names loading", 2, true, false, {}, "Disconnect Device", false, true, false, false },
        { "probing a picked port", 0, false, true, {}, "Choose Device...", false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        editor().setConnectionState (c.state);
        EditorTestAccess::loadingSlotNames (editor()) = c.loading;
        EditorTestAccess::probeIndex (editor()) = c.probing ? 0 : -1;
        // Only the probing case holds a device claim. Every other case releases claims, so a claim
        // made by an earlier case can't carry over into the next one.
        if (c.probing)
            DeviceClaimRegistry::claimDevice (&bench.getProcessor(), "picked-port");
        else
            DeviceClaimRegistry::releaseClaims (&bench.getProcessor());
        // All cases share one fixture, so the selection is cleared first and each case starts from
        // only its own rows.
        bench.libraryPane().deselectAll();
        selectRows (bench.libraryPane(), c.libraryRows);

        // Only the first item and four flags vary by case. The other six items are expected to be
        // enabled in every case.
        const std::vector<EditorBench::MenuItem> expected {
            { c.first, c.firstEnabled },
            { "Refresh Device", c.refreshDevice },
            { "Select All on Device", c.selectAll },
            { "Refresh Library", true },
            { "Import Presets into Library...", true },
            { "Export Selected from Library...", c.exportSelected },
            { "Clear Selection", true },
            { "Quorvel Website", true },
            { "Open Manual", true },
            { "About Pelmora", true },
        };
        EXPECT_EQ (describe (openMenu()), describe (expected));
        // Dismissing lets the next case's openMenu wait for a new menu instead of reading the one
        // still showing.
        bench.dismissMenu();
    }
}

TEST_F (AppMenuFixture, ClearSelectionDeselectsBothPanesAndSaysSoEvenWhenNothingWasSelected)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (5));

    // The second pass runs with nothing selected, and it must still report "Selection cleared".
    for (const auto selectSomething : { true, false })
    {
        if (selectSomething)
        {
            selectRows (bench.libraryPane(), { 0, 1 });
            selectRows (bench.devicePane(), { 2 });
        }
        // Resetting the text to "Ready" before each pick proves that the pick itself wrote the
        // expected text.
        editor().setStatusText ("Ready");

        openMenu();
        ASSERT_TRUE (bench.pickMenuItem ("Clear Selection"));
        EXPECT_EQ (bench.getStatusText(), "Selection cleared");
        EXPECT_EQ (bench.libraryPane().getSelectedRowCount(), 0);
        EXPECT_EQ (bench.devicePane().getSelectedRowCount(), 0);
        EXPECT_FALSE (bench.transferRail().upload.isEnabled());
    }
}

TEST_F (AppMenuFixture, SelectAllOnDeviceSelectsTheUsedSlotsAndSaysHowMany)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (4));

    openMenu();
    ASSERT_TRUE (bench.pickMenuItem ("Select All on Device"));
    // Four slots from makeSlots give the selected slots as 1 through 4, so slots are numbered from
    // 1.
    EXPECT_EQ (bench.devicePane().getSelectedSlots(), juce::Array<int> ({ 1, 2, 3, 4 }));
    EXPECT_EQ (bench.getSelectionSentence(), "4 selected - press Esc to clear");
}

// What "Refresh Device" says depends on the device it reopens: the
// connection scenarios show that.
TEST_F (AppMenuFixture, RefreshDeviceEmptiesTheDeviceListAtOnceAndRefreshLibrarySaysSo)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (4));

    openMenu();
    ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
    // The used-slot count is zero straight after the pick, before the device has sent anything
    // back.
    EXPECT_EQ (bench.devicePane().getUsedSlotCount(), 0);

    openMenu();
    ASSERT_TRUE (bench.pickMenuItem ("Refresh Library"));
    EXPECT_EQ (bench.getStatusText(), "Library refreshed");
}

TEST_F (AppMenuFixture, OpensTheTwoLinksThroughTheLinkOpenerWithoutAStatusText)
{
    // Each link needs its own pick, and the opener records the links in the order they were
    // picked.
    for (const auto* item : { "Quorvel Website", "Open Manual" })
    {
        openMenu();
        ASSERT_TRUE (bench.pickMenuItem (item));
    }
    ASSERT_EQ (bench.links.getOpenedLinks().size(), 2);
    EXPECT_EQ (bench.links.getOpenedLinks()[0], AppMenu::websiteAddress);
    EXPECT_EQ (bench.links.getOpenedLinks()[1], AppMenu::manualAddress);
    EXPECT_TRUE (bench.links.getOpenedLinks()[1].contains ("/cloud/index.php/s/"));
    // Nothing in this test sets the status text, so it is expected to keep the bench's "Ready"
    // after both links open.
    EXPECT_EQ (bench.getStatusText(), "Ready");
}

TEST_F (AppMenuFixture, ADismissedMenuDoesNothing)
{
    editor().setStatusText ("Library refreshed");
    openMenu();
    bench.dismissMenu();
    // Pumping gives any pending menu result time to run before the checks.
    bench.pump (20);
    EXPECT_EQ (bench.getStatusText(), "Library refreshed");
    EXPECT_TRUE (bench.links.getOpenedLinks().isEmpty());
}

TEST_F (AppMenuFixture, AMenuStillOpenWhenTheProgramQuitsIsDismissedAndItsResultDropped)
{
    openMenu();
    // Quitting with the menu open must remove the menu. Pumping afterwards gives a dropped result
    // the chance to run if it were still pending.
    bench.quit();
    EXPECT_TRUE (bench.readMenu().empty());
    bench.pump (20);
}

TEST_F (AppMenuFixture, TheAboutBoxShowsTheVersionAndBuildAndClosesWithOkReturnOrEscape)
{
    for (const auto& close : { juce::String ("OK"), juce::String ("return"), juce::String ("escape") })
    {
        SCOPED_TRACE (close);
        openMenu();
        ASSERT_TRUE (bench.pickMenuItem ("About Pelmora"));
        ASSERT_TRUE (bench.waitUntil ([this] { return bench.readPrompt().has_value(); }, "the About box"));

        const auto prompt = *bench.readPrompt();
        EXPECT_EQ (prompt.title, "About Pelmora");
        // Built today, so the date is the test's own; the time is the program's.
        const auto builtAt = AppMenu::formatBuildDate (__DATE__) + ", ";
        // The message starts with the version line, then "Compiled at " and the formatted build
        // date followed by a comma and a space.
        EXPECT_TRUE (prompt.message.startsWith ("Version 1.0.0\nCompiled at " + builtAt));
        const auto time = lineAfter (prompt.message, builtAt);
        // The time must be eight characters with colons at positions 2 and 5, as in "HH:MM:SS".
        EXPECT_TRUE (time.length() == 8 && time[2] == ':' && time[5] == ':') << time;
        EXPECT_TRUE (prompt.message.contains ("\n\n"));
        EXPECT_EQ (prompt.buttons, juce::StringArray ("OK"));
        // The About box uses the same LookAndFeel object as the editor.
        EXPECT_EQ (&bench.findPrompt()->getLookAndFeel(), &editor().getLookAndFeel());

        if (close == "OK")
            ASSERT_TRUE (bench.pressPromptButton ("OK"));
        else
            bench.pressKey (juce::KeyPress (close == "return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));

        EXPECT_TRUE (bench.waitUntil ([this] { return bench.findPrompt() == nullptr; }, "the About box to close"));
        EXPECT_EQ (bench.getStatusText(), "Ready");
    }
}

TEST (AppMenuBuildDate, ShowsDayMonthYearWithoutThePaddingOfSingleDigitDays)
{
    struct Case
    {
        const char* compiled;
        const char* shown;
    };
    // __DATE__ pads a single-digit day with a space, and the formatter drops that space. A day
    // written with a leading zero keeps its zero.
    for (const auto& c : { Case { "Oct 13 2026", "13 Oct 2026" }, Case { "Oct  3 2026", "3 Oct 2026" },
                           Case { "Jan 01 2030", "01 Jan 2030" } })
        EXPECT_EQ (AppMenu::formatBuildDate (c.compiled), c.shown) << c.compiled;
}
