#include "support/EditorBench.h"

#include "support/DumpFixtures.h"
#include "support/EditorTestAccess.h"
#include "support/SystemPointer.h"
#include "support/TestPaths.h"
#include "support/WindowSystemEvents.h"

#include "core/SupportedModels.h"
#include "workflows/WindowHandling.h"

#include <JuceHeader.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

// Stands in for JUCE's standalone application object, which a test binary
// does not have: it takes the program's quit request as the real one does,
// but closes the bench's window instead of ending the process.
class EditorBench::Application final : public juce::JUCEApplicationBase
{
public:
    explicit Application (EditorBench& owner) : bench (owner) {}

    const juce::String getApplicationName() override { return "Pelmora"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void systemRequestedQuit() override
    {
        bench.quitRequested = true;
        juce::MessageManager::callAsync ([safe = juce::WeakReference<Application> (this)]
                                         {
                                             if (safe != nullptr)
                                                 safe->bench.quit();
                                         });
    }

private:
    EditorBench& bench;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Application)
};

namespace
{
// The open popup menu windows, topmost last.
juce::Array<juce::Component*> findMenuWindows()
{
    juce::Array<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                menus.add (c);
    return menus;
}

// The menu's item components with their accessibility handlers: enabled
// items can be pressed, disabled ones are ignored by assistive technology.
std::vector<juce::AccessibilityHandler*> findMenuItemHandlers()
{
    std::vector<juce::AccessibilityHandler*> items;
    const auto menus = findMenuWindows();
    if (menus.isEmpty())
        return items;

    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                items.push_back (handler);
            else
                collect (*child);
        }
    };
    collect (*menus.getLast());
    return items;
}

void sendKey (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    if (peer == nullptr)
    {
        ADD_FAILURE() << "no component has keyboard focus";
        return;
    }
    peer->handleKeyPress (key);
}
} // namespace

EditorBench::EditorBench (ConnectionTimer timer)
    : portsInstall (std::make_unique<MidiPorts::ScopedInstall> (ports)),
      synth (std::make_unique<EmulatedSynth> (getSupportedModels()[0].descriptor)),
      application (std::make_unique<Application> (*this)),
      connectionTimer (timer)
{
    synth->fillWithPresets();
    ports.plugIn (*synth);
    start();
}

EditorBench::~EditorBench()
{
    quit();
    application.reset();
    if (synth->isPluggedIn())
        ports.unplug (*synth);
}

void EditorBench::start()
{
    if (isRunning())
        return;

    quitRequested = false;
    window = std::make_unique<juce::StandaloneFilterWindow> ("Pelmora", juce::Colours::black, &settings, false);
    // Before the message loop runs, so no tick can come first.
    connectionTimerInterval = getEditor().getTimerInterval();
    if (connectionTimer == ConnectionTimer::held)
        getEditor().stopTimer();
    window->setVisible (true);
    // A window manager would activate the new window; Xvfb has none.
    window->toFront (true);
    pump (20);
}

void EditorBench::quit()
{
    if (! isRunning())
        return;

    window->pluginHolder->savePluginState();

    // As the application does: prompts and menus go first, then the window.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
               "prompts to close before quitting");

    window = nullptr;
    pump (10);
}

void EditorBench::startConnectionTimer()
{
    if (! getEditor().isTimerRunning())
        getEditor().startTimer (connectionTimerInterval);
}

void EditorBench::restart()
{
    quit();
    start();
}

void EditorBench::editSavedState (const std::function<void (PelmoraAudioProcessor&)>& edit)
{
    if (isRunning())
    {
        ADD_FAILURE() << "the saved state can only be edited while the program is not running";
        return;
    }

    PelmoraAudioProcessor processor;
    juce::MemoryBlock data;
    if (data.fromBase64Encoding (settings.getValue ("filterState")) && data.getSize() > 0)
        processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));

    edit (processor);

    data.reset();
    processor.getStateInformation (data);
    settings.setValue ("filterState", data.toBase64Encoding());
}

juce::DocumentWindow& EditorBench::getWindow()
{
    jassert (isRunning());
    return *window;
}

PelmoraAudioProcessor& EditorBench::getProcessor()
{
    return *static_cast<PelmoraAudioProcessor*> (window->getAudioProcessor());
}

PelmoraAudioProcessorEditor& EditorBench::getEditor()
{
    return *static_cast<PelmoraAudioProcessorEditor*> (getProcessor().getActiveEditor());
}

juce::Rectangle<int> EditorBench::getUserArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getWindow().getScreenBounds());
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Point<int> EditorBench::getFrameSize()
{
    return { getWindow().getWidth() - getEditor().getWidth(), getWindow().getHeight() - getEditor().getHeight() };
}

