#pragma once

#include "ui/ConnectionState.h"

#include <JuceHeader.h>

// The window's bottom strip: connection dot, the running job's progress with
// its stop control, the status line and the selection and free-slot counts.
class StatusBar : public juce::Component
{
public:
    StatusBar() = default;

    std::function<void()> onStop;

    void setStatusText (const juce::String& text);
    void setProgressText (const juce::String& text);
    void setCounts (int librarySelected, int deviceSelected, int freeSlots);
    void setConnectionState (ConnectionState state);

    const juce::String& getStatusText() const noexcept { return statusText; }
    const juce::String& getProgressText() const noexcept { return progressText; }
    // The stop control's hit area as of the last paint; empty without progress.
    juce::Rectangle<int> getStopButtonBounds() const noexcept { return stopButtonBounds; }
    bool isStopHovered() const noexcept { return stopHovered; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    bool isOverStop (juce::Point<int> position) const;

    juce::String statusText { "Ready" };
    juce::String progressText;
    ConnectionState connectionState = 0;
    int librarySelected = 0;
    int deviceSelected = 0;
    int freeSlots = 0;
    juce::Rectangle<int> stopButtonBounds;
    bool stopHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
