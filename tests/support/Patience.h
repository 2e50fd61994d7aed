#pragma once

// How long a test waits for what the program or the emulated synthesizer is
// about to do before it calls that a failure. Far beyond what anything takes
// on an idle machine, so that a loaded one, a sanitizer build or Wine (up to
// fifteen times slower) never fails a test that would pass; a wait returns
// as soon as its condition holds, so only a failing test pays for it.
constexpr int patientWaitMs = 60000;