bool EditorBench::displayHoldsDefaultWindow()
{
    const auto area = getUserArea();
    const auto frame = getFrameSize();
    return area.getWidth() >= WindowHandling::defaultWidth + frame.x && area.getHeight() >= WindowHandling::defaultHeight + frame.y;
}

PresetPane& EditorBench::libraryPane() { return EditorTestAccess::libraryPane (getEditor()); }
PresetPane& EditorBench::devicePane() { return EditorTestAccess::devicePane (getEditor()); }
StatusBar& EditorBench::statusBar() { return EditorTestAccess::statusBar (getEditor()); }
TransferRail& EditorBench::transferRail() { return EditorTestAccess::transferRail (getEditor()); }
ConnectionPill& EditorBench::connectionPill() { return EditorTestAccess::connectionPill (getEditor()); }
MenuIconButton& EditorBench::menuButton() { return EditorTestAccess::menuButton (getEditor()); }
WindowButton& EditorBench::windowButton (int kind) { return EditorTestAccess::windowButton (getEditor(), kind); }

bool EditorBench::waitUntil (const std::function<bool()>& condition, const juce::String& what, int timeoutMs)
{
    if (RealMouse::waitFor (condition, timeoutMs))
        return true;
    ADD_FAILURE() << "gave up after " << timeoutMs << " ms waiting for " << what;
    return false;
}

void EditorBench::pump (int milliseconds)
{
    RealMouse::pump (milliseconds);
}

void EditorBench::activateWindowOf (juce::Component& component)
{
    // Xvfb has no window manager: when a menu or prompt window goes, the
    // keyboard focus goes nowhere instead of back to the window below, and
    // JUCE then closes the next menu at once. A click activates its window,
    // as a window manager would.
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    if (! peer->isFocused())
    {
        peer->getComponent().toFront (true);

        // A window behind a modal prompt never gets the focus, so that wait is short.
        const auto blocked = peer->getComponent().isCurrentlyBlockedByAnotherModalComponent();
        RealMouse::waitFor ([peer] { return peer->isFocused(); }, blocked ? 500 : patientWaitMs);
    }

    // The window system says at once that the window has the focus; the
    // program hears it with the focus event, handled now rather than after
    // the click, where it would hand the focus back to the window itself.
    deliverWindowSystemEvents();
}

namespace
{
// The last place JUCE dispatched a mouse move to, as the events say it:
// asking JUCE where the pointer is would ask the window system, whose answer
// is live and proves nothing about what has been dispatched.
struct DispatchedMoves final : juce::MouseListener
{
    DispatchedMoves() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~DispatchedMoves() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseMove (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
    void mouseDrag (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }

    juce::Point<int> last { -1000000, -1000000 };
};
} // namespace

void EditorBench::placePointer (juce::Component& component, juce::Point<int> position)
{
    // Reports come in order, so once JUCE has dispatched the move to the
    // target, every older one is behind it. A report that a query of JUCE's
    // read off its connection meanwhile waits there until the next report
    // arrives: the pointer is moved again until this one has come through.
    const auto target = component.localPointToGlobal (position);
    DispatchedMoves moves;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        moveSystemPointer (target.x + 1, target.y + 1);
        moveSystemPointer (target.x, target.y);
        if (RealMouse::waitFor ([&] { return moves.last == target; }, 50))
            return;
    }
}

void EditorBench::clickWith (juce::ModifierKeys::Flags button, juce::Component& component, std::optional<juce::Point<int>> position,
                             juce::ModifierKeys keys)
{
    const auto point = position.value_or (component.getLocalBounds().getCentre());
    activateWindowOf (component);

    // JUCE asks the window system where the pointer is, now and then during
    // a click (a button then checks that it is still over it), so the system
    // pointer goes where the click is.
    placePointer (component, point);
    mouse.click (component, point, button, keys);
}

void EditorBench::click (juce::Component& component, std::optional<juce::Point<int>> position, juce::ModifierKeys keys)
{
    clickWith (juce::ModifierKeys::leftButtonModifier, component, position, keys);
}

void EditorBench::rightClick (juce::Component& component, std::optional<juce::Point<int>> position)
{
    clickWith (juce::ModifierKeys::rightButtonModifier, component, position);
}

std::vector<EditorBench::MenuItem> EditorBench::readMenu() const
{
    std::vector<MenuItem> items;
    for (auto* handler : findMenuItemHandlers())
        items.push_back ({ handler->getTitle(), handler->getActions().contains (juce::AccessibilityActionType::press) });
    return items;
}

