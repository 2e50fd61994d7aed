/*
 * After each test, if any modal component is open, dismisses popup menus, cancels modal
 * components, then runs the message loop until none remain or patientWaitMs passes.
 */
#include "support/EndOfTestCleanup.h"

#include "support/Patience.h"

#include <JuceHeader.h>

void EndOfTestCleanup::OnTestEnd (const ::testing::TestInfo&)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (modal.getNumModalComponents() == 0)
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    modal.cancelAllModalComponents();
    // Menus and prompts go through the message loop.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;
    // Stops at the deadline instead of hanging the run; each pass dispatches messages for up to 10
    // ms.
    while (modal.getNumModalComponents() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
