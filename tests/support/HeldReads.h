#pragma once

#include "core/PresetFileReadAhead.h"
#include "support/Patience.h"

#include <memory>

// Reads of the upload's read-ahead held where they begin, as a read from a
// lost network folder hangs, until the test lets them go. Installed for the
// object's lifetime; read-aheads begun meanwhile keep it even after, so a
// reader let go of while held stays safe. Its end lets every read go.
//
// A read held for longer than heldAtMost goes on by itself, so that a fault
// that waits for it fails its test instead of hanging the run.
//
//     HeldReads reads;
//     reads.hold (b);
//     ... start the upload of a, b, c ...
//     ASSERT_TRUE (reads.waitForRead (b)); // the reader now waits inside b's read
//     reads.release();
class HeldReads
{
public:
    HeldReads();
    ~HeldReads();

    // Reads of this file begun from now on wait until release.
    void hold (const juce::File& file);
    // Every held read goes on; none is held, and none counts as begun, any more.
    void release();

    // Until a read of the file has begun since the last release (and, when
    // held, waits); false after the time-out.
    bool waitForRead (const juce::File& file, int timeoutMs = patientWaitMs);
    // The reads that wait now.
    int countHeld() const;
    // A held read that went on by itself, after heldAtMost.
    bool anyOutlasted() const;
    // The read-aheads begun under this object that are not wholly gone: not
    // yet deleted, or deleted with their reader's thread let go of and not
    // yet deleted itself.
    int countReadAheadsLeft() const;

    static constexpr int heldAtMost = 30000;

private:
    class Hook;
    std::shared_ptr<Hook> hook;

    JUCE_DECLARE_NON_COPYABLE (HeldReads)
};
