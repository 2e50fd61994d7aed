#pragma once

#include "support/Patience.h"

#include <JuceHeader.h>

#include <initializer_list>

// Drives windows with mouse events that enter JUCE where the window system's
// own events do: through the window's peer, as the desktop's main mouse
// source. Components therefore see presses, drags and releases from a live
// source, and JUCE's drag and drop (which starts only from a source whose
// button is down) runs exactly as under a user's hand, across components and
// windows. Hand-built juce::MouseEvents cannot do that.
//
// Positions are given in the coordinates of any component that is showing in
// a window; while the button is held, every event goes to the window that
// took the press, as the window system would send it. After each event the
// message loop runs for a few milliseconds, so timers, async updates and
// repaints keep up as they would between real events.
//
// On Linux the system pointer itself is not moved (on Windows it follows;
// see send()): JUCE code that asks the window system where the pointer is
// (popup menus tracking their hover) does not see these positions. Drive
// such menus through their item results instead.
//
//     RealMouse mouse;
//     mouse.press (libraryPane.list, rowCentre);
//     mouse.dragAlong (window, { besideList, overDeviceRow });
//     mouse.release();
class RealMouse
{
public:
    RealMouse() = default;
    ~RealMouse();

    // Moves without a button, sending enter, exit and move events.
    void moveTo (juce::Component& component, juce::Point<int> position);

    // Moves there, then presses a button (left by default) with the given
    // keyboard modifiers (shift, ctrl, alt) held.
    void press (juce::Component& component, juce::Point<int> position,
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys keys = {});

    // With the button held, moves there in equal steps (each one a drag event).
    void dragTo (juce::Component& component, juce::Point<int> position, int steps = 8);

    // dragTo through each point in turn, all in the one component's coordinates.
    void dragAlong (juce::Component& component, std::initializer_list<juce::Point<int>> path, int stepsPerLeg = 8);

    // Lets the button go where the pointer is.
    void release();

    // Press and release at one point, without moving between them.
    void click (juce::Component& component, juce::Point<int> position,
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys keys = {});

    // One notch of the wheel over the point: positive deltaY scrolls up.
    void wheel (juce::Component& component, juce::Point<int> position, float deltaY);

    bool isButtonDown() const noexcept { return buttons != 0; }

    // Runs the message loop for the given time.
    static void pump (int milliseconds);

    // Runs the message loop until the condition holds or the time is up;
    // true when it holds.
    static bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = patientWaitMs);

private:
    void send (juce::ComponentPeer& peer, juce::Point<float> screenPosition);
    juce::ComponentPeer* peerAt (juce::Component& component) const;

    juce::Component::SafePointer<juce::Component> pressedWindow, pressedComponent;
    juce::Point<float> screenPosition;
    int buttons = 0;
    juce::ModifierKeys keyModifiers;

    JUCE_DECLARE_NON_COPYABLE (RealMouse)
};
