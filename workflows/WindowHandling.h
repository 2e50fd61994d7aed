#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// The window has no title bar of its own: the editor's header drags it, its
// three buttons minimise, maximise or restore and close it, and a right click
// on the background offers "Reset Window". Also the editor's keys.
class WindowHandling
{
public:
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 780;

    explicit WindowHandling (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    void mouseDown (const juce::MouseEvent& e);
    void mouseDrag (const juce::MouseEvent& e);
    void mouseUp (const juce::MouseEvent& e);

    void resetWindow();
    void toggleMaximised();
    void minimise();
    void requestQuit();

    // A window sized on a larger display would open with its own buttons
    // off this one: it is made to fit the display it opens on, and kept on it.
    void fitWindowToDisplay();

    // A move or resize by the user ends the maximised state.
    void endMaximisedWhenMoved();

    // Takes the wrapper's title bar and its audio options away.
    void hideWrapperDecorations();

    bool keyPressed (const juce::KeyPress& key);

private:
    juce::Component& getWindow() const;
    const juce::Displays::Display* findDisplay() const;
    bool isInsideOwnClickHandler (const juce::MouseEvent& e) const;
    // Whether JUCE's own click handling gives the keyboard focus where the user clicked.
    bool takesFocusOnClick (juce::Component* clicked) const;
    void showResetMenu (juce::Point<int> screenPosition);

    PelmoraAudioProcessorEditor& editor;
};
