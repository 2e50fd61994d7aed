#include "support/VBlankStandIn.h"

VBlankStandIn::VBlankStandIn()
{
   #if JUCE_WINDOWS
    startTimer (16);
   #endif
}

VBlankStandIn::~VBlankStandIn()
{
    stopTimer();
}

void VBlankStandIn::timerCallback()
{
    auto& desktop = juce::Desktop::getInstance();
    // A paint can close a window, so each one is looked up afresh.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (i < desktop.getNumComponents())
            if (auto* peer = desktop.getComponent (i)->getPeer())
                peer->performAnyPendingRepaintsNow();
}
