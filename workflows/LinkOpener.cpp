/*
 * getCurrent returns the installed opener, or a static one that opens URLs in the default browser
 * while none is installed.
 */
#include "workflows/LinkOpener.h"

namespace
{
class SystemLinkOpener final : public LinkOpener
{
public:
    void openLink (const juce::URL& url) override { url.launchInDefaultBrowser(); }
};

LinkOpener* installed = nullptr;
} // namespace

LinkOpener& LinkOpener::getCurrent()
{
    static SystemLinkOpener system;
    return installed != nullptr ? *installed : system;
}

void LinkOpener::install (LinkOpener* replacement)
{
    installed = replacement;
}
