#pragma once

// Hands the program the window system's events that its connection has
// already read but not handled.
//
// On X11, JUCE handles events only when its connection's socket turns
// readable. Any round trip on that connection (asking whether a window has
// the focus, raising one) reads the events that came before the reply into
// Xlib's queue, where they wait until something more arrives: a focus event
// then reaches the window in the middle of the next gesture, hands the focus
// back to the window itself and takes it from a field the test just focused.
// A user's desktop sends events all the time; a bare Xvfb does not. Elsewhere
// this does nothing.
void deliverWindowSystemEvents();
