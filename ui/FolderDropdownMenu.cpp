/*
 * Builds the library pane's folder popup from the pane's folder list and acts on the item the user
 * picks. open() creates one FolderDropdownAction that every folder row and the result callback
 * share. A press in a row's remove zone writes that row's item id into it, and handleResult
 * compares the chosen id with that mark to tell a removal from a plain choice. The result is
 * resolved against the folder list copied when the menu opened. After an undo or a removal the
 * menu opens again on a later message-loop turn.
 */
#include "ui/FolderDropdownMenu.h"

#include "ui/PresetPane.h"

FolderDropdownMenu::FolderDropdownMenu (PresetPane& p) : pane (p) {}

juce::PopupMenu FolderDropdownMenu::build (const std::shared_ptr<FolderDropdownAction>& action) const
{
    juce::PopupMenu menu;
    // The header is item 10000, added disabled. Folder rows take ids i + 1, so index 0 is id 1 and
    // id 0 stays free for "nothing chosen".
    menu.addItem (10000, "LIBRARY FOLDER", false, false);

    const auto& folders = pane.folders;
    for (int i = 0; i < folders.size(); ++i)
    {
        // The separator goes before the first custom folder, except when that folder is at index
        // 0, where it would sit right under the header.
        if (i == pane.firstCustomFolderIndex && i > 0)
            menu.addSeparator();
        const auto& folder = folders[i];
        // The row is given its own menu item id, which is the value it writes into the shared
        // action when its remove zone is pressed.
        menu.addCustomItem (i + 1,
                            std::make_unique<FolderDropdownRow> (folder, FolderDropdownRow::isSameFolder (folder, pane.currentFolder),
                                                                 i + 1, action),
                            nullptr, folder);
    }

    menu.addSeparator();
    if (pane.canUndoRemove)
        menu.addItem (9998, "Undo remove");
    menu.addItem (9999, "+ Choose folder...");
    return menu;
}

void FolderDropdownMenu::open()
{
    auto action = std::make_shared<FolderDropdownAction>();
    auto menu = build (action);
    menu.setLookAndFeel (&pane.getLookAndFeel());

    juce::Component::SafePointer<PresetPane> safePane (&pane);
    // The folder list is copied into the callback, so an id still maps to the row that was shown
    // even if setLibraryFolders replaces the list while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&pane.dirButton)
                            .withDeletionCheck (pane)
                            .withMaximumNumColumns (1),
                        [safePane, foldersAtOpen = pane.folders, action] (int id)
                        {
                            if (safePane != nullptr)
                                safePane->handleFolderMenuResult (id, foldersAtOpen, action);
                        });
}

void FolderDropdownMenu::handleResult (int id, const juce::StringArray& foldersAtOpen,
                                       const std::shared_ptr<FolderDropdownAction>& action)
{
    // Id 0 means the menu closed without a choice.
    if (id == 0)
        return;

    if (id == 9998)
    {
        if (pane.onUndoFolderRemove)
            pane.onUndoFolderRemove();
        reopen();
        return;
    }

    if (id == 9999)
    {
        if (pane.onChooseFolder)
            pane.onChooseFolder();
        return;
    }

    // Rejects ids that are not folder rows, such as the header's 10000.
    if (id - 1 < 0 || id - 1 >= foldersAtOpen.size())
        return;

    const auto folder = foldersAtOpen[id - 1];
    // A folder is removed only when the released item is the same row whose remove zone was
    // pressed. For example, pressing row 3's cross and releasing there returns 3 with action 3.
    // Releasing on row 5 returns 5, which does not match, so folder 5 is selected.
    if (action == nullptr || id != action->action)
    {
        if (pane.onFolderSelected)
            pane.onFolderSelected (folder);
        return;
    }

    if (pane.onFolderRemoved)
        pane.onFolderRemoved (folder);
    reopen();
}

void FolderDropdownMenu::reopen()
{
    juce::Component::SafePointer<PresetPane> safePane (&pane);
    // The reopen is posted rather than done at once because this runs inside the closing menu's
    // result callback. It does nothing if the pane has been deleted or is not showing.
    juce::MessageManager::callAsync ([safePane]
                                     {
                                         if (safePane != nullptr && safePane->isShowing())
                                             safePane->openFolderDropdown();
                                     });
}
