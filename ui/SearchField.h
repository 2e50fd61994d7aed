#pragma once

#include <JuceHeader.h>

// A pane's text filter: a one-line editor in a rounded field with a
// magnifier, and a clear button that shows while there is text.
class SearchField : public juce::Component
{
public:
    // Tells its field when focus comes or goes, so the outline can follow.
    class InnerEditor : public juce::TextEditor
    {
    public:
        InnerEditor() : juce::TextEditor ({}, 0) {}

        std::function<void()> onFocusChange;

        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;
    };

    SearchField();

    // After every change of the text, typed or cleared.
    std::function<void()> onTextChanged;

    juce::String getText() const;
    bool hasText() const;
    void clear();
    void setPlaceholder (const juce::String& text);
    juce::Rectangle<int> getClearButtonBounds() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    InnerEditor editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchField)
};
