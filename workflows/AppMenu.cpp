/*
 * Builds the header's popup menu from the editor's connection, probe and selection state, shows it
 * asynchronously and dispatches the chosen item to the editor, the library folder actions or the
 * link opener. The menu is rebuilt at each showing, so texts and enabled flags match the state
 * when it opens. The class holds only a reference to the editor and reads and writes its members
 * directly. It also composes the About text from the build date and time and shows it in a modal
 * box.
 */
#include "workflows/AppMenu.h"

#include "workflows/LibraryFolderActions.h"
#include "workflows/LinkOpener.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

const char* const AppMenu::websiteAddress = "https://www.quorvel.com/";
const char* const AppMenu::manualAddress = "https://download.quorvel.com/cloud/index.php/s/pelmora-manual";

namespace
{
const char* const version = "1.0.0";
const char* const rightsNotice = "Copyright (c) Quorvel. All rights reserved.\n"
                                 "Tolvane and Lusko are trademarks of Quorvel.";
} // namespace

juce::PopupMenu AppMenu::buildMenu() const
{
    // State 0 is no connection, 1 connected and answering, 2 connected but not answering, as
    // ConnectionSupervisor sets them.
    const auto state = editor.connectionState;
    const auto probing = editor.probeIndex >= 0;

    // Waiting for a claimed device takes precedence; otherwise any connection, even an unanswering
    // one, offers to disconnect, and only state 0 offers a reconnect.
    const auto connectText = editor.isWaitingForClaimedDevice() ? "Choose Device..."
                             : state != 0                       ? "Disconnect Device"
                                                                : "Reconnect Device";

    juce::PopupMenu menu;
    menu.setLookAndFeel (&editor.getLookAndFeel());
    // Disabled during a port probe, and while a connected device's names are still loading.
    menu.addItem (connectItem, connectText, ! probing && (state == 0 || ! editor.loadingSlotNames));
    menu.addItem (refreshDeviceItem, "Refresh Device", state != 0);
    menu.addItem (selectAllItem, "Select All on Device", state == 1);
    menu.addSeparator();
    menu.addItem (refreshLibraryItem, "Refresh Library");
    menu.addItem (importItem, "Import Presets into Library...");
    // Export needs two or more selected library rows; a single selected row leaves it disabled.
    menu.addItem (exportItem, "Export Selected from Library...", editor.libraryPane.getSelectedRowCount() >= 2);
    menu.addSeparator();
    menu.addItem (clearSelectionItem, "Clear Selection");
    menu.addSeparator();
    menu.addItem (websiteItem, "Quorvel Website");
    menu.addItem (manualItem, "Open Manual");
    menu.addSeparator();
    menu.addItem (aboutItem, "About Pelmora");
    return menu;
}

void AppMenu::showAppDropdown()
{
    // The deletion check drops the menu if the editor goes away while it is open, and the callback
    // reaches the editor only while safeThis is still non-null; a dismissed menu gives id 0, which
    // the switch ignores.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&editor.menuButton).withDeletionCheck (editor);
    buildMenu().showMenuAsync (options, [safe = editor.safeThis] (int id)
                               {
                                   if (safe != nullptr)
                                       safe->handleAppMenuResult (id);
                               });
}

void AppMenu::handleAppMenuResult (int id)
{
    switch (id)
    {
        case connectItem:
            editor.toggleDeviceConnection();
            break;
        case refreshDeviceItem:
            refreshDevice();
            break;
        case refreshLibraryItem:
            // A shown folder deleted from disk was not refreshed: its message stays.
            if (LibraryFolderActions (editor).setLibraryFolder (editor.libraryPane.currentFolder))
                editor.setStatusText ("Library refreshed");
            break;
        case selectAllItem:
            editor.devicePane.selectAllUsedSlots();
            editor.updateSelectionStatus();
            break;
        case clearSelectionItem:
            clearSelection();
            break;
        case aboutItem:
            showAboutBox();
            break;
        case importItem:
            editor.doImportPresets();
            break;
        case exportItem:
            editor.doExportPresets();
            break;
        case websiteItem:
            LinkOpener::getCurrent().openLink (juce::URL (websiteAddress));
            break;
        case manualItem:
            LinkOpener::getCurrent().openLink (juce::URL (manualAddress));
            break;
        default:
            break;
    }
}

void AppMenu::refreshDevice()
{
    // Clearing the table and the pane first means no old names outlive the reconnect.
    editor.device->getSlotTable().clearAll();
    // Until the reopened device's names are in, none of its slots is known to be free.
    editor.devicePane.setDeviceSlots ({});
    // The forced call reopens even an already connected device, though it still does nothing after
    // a user disconnect.
    editor.autoConnect (true);
    // A device that has gone or did not open keeps the text that says so.
    if (editor.connectionState != 0)
        editor.setStatusText ("Device preset list refreshed");
}

void AppMenu::clearSelection()
{
    editor.libraryPane.list.deselectAllRows();
    editor.devicePane.list.deselectAllRows();
    editor.updateControls();
    editor.setStatusText ("Selection cleared");
}

juce::String AppMenu::formatBuildDate (const juce::String& date)
{
    // Compilers pad a one-digit day with a space, so substring (4, 6) can start with a blank,
    // which trim drops; substring (7) takes the year.
    const auto day = date.substring (4, 6).trim();
    const auto month = date.substring (0, 3);
    const auto year = date.substring (7);
    return day + " " + month + " " + year;
}

juce::String AppMenu::getAboutText()
{
    return juce::String ("Version ") + version + "\nCompiled at " + formatBuildDate (__DATE__) + ", " + __TIME__
           + "\n\n" + rightsNotice;
}

void AppMenu::showAboutBox()
{
    auto* box = new juce::AlertWindow ("About Pelmora", getAboutText(), juce::MessageBoxIconType::NoIcon, &editor);

    auto& lookAndFeel = editor.getLookAndFeel();
    // The look and feel is set only when it differs, and sendLookAndFeelChange makes the box take
    // its colours before it shows.
    if (&box->getLookAndFeel() != &lookAndFeel)
    {
        box->setLookAndFeel (&lookAndFeel);
        box->sendLookAndFeelChange();
    }

    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    // Modal with deleteWhenDismissed set, so the box frees itself when OK, Return or Escape closes
    // it.
    box->enterModalState (true, nullptr, true);
}
