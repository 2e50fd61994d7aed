/*
 * Tests the library folder dropdown of PresetPane and its FolderDropdownRow items. The fixture
 * records each callback the pane fires as one text line in calls. describeMenu flattens what
 * buildFolderMenu returns into a single string that can be compared. choose feeds a result back
 * through handleFolderMenuResult, together with a FolderDropdownAction whose action field holds
 * the number of the row whose remove zone was pressed, or 0 for none. Most tests need no display;
 * the reopen test puts the pane on the desktop and pumps the message loop while it waits for the
 * menu window. The row tests call the mouse handlers and paint directly.
 */
#include "ui/FolderDropdownRow.h"
#include "ui/PelmoraLookAndFeel.h"
#include "ui/PresetPane.h"
#include "ui/ThemePalette.h"

#include "support/PresetPaneFixtures.h"
#include "support/RealMouse.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
struct DropdownFixture : ::testing::Test
{
    DropdownFixture()
    {
        preparePane (pane, getTolvane());
        pane.onFolderSelected = [this] (juce::String folder) { calls.add ("select " + folder); };
        pane.onFolderRemoved = [this] (juce::String folder) { calls.add ("remove " + folder); };
        pane.onUndoFolderRemove = [this] { calls.add ("undo"); };
        pane.onChooseFolder = [this] { calls.add ("choose"); };
    }

    // Closes any menu a test left open so it cannot outlive the fixture's pane.
    ~DropdownFixture() override { juce::PopupMenu::dismissAllActiveMenus(); }

    // The menu as "id text" items, "--" for separators, "*" after the shown folder.
    juce::String describeMenu()
    {
        juce::StringArray items;
        const auto menu = pane.buildFolderMenu (std::make_shared<FolderDropdownAction>());
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
            {
                items.add ("--");
                continue;
            }
            // For example "1 /u/a". Disabled items, such as the 10000 heading, get " (off)" after
            // the text.
            auto text = juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)");
            // The shown folder is marked by the row component's isCurrent flag, not by anything on
            // the menu item itself.
            if (auto* row = dynamic_cast<FolderDropdownRow*> (item.customComponent.get()); row != nullptr && row->isCurrent)
                text << " *";
            items.add (text);
        }
        return items.joinIntoString ("; ");
    }

    // As the menu reports a choice, with the press that chose it.
    void choose (int id, int pressedRemoveZoneOf = 0)
    {
        auto action = std::make_shared<FolderDropdownAction>();
        // 0 means a plain choice. A row number means that row's remove zone took both the press
        // and the release.
        action->action = pressedRemoveZoneOf;
        // Hands over the pane's current folders as the list the menu was opened with.
        pane.handleFolderMenuResult (id, pane.folders, action);
    }

    static bool isMenuOpen()
    {
        auto& desktop = juce::Desktop::getInstance();
        // Menu windows are desktop components named "menu", and any visible one counts as an open
        // menu.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                return true;
        return false;
    }

    PresetPane pane { PresetPane::Kind::Library };
    juce::StringArray calls;
};

juce::MouseEvent rowEvent (FolderDropdownRow& row, int x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return makeMouseEvent (row, { (float) x, 10.0f }, mods, { 300.0f, 10.0f });
}
} // namespace

