#include "workflows/WindowHandling.h"

#include "workflows/EditorLayout.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#include "ui/SearchField.h"

#include <utility>

juce::Component& WindowHandling::getWindow() const
{
    return *editor.getTopLevelComponent();
}

const juce::Displays::Display* WindowHandling::findDisplay() const
{
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (getWindow().getScreenBounds());
}

void WindowHandling::mouseDown (const juce::MouseEvent& e)
{
    // JUCE hands a click on something that takes no focus (a pane's title,
    // the folder button, the rail between its buttons) to the first child
    // nearby that does, a filter say, which would then eat Escape, Delete
    // and the user's typing. The window's own keys take it instead.
    if (! takesFocusOnClick (e.originalComponent) && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();

    const auto& mods = e.mods;
    editor.windowDragging = e.originalComponent == &editor && mods.isLeftButtonDown() && ! mods.isRightButtonDown()
                            && e.getEventRelativeTo (&editor).position.roundToInt().y < EditorLayout::headerHeight;

    if (editor.windowDragging)
        editor.windowDragger.startDraggingComponent (&getWindow(), e.getEventRelativeTo (&getWindow()));
}

void WindowHandling::mouseDrag (const juce::MouseEvent& e)
{
    if (editor.windowDragging)
        editor.windowDragger.dragComponent (&getWindow(), e.getEventRelativeTo (&getWindow()), nullptr);
}

void WindowHandling::mouseUp (const juce::MouseEvent& e)
{
    // A move lays nothing out, so the maximised state is looked at here.
    if (std::exchange (editor.windowDragging, false))
        endMaximisedWhenMoved();

    if (e.mods.isRightButtonDown() && ! isInsideOwnClickHandler (e))
        showResetMenu (e.getScreenPosition());
}

bool WindowHandling::isInsideOwnClickHandler (const juce::MouseEvent& e) const
{
    // Lists, text fields, buttons and combo boxes have right clicks of their
    // own; the search field's magnifier and clear cross belong to its text.
    for (auto* c = e.originalComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        if (dynamic_cast<juce::ListBox*> (c) != nullptr || dynamic_cast<juce::TextEditor*> (c) != nullptr
            || dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr
            || dynamic_cast<SearchField*> (c) != nullptr)
            return true;
    return false;
}

bool WindowHandling::takesFocusOnClick (juce::Component* clicked) const
{
    // A click inside the search field is a click on its text.
    for (auto* c = clicked; c != nullptr && c != &editor; c = c->getParentComponent())
        if ((c->getWantsKeyboardFocus() && c->isEnabled()) || dynamic_cast<SearchField*> (c) != nullptr)
            return true;
    return false;
}

void WindowHandling::showResetMenu (juce::Point<int> screenPosition)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&editor.getLookAndFeel());
    menu.addItem (1, "Reset Window");

    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                             .withDeletionCheck (editor);
    menu.showMenuAsync (options, [safe = editor.safeThis] (int result)
                        {
                            if (result == 1 && safe != nullptr)
                                safe->resetWindow();
                        });
}

void WindowHandling::resetWindow()
{
    editor.maximised = false;
    editor.restoreBounds = {};
    editor.setSize (defaultWidth, defaultHeight);

    const auto* display = findDisplay();
    if (display == nullptr)
        return;

    auto& window = getWindow();
    const auto area = display->userArea;
    const auto w = juce::jmin (window.getWidth(), area.getWidth());
    const auto h = juce::jmin (window.getHeight(), area.getHeight());
    const juce::Rectangle<int> centred (area.getX() + area.getWidth() / 2 - w / 2,
                                        area.getY() + area.getHeight() / 2 - h / 2, w, h);
    window.setBounds (centred.constrainedWithin (area));
}

void WindowHandling::fitWindowToDisplay()
{
    auto& window = getWindow();
    if (&window == &editor || ! window.isOnDesktop())
        return;

    const auto* display = findDisplay();
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    if (area.contains (window.getBounds()))
        return;

    // The editor gives up what the window overhangs, not below its limits; the window follows it.
    const auto overhangWidth = juce::jmax (0, window.getWidth() - area.getWidth());
    const auto overhangHeight = juce::jmax (0, window.getHeight() - area.getHeight());
    if (overhangWidth > 0 || overhangHeight > 0)
    {
        const auto* limits = editor.getConstrainer();
        const auto minimumWidth = limits != nullptr ? limits->getMinimumWidth() : 0;
        const auto minimumHeight = limits != nullptr ? limits->getMinimumHeight() : 0;
        editor.setSize (juce::jmax (minimumWidth, editor.getWidth() - overhangWidth),
                        juce::jmax (minimumHeight, editor.getHeight() - overhangHeight));
    }

    // On a display smaller than the smallest window, the top and the right
    // edge stay on it: the header and the window's own buttons.
    const auto bounds = window.getBounds();
    auto x = juce::jmin (bounds.getX(), area.getRight() - bounds.getWidth());
    if (bounds.getWidth() <= area.getWidth())
        x = juce::jmax (x, area.getX());
    const auto y = juce::jmax (area.getY(), juce::jmin (bounds.getY(), area.getBottom() - bounds.getHeight()));
    window.setTopLeftPosition (x, y);
}

void WindowHandling::toggleMaximised()
{
    auto& window = getWindow();
    // The window may have been moved by other means than the header.
    endMaximisedWhenMoved();

    if (editor.maximised)
    {
        if (editor.restoreBounds.getWidth() > 0 && editor.restoreBounds.getHeight() > 0)
            window.setBounds (editor.restoreBounds);
        editor.maximised = false;
        return;
    }

    if (const auto* display = findDisplay())
    {
        editor.restoreBounds = window.getBounds();
        window.setBounds (display->userArea);
        editor.maximised = true;
    }
}

void WindowHandling::endMaximisedWhenMoved()
{
    if (! editor.maximised)
        return;

    if (const auto* display = findDisplay())
        if (getWindow().getScreenBounds() != display->userArea)
            editor.maximised = false;
}

void WindowHandling::minimise()
{
    if (auto* peer = editor.getPeer())
        peer->setMinimised (true);
}

void WindowHandling::requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void WindowHandling::hideWrapperDecorations()
{
    auto* top = editor.getTopLevelComponent();

    if (auto* window = dynamic_cast<juce::DocumentWindow*> (top))
    {
        // The wrapper adds its content before it sizes the window to it; laying
        // the still empty window out now would shrink the editor to its
        // smallest size, and the window would be placed for that size.
        const auto width = editor.getWidth();
        const auto height = editor.getHeight();
        window->setName ({});
        window->setTitleBarHeight (0);
        if (editor.getWidth() != width || editor.getHeight() != height)
            editor.setSize (width, height);
    }

    for (auto* child : top->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
            button->setVisible (false);
}

bool WindowHandling::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        editor.libraryPane.list.deselectAllRows();
        editor.devicePane.list.deselectAllRows();
        editor.updateSelectionStatus();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        editor.doDelete();
        return true;
    }

    return false;
}
