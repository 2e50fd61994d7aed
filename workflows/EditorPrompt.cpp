/*
 * Builds an iconless alert window tied to the editor. Only when the window's look and feel differs
 * from the editor's does it switch it and tell the window's children of the change.
 */
#include "workflows/EditorPrompt.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

juce::AlertWindow* EditorPrompt::create (PelmoraAudioProcessorEditor& editor, const juce::String& title,
                                         const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &editor);
    auto& lookAndFeel = editor.getLookAndFeel();
    if (&window->getLookAndFeel() != &lookAndFeel)
    {
        window->setLookAndFeel (&lookAndFeel);
        window->sendLookAndFeelChange();
    }
    return window;
}
