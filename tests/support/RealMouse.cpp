#include "support/RealMouse.h"

#include "support/WindowSystemEvents.h"

namespace
{
// Long enough for the message loop to deliver what an event caused.
constexpr int settleMilliseconds = 8;

juce::Point<float> toScreen (juce::Component& component, juce::Point<int> position)
{
    return component.localPointToGlobal (position.toFloat());
}
} // namespace

RealMouse::~RealMouse()
{
    // A test that fails half way must not leave JUCE believing a button is held.
    if (isButtonDown())
        release();
}

juce::ComponentPeer* RealMouse::peerAt (juce::Component& component) const
{
    auto* peer = component.getPeer();
    jassert (peer != nullptr); // the component must be showing in a window
    return peer;
}

void RealMouse::send (juce::ComponentPeer& peer, juce::Point<float> screen)
{
   #if JUCE_WINDOWS
    // JUCE's Windows peers turn the system's own pointer messages (sent as
    // windows appear, move or activate) into events at the system pointer,
    // drags while a button is held. So the pointer goes where this mouse is,
    // to the whole pixel, and those messages repeat its position instead of
    // jumping to wherever the pointer was left. Not on Linux: X11 peers ignore
    // crossings while a button is held, and there tests run side by side on
    // one display, where moving the one pointer would disturb the others.
    screen = screen.roundToInt().toFloat();
    juce::Desktop::setMousePosition (screen.roundToInt());
   #endif
    screenPosition = screen;
    // The window system keeps these in step with its events; code that reads
    // them (instead of an event's modifiers) must see the same.
    juce::ModifierKeys::currentModifiers = keyModifiers.withFlags (buttons);
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer.globalToLocal (screen),
                           juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    pump (settleMilliseconds);
}

void RealMouse::moveTo (juce::Component& component, juce::Point<int> position)
{
    jassert (! isButtonDown());
    if (auto* peer = peerAt (component))
        send (*peer, toScreen (component, position));
}

void RealMouse::press (juce::Component& component, juce::Point<int> position, juce::ModifierKeys::Flags button,
                       juce::ModifierKeys keys)
{
    jassert (! isButtonDown());
    keyModifiers = keys.withoutMouseButtons();
    moveTo (component, position);

    auto* peer = peerAt (component);
    if (peer == nullptr)
        return;

    pressedWindow = &peer->getComponent();
    pressedComponent = &component;
    buttons = button;
    send (*peer, screenPosition);
}

void RealMouse::dragTo (juce::Component& component, juce::Point<int> position, int steps)
{
    jassert (isButtonDown());
    if (pressedWindow == nullptr || pressedWindow->getPeer() == nullptr)
        return;

    const auto start = screenPosition;
    const auto end = toScreen (component, position);
    steps = juce::jmax (1, steps);
    for (int i = 1; i <= steps; ++i)
    {
        if (pressedWindow == nullptr || pressedWindow->getPeer() == nullptr)
            return;
        send (*pressedWindow->getPeer(), start + (end - start) * ((float) i / (float) steps));
    }
}

void RealMouse::dragAlong (juce::Component& component, std::initializer_list<juce::Point<int>> path, int stepsPerLeg)
{
    for (auto point : path)
        dragTo (component, point, stepsPerLeg);
}

void RealMouse::release()
{
    buttons = 0;
    auto* pressed = pressedComponent.getComponent();
    auto* container = dynamic_cast<juce::DragAndDropContainer*> (pressed);
    if (container == nullptr && pressed != nullptr)
        container = pressed->findParentComponentOfClass<juce::DragAndDropContainer>();
    juce::Component::SafePointer<juce::Component> containerComponent = dynamic_cast<juce::Component*> (container);
    if (pressedWindow != nullptr)
        if (auto* peer = pressedWindow->getPeer())
            send (*peer, screenPosition);

    pressedWindow = nullptr;
    pressedComponent = nullptr;
    keyModifiers = {};
    juce::ModifierKeys::currentModifiers = {};

    // The drag image goes on its own timer and fades out after the drop; let
    // it go before the caller tears the window down, so that nothing refers
    // to a container or a component that is gone.
    waitFor ([containerComponent]
             {
                 auto* active = dynamic_cast<juce::DragAndDropContainer*> (containerComponent.getComponent());
                 return (active == nullptr || ! active->isDragAndDropActive())
                        && ! juce::Desktop::getInstance().getAnimator().isAnimating();
             });
}

void RealMouse::click (juce::Component& component, juce::Point<int> position, juce::ModifierKeys::Flags button,
                       juce::ModifierKeys keys)
{
    press (component, position, button, keys);
    release();
}

void RealMouse::wheel (juce::Component& component, juce::Point<int> position, float deltaY)
{
    auto* peer = peerAt (component);
    if (peer == nullptr)
        return;

    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    screenPosition = toScreen (component, position);
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPosition),
                            juce::Time::currentTimeMillis(), details);
    pump (settleMilliseconds);
}

void RealMouse::pump (int milliseconds)
{
    deliverWindowSystemEvents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool RealMouse::waitFor (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        pump (10);
    }
    return true;
}
