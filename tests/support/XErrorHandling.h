#pragma once

// A test binary is not a JUCE standalone app, so JUCE installs no X error
// handler for it; on a bare Xvfb without a window manager, Xlib's default
// handler would abort the process on the first harmless BadAtom. Call this
// before any JUCE code runs.
void installTestXErrorHandlers();
