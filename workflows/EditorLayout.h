#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// The three columns of the window's body, in editor coordinates.
struct PaneLayout
{
    juce::Rectangle<int> library, rail, device;
};

// Where the editor's children go and what it paints behind them.
class EditorLayout
{
public:
    static constexpr int headerHeight = 60;
    static constexpr int margin = 14;
    static constexpr int statusBarHeight = 28;
    static constexpr int railWidth = 78;

    explicit EditorLayout (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // The body below the header and above the status bar, for an editor of that size.
    static PaneLayout computePaneLayout (int width, int height);

    void resized();
    void paint (juce::Graphics& g) const;
    // The header alone, for the editor's present size: the pill's width
    // follows its texts, which change without a resize.
    void layOutHeader();

private:
    void layOutHeader (int width, int height);

    PelmoraAudioProcessorEditor& editor;
};