bool EditorBench::pickMenuItem (const juce::String& text)
{
    if (! waitUntil ([] { return ! findMenuWindows().isEmpty(); }, "a popup menu to open"))
        return false;

    for (auto* handler : findMenuItemHandlers())
    {
        if (handler->getTitle() == text && handler->getActions().invoke (juce::AccessibilityActionType::press))
        {
            waitUntil ([] { return findMenuWindows().isEmpty(); }, "the menu to close after choosing " + text);
            return true;
        }
    }
    return false;
}

bool EditorBench::isMenuOpen() const
{
    return ! findMenuWindows().isEmpty();
}

bool EditorBench::tryPickMenuItem (const juce::String& text, int openWaitMs)
{
    if (! RealMouse::waitFor ([] { return ! findMenuWindows().isEmpty(); }, openWaitMs))
        return false;

    for (auto* handler : findMenuItemHandlers())
    {
        if (handler->getTitle() == text && handler->getActions().invoke (juce::AccessibilityActionType::press))
        {
            RealMouse::waitFor ([] { return findMenuWindows().isEmpty(); }, 1000);
            return true;
        }
    }
    return false;
}

void EditorBench::dismissMenu()
{
    juce::PopupMenu::dismissAllActiveMenus();
    waitUntil ([] { return findMenuWindows().isEmpty(); }, "the menu to close");
}

juce::AlertWindow* EditorBench::findPrompt() const
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* prompt = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            return prompt;
    return nullptr;
}

std::optional<EditorBench::Prompt> EditorBench::readPrompt() const
{
    auto* prompt = findPrompt();
    if (prompt == nullptr)
        return std::nullopt;

    // The window describes itself as its title, ". ", then its message.
    Prompt result;
    result.title = prompt->getName();
    result.message = prompt->getDescription().fromFirstOccurrenceOf (result.title + ". ", false, false);
    for (auto* child : prompt->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            result.buttons.add (button->getButtonText());
    return result;
}

bool EditorBench::pressPromptButton (const juce::String& text)
{
    auto* prompt = findPrompt();
    if (prompt == nullptr)
        return false;

    for (auto* child : prompt->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
        {
            juce::Component::SafePointer<juce::Component> watched (prompt);
            click (*button);
            waitUntil ([&] { return watched == nullptr || ! watched->isCurrentlyModal(); }, "the prompt to close after " + text);
            return true;
        }
    }
    return false;
}

bool EditorBench::pressKey (const juce::KeyPress& key)
{
    sendKey (key);
    pump (10);
    return true;
}

void EditorBench::typeText (const juce::String& text)
{
    for (auto c : text)
        sendKey (juce::KeyPress (static_cast<int> (c), {}, c));
    pump (10);
}

juce::String EditorBench::getStatusText()
{
    return statusBar().getStatusText();
}

juce::String EditorBench::getSelectionSentence()
{
    const auto text = getStatusText();
    return text.endsWith (" selected - press Esc to clear") ? text : juce::String();
}

std::vector<EditorBench::Row> EditorBench::getLibraryRows()
{
    auto& pane = libraryPane();
    std::vector<Row> rows;
    for (int i = 0; i < pane.visibleLibrary.size(); ++i)
        rows.push_back ({ pane.visibleLibrary[i].id, pane.visibleLibrary[i].name, pane.list.isRowSelected (i) });
    return rows;
}

std::vector<EditorBench::Row> EditorBench::getDeviceRows()
{
    auto& pane = devicePane();
    std::vector<Row> rows;
    for (int i = 0; i < pane.visibleSlots.size(); ++i)
        rows.push_back ({ pane.visibleSlots[i].slot, pane.visibleSlots[i].name, pane.list.isRowSelected (i) });
    return rows;
}

juce::File EditorBench::saveScreenshot (const juce::String& name)
{
    auto& w = getWindow();
    return writeScreenshot (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), name);
}

juce::File EditorBench::saveScreenshotWithPopups (const juce::String& name)
{
    auto& w = getWindow();
    auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (image);
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i) // back to front
        {
            auto* c = desktop.getComponent (i);
            if (c == nullptr || c == &w || ! c->isShowing())
                continue;
            const auto at = c->getScreenPosition() - w.getScreenPosition();
            g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f), at.x, at.y);
        }
    }
    return writeScreenshot (image, name);
}

juce::File EditorBench::writeScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = getTestOutputFolder().getChildFile (name).withFileExtension ("png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

juce::File EditorBench::writePresetFile (const juce::File& folder, const juce::String& fileName,
                                         const juce::String& presetName, int modelIndex)
{
    const auto model = getSupportedModels()[static_cast<size_t> (modelIndex)].descriptor;
    auto file = folder.getChildFile (fileName);
    writeMessages (file, makePresetDump (model, presetName));
    return file;
}
