#pragma once

#include <JuceHeader.h>

#include <functional>

// Test bodies run in a process of their own, forked from the test's.
//
// The superuser may read and write any file, so a test about who may write
// a file proves nothing when it runs as root, as CI does. runAsUnprivilegedUser
// runs such a body as a user without privileges: in place when the test's
// user is one, else in a child that gives up root for "nobody" (and no
// groups). On Windows the body runs in place: the read-only attribute holds
// for everybody there.
//
// The body's failed checks are printed by the child and fail the test; a
// body that needs files makes them itself, where that user may write.
void runAsUnprivilegedUser (const std::function<void()>& body);

#if ! JUCE_WINDOWS
// The body in a child process of the same user, which may end anywhere, as
// in a crash (std::_Exit). Returns the child's exit code: 0 when the body
// returned without a failed check, 1 when one failed; -1 when it could not be
// run, or was ended by a signal or after `timeoutMs`.
int runInChildProcess (const std::function<void()>& body, int timeoutMs = 60000);
#endif
