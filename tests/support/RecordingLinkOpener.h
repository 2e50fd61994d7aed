#pragma once

#include "workflows/LinkOpener.h"

// Keeps the links the program asks to open instead of starting a browser,
// installed for the object's lifetime.
class RecordingLinkOpener final : public LinkOpener
{
public:
    RecordingLinkOpener() { LinkOpener::install (this); }
    ~RecordingLinkOpener() override { LinkOpener::install (nullptr); }

    void openLink (const juce::URL& url) override { opened.add (url.toString (true)); }

    // Every address asked for, oldest first.
    const juce::StringArray& getOpenedLinks() const noexcept { return opened; }

private:
    juce::StringArray opened;

    JUCE_DECLARE_NON_COPYABLE (RecordingLinkOpener)
};
