#pragma once

// Ends a test process with the result its tests gave. Under Wine, a process
// whose last Windows thread has ended is killed by the wineserver if its Unix
// side has not gone within half a second; the C library's exit handlers that
// run after that point (font and display libraries) outlast that on a busy
// machine, and CTest then sees a suite that passed as killed. There the
// process ends at once, its output flushed; elsewhere it returns normally.
int finishTestProcess (int result);
