#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// The header's menu button: commands not tied to a pane or to the device
// menu, the two links to the maker's pages and the About box.
class AppMenu
{
public:
    enum ItemId
    {
        connectItem = 1,
        refreshDeviceItem = 2,
        refreshLibraryItem = 3,
        selectAllItem = 4,
        clearSelectionItem = 5,
        aboutItem = 6,
        importItem = 7,
        exportItem = 8,
        websiteItem = 9,
        manualItem = 10
    };

    static const char* const websiteAddress;
    static const char* const manualAddress;

    explicit AppMenu (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    void showAppDropdown();
    void handleAppMenuResult (int id);
    void showAboutBox();

    // "Mmm dd yyyy", as the compiler writes the build date, as "d Mmm yyyy".
    static juce::String formatBuildDate (const juce::String& date);
    static juce::String getAboutText();

private:
    juce::PopupMenu buildMenu() const;
    void refreshDevice();
    void clearSelection();

    PelmoraAudioProcessorEditor& editor;
};
