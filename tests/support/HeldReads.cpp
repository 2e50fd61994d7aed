#include "support/HeldReads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class HeldReads::Hook final : public PresetFileReadAhead::ReadHook
{
public:
    void beforeRead (const juce::File& file) override
    {
        std::unique_lock lock (mutex);
        begun.add (file);
        changed.notify_all();
        if (! held.contains (file))
            return;

        // Counted in the same hold of the lock as begun: once a held file's
        // read shows as begun, it waits. A release lets it go even when the
        // file is held again before it has woken.
        ++waiting;
        const auto heldIn = releases;
        if (! changed.wait_for (lock, std::chrono::milliseconds (heldAtMost), [&] { return releases != heldIn; }))
        {
            outlasted = true;
            --waiting;
        }
    }

    void hold (const juce::File& file)
    {
        const std::scoped_lock lock (mutex);
        held.addIfNotAlreadyThere (file);
    }

    void release()
    {
        const std::scoped_lock lock (mutex);
        held.clear();
        begun.clear();
        waiting = 0;
        ++releases;
        changed.notify_all();
    }

    bool waitForRead (const juce::File& file, int timeoutMs)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return begun.contains (file); });
    }

    int countHeld() const
    {
        const std::scoped_lock lock (mutex);
        return waiting;
    }

    bool anyOutlasted() const
    {
        const std::scoped_lock lock (mutex);
        return outlasted;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    juce::Array<juce::File> held, begun;
    int waiting = 0;
    int releases = 0;
    bool outlasted = false;
};

HeldReads::HeldReads() : hook (std::make_shared<Hook>())
{
    PresetFileReadAhead::install (hook);
}

HeldReads::~HeldReads()
{
    PresetFileReadAhead::install (nullptr);
    hook->release();
}

void HeldReads::hold (const juce::File& file) { hook->hold (file); }
void HeldReads::release() { hook->release(); }
bool HeldReads::waitForRead (const juce::File& file, int timeoutMs) { return hook->waitForRead (file, timeoutMs); }
int HeldReads::countHeld() const { return hook->countHeld(); }
bool HeldReads::anyOutlasted() const { return hook->anyOutlasted(); }

int HeldReads::countReadAheadsLeft() const
{
    // Each keeps the hook until its reader's thread object is deleted; the
    // others holding it are this object and the installed hook.
    return static_cast<int> (hook.use_count()) - 2;
}
