#pragma once

#include "ui/XferButton.h"

// The column between the panes: upload, download and the "slot #" toggle.
class TransferRail : public juce::Component
{
public:
    TransferRail();

    std::function<void()> onUpload;
    std::function<void()> onDownload;
    std::function<void (bool)> onSlotNumbersToggled;

    void setUploadEnabled (bool enabled);
    void setDownloadEnabled (bool enabled);
    // Never reports back through onSlotNumbersToggled.
    void setSlotNumbersToggle (bool on);

    void resized() override;

    XferButton upload { 0, "UPLOAD" };
    XferButton download { 1, "DOWNLOAD" };
    juce::ToggleButton slotNumbers { "slot #" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferRail)
};
