#pragma once

// Moves the window system's own pointer, in screen pixels.
//
// On X11 through a connection of its own, flushed at once: JUCE's warp waits
// in its connection's output buffer until something else flushes it, and a
// query that flushes it reads the resulting motion reports off the socket
// into a queue that nothing empties until more arrives, so that they reach
// the window seconds later, in the middle of another gesture. Elsewhere
// through JUCE.
void moveSystemPointer (int x, int y);