TEST_F (DropdownFixture, ListsFoldersWithTheirSeparator)
{
    struct Case
    {
        juce::StringArray folders;
        int firstCustom;
        const char* current;
        bool undo;
        const char* menu;
    };
    // Each case gives: folders, firstCustom, the shown folder, whether undo is offered, and the
    // expected menu. Folders before firstCustom form their own group, followed by a separator.
    // firstCustom 0 puts all folders in one group, and a second separator appears only when
    // folders follow the first group. A shown folder that is not in the list stars nothing. Ids
    // run from 1 in folder order; 9998 (undo) and 9999 (choose) come last.
    const Case cases[] = {
        { {}, 0, "", false, "10000 LIBRARY FOLDER (off); --; 9999 + Choose folder..." },
        { {}, 0, "", true, "10000 LIBRARY FOLDER (off); --; 9998 Undo remove; 9999 + Choose folder..." },
        { { "/u/a", "/u/b" }, 0, "/u/b", false, "10000 LIBRARY FOLDER (off); 1 /u/a; 2 /u/b *; --; 9999 + Choose folder..." },
        { { "/d/1", "/d/2", "/d/3", "/u/a", "/u/b" },
          3,
          "/d/1",
          false,
          "10000 LIBRARY FOLDER (off); 1 /d/1 *; 2 /d/2; 3 /d/3; --; 4 /u/a; 5 /u/b; --; 9999 + Choose folder..." },
        { { "/d/1" }, 1, "/nowhere", false, "10000 LIBRARY FOLDER (off); 1 /d/1; --; 9999 + Choose folder..." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        pane.setLibraryFolders (c.folders, c.current, c.firstCustom);
        pane.canUndoRemove = c.undo;
        EXPECT_EQ (describeMenu(), c.menu);
    }
}

TEST_F (DropdownFixture, ShownFolderIsComparedAsTheFileSystemComparesNames)
{
    // Two names that differ only in case: where the file system ignores case, both match the shown
    // folder and both get the star.
    pane.setLibraryFolders ({ "/x/Pads", "/x/pads" }, "/x/Pads", 2);
    if (juce::File::areFileNamesCaseSensitive())
        EXPECT_EQ (describeMenu(), "10000 LIBRARY FOLDER (off); 1 /x/Pads *; 2 /x/pads; --; 9999 + Choose folder...")
            << "two folders here";
    else
        EXPECT_EQ (describeMenu(), "10000 LIBRARY FOLDER (off); 1 /x/Pads *; 2 /x/pads *; --; 9999 + Choose folder...");
}

TEST_F (DropdownFixture, ChoicesBecomeRequests)
{
    // Eleven folders, so that id 11 exists. Id n selects folders[n - 1].
    juce::StringArray eleven { "/home/u/Documents/Pelmora" };
    for (int i = 1; i <= 10; ++i)
        eleven.add ("/home/u/Sounds/Bank " + juce::String (i));
    pane.setLibraryFolders (eleven, eleven[0], 1);

    // Id 2 is folders[1] (Bank 1) and id 11 is folders[10] (Bank 10).
    choose (2);
    choose (11);
    choose (11, 11);  // pressed and released in the eleventh row's remove zone
    choose (3, 11);   // another row's press does not remove this one
    choose (9999);
    // 10000 is the disabled heading, 12 is past the last folder and 0 is a menu dismissed without
    // a choice; none of them adds a call.
    choose (10000);
    choose (12);
    choose (0);
    EXPECT_EQ (calls.joinIntoString (" | "),
               "select /home/u/Sounds/Bank 1 | select /home/u/Sounds/Bank 10 | remove /home/u/Sounds/Bank 10"
               " | select /home/u/Sounds/Bank 2 | choose");

    // The folders the menu was opened with count, not the ones set since.
    calls.clear();
    auto action = std::make_shared<FolderDropdownAction>();
    // Id 2 picks /then/b from the list handed in, even though the pane still holds eleven folders.
    pane.handleFolderMenuResult (2, { "/then/a", "/then/b" }, action);
    EXPECT_EQ (calls.joinIntoString (" | "), "select /then/b");
}

TEST_F (DropdownFixture, RemoveAndUndoReopenTheDropdown)
{
    if (! DesktopHost::isAvailable())
        GTEST_SKIP() << "needs a display";

    pane.setLibraryFolders ({ "/d/1", "/u/a" }, "/d/1", 1);
    // A removal here also replaces the folder list and turns on undo, so that the reopened menu
    // shows the new state.
    pane.onFolderRemoved = [this] (juce::String folder)
    {
        calls.add ("remove " + folder);
        pane.setLibraryFolders ({ "/d/1" }, "/d/1", 1);
        pane.canUndoRemove = true;
    };

    // Hidden, nothing reopens.
    choose (2, 2);
    RealMouse::pump (60);
    EXPECT_FALSE (isMenuOpen());

    DesktopHost host (pane);
    RealMouse::pump (30);
    pane.setLibraryFolders ({ "/d/1", "/u/a" }, "/d/1", 1);
    choose (2, 2);
    // The menu reopens asynchronously, so the test waits for its window to appear.
    EXPECT_TRUE (RealMouse::waitFor ([] { return isMenuOpen(); })) << "reopened after a removal";
    juce::PopupMenu::dismissAllActiveMenus();
    RealMouse::waitFor ([] { return ! isMenuOpen(); });

    choose (9998);
    EXPECT_TRUE (RealMouse::waitFor ([] { return isMenuOpen(); })) << "reopened after an undo";
    juce::PopupMenu::dismissAllActiveMenus();
    RealMouse::waitFor ([] { return ! isMenuOpen(); });

    choose (1);
    choose (9999);
    RealMouse::pump (60);
    // After a plain choice or after "Choose folder", the message loop is pumped and still no menu
    // appears.
    EXPECT_FALSE (isMenuOpen()) << "a choice closes it for good";
    EXPECT_EQ (calls.joinIntoString (" | "), "remove /u/a | remove /u/a | undo | select /d/1 | choose");

    // The folder button opens it.
    pane.dirButton.triggerClick();
    EXPECT_TRUE (RealMouse::waitFor ([] { return isMenuOpen(); }));
}

TEST (FolderDropdownRow, PressAndReleaseInTheRemoveZoneRemoves)
{
    auto action = std::make_shared<FolderDropdownAction>();
    FolderDropdownRow row ("/u/a", false, 4, action);
    row.setSize (300, 28);
    // The remove zone is the last 32 px of the 300 px row: x 268 to 300.
    EXPECT_EQ (row.getRemoveZone(), juce::Rectangle<int> (268, 0, 32, 28));

    // A left press at x 280, inside the zone, sets action to this row's number, 4.
    row.mouseDown (rowEvent (row, 280));
    EXPECT_EQ (action->action, 4);
    row.mouseDrag (rowEvent (row, 150));
    EXPECT_EQ (action->action, 0) << "dragged out of the zone: a plain choice";
    row.mouseDrag (rowEvent (row, 290));
    EXPECT_EQ (action->action, 4) << "and back in";

    row.mouseDown (rowEvent (row, 100));
    EXPECT_EQ (action->action, 0);
    row.mouseDrag (rowEvent (row, 290));
    EXPECT_EQ (action->action, 0) << "a press outside the zone never removes";

    // A right-button press inside the zone sets no removal.
    row.mouseDown (rowEvent (row, 280, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (action->action, 0);

    row.mouseMove (rowEvent (row, 280, {}));
    EXPECT_TRUE (row.removeHovered);
    row.mouseExit (rowEvent (row, 400, {}));
    EXPECT_FALSE (row.removeHovered);

    FolderDropdownRow tiny ("/u/a", false, 1, action);
    tiny.setSize (20, 28);
    // A row narrower than 32 px has the whole row as its zone.
    EXPECT_EQ (tiny.getRemoveZone(), juce::Rectangle<int> (0, 0, 20, 28));
}

TEST (FolderDropdownRow, PaintsTheShownFolderAndTheRemoveGlyph)
{
    PelmoraLookAndFeel look;
    look.setAccentColour (juce::Colour (getLusko().colour));
    auto action = std::make_shared<FolderDropdownAction>();
    FolderDropdownRow current ("/home/u/Documents/Pelmora", true, 1, action);
    FolderDropdownRow other ("/home/u/Documents/Pelmora", false, 2, action);
    for (auto* row : { &current, &other })
    {
        row->setLookAndFeel (&look);
        row->setSize (300, 28);
    }

    // The shown folder's text is drawn in the accent brightened by 0.2. isBright looks for nearly
    // opaque pixels of that colour.
    const auto brightened = juce::Colour (getLusko().colour).brighter (0.2f);
    const auto textArea = juce::Rectangle<int> (0, 0, 260, 28);
    const auto zone = current.getRemoveZone();
    const auto isBright = [&] (juce::Colour c) { return c.getAlpha() > 200 && coloursMatch (c, brightened, 12); };

    EXPECT_GT (countPixels (paintToImage (current), textArea, isBright), 5);
    EXPECT_EQ (countPixels (paintToImage (other), textArea, isBright), 0);
    EXPECT_EQ (countInk (paintToImage (other), zone), 0) << "no glyph unless highlighted";

    other.setHighlighted (true);
    // Ink is counted against the highlight background, because the glyph appears only once the row
    // is highlighted.
    const auto glyph = countInk (paintToImage (other), zone, look.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_GT (glyph, 5);
    other.removeHovered = true;
    const auto backed = paintToImage (other);
    // Hovering the zone draws a backing behind the glyph, so a pixel near the zone's corner
    // differs from the same pixel on a row that is not hovered.
    EXPECT_NE (backed.getPixelAt (zone.getX() + 6, 6), paintToImage (current).getPixelAt (zone.getX() + 6, 6));

    for (auto* row : { &current, &other })
        row->setLookAndFeel (nullptr);
}

TEST (FolderDropdownRow, IdealSizeFollowsThePath)
{
    auto action = std::make_shared<FolderDropdownAction>();
    struct Case
    {
        juce::String folder;
        int minWidth, maxWidth;
    };
    // Widths are held between 240 and 720: a short path gets 240, a very long one 720, and a
    // middling one falls between the two.
    const Case cases[] = { { "/a", 240, 240 }, { "/" + juce::String::repeatedString ("very long folder/", 40), 720, 720 },
                           { "/home/user/Music/Some Sounds/More", 241, 719 } };
    for (const auto& c : cases)
    {
        FolderDropdownRow row (c.folder, false, 1, action);
        int w = 0, h = 0;
        row.getIdealSize (w, h);
        EXPECT_GE (w, c.minWidth) << c.folder;
        EXPECT_LE (w, c.maxWidth) << c.folder;
        EXPECT_GE (h, 28);
    }
}
