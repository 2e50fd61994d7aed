#pragma once

// Lets the program hold open as many files as the system lets it: a delete
// holds each file it asks about open until the answer, and a user may bin a
// few thousand presets at once, where the soft limit is often 1024 while the
// hard one is far higher. Called once at start-up. Windows has no such limit
// worth raising.
void raiseOpenFileLimit();
