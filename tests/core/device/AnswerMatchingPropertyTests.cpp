#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>

// Random scenarios of any device that keeps the one contract the program
// relies on: it answers each message at most once, in order, each answer
// within its tolerance of the one before; it may drop any answer, be switched
// off for a while, and send or repeat its information at any time. Jobs are
// stopped and started again at random moments while the window asks its own
// questions. Every preset fetched and stored is unique, so a request that
// takes another's answer shows: a fetch that returns another slot's preset,
// a store or a delete reported done that the synth did not do. A request
// whose own answers all reach the program completes.
//
// The device's waits are shrunk alike so that many scenarios fit in a short
// run; the synth spends at most 60% of the device's tolerance on a message,
// and where a scenario expects every request to complete, a quarter of the
// wait. A loaded machine may still hand an answer over later than the
// request's wait: a request is expected to complete only where each of its
// answers was taken by the program within the wait after the earliest moment
// its message can have gone out.
//
// PELMORA_DEVICE_PROPERTY_SEED replays a run's scenarios (each failure names
// its seed); PELMORA_DEVICE_PROPERTY_EPISODES runs more of them.

namespace
{
using Turn = EmulatedSynth::Turn;
using Bursts = EmulatedSynth::QuestionBursts;
using Dump = SynthProtocol::Dump;
namespace C = Sysex::Command;

constexpr MidiDevice::Timing shrunk { 20, 240, 400 };
constexpr int rigCount = 64;
// Slots never written, slots deleted (and filled again before), slots stored.
constexpr int lastFetchSlot = 120;
constexpr int lastDeleteSlot = 180;
constexpr int lastStoreSlot = 360;

juce::uint64 fromEnvironment (const char* name, juce::uint64 fallback)
{
    if (const char* text = std::getenv (name); text != nullptr && *text != 0)
        return static_cast<juce::uint64> (std::strtoull (text, nullptr, 10));
    return fallback;
}

struct Nature
{
    int maxDelayMs = 0;
    int lossPercent = 0;
    bool repeatsInfo = false;
    int chatterMs = 0; // unasked information and the window's questions, about this often
    bool spells = false;
    Bursts bursts = Bursts::answerEach;
    int burstMs = 20;

    // Answers within a quarter of a request's wait, and is never switched
    // off: a request whose own answers all reach the program completes,
    // whatever was lost before it.
    bool answersInTime() const noexcept { return maxDelayMs <= shrunk.waitMs / 4 && ! spells; }

    juce::String describe() const
    {
        juce::String s;
        s << "answers within " << maxDelayMs << " ms, loses " << lossPercent << "%";
        if (repeatsInfo)
            s << ", repeats its information";
        if (chatterMs > 0)
            s << ", information unasked and the window's questions every ~" << chatterMs << " ms";
        if (spells)
            s << ", switched off for spells";
        if (bursts != Bursts::answerEach)
            s << (bursts == Bursts::answerFirst ? ", answers the first" : ", answers the last") << " question of a burst";
        return s;
    }
};

struct Request
{
    enum class Kind { fetch, store, erase } kind = Kind::fetch;
    int slot = 1;
    Dump dump; // a store's
};

struct Outcome
{
    bool finished = false;
    bool ok = false;
    bool stopped = false; // the job was told to stop before the request ended
    Dump fetched;
    double startedAt = 0;
    double ms = 0;
};

juce::String describe (const Request& r)
{
    return juce::String (r.kind == Request::Kind::fetch ? "fetch of slot " : r.kind == Request::Kind::store ? "store to slot " : "delete of slot ")
           + juce::String (r.slot);
}

// One synth and its device, running one episode after another: what one
// episode leaves owed, the next meets.
class Rig
{
public:
    Rig (const ModelDescriptor& m, VirtualMidiPorts& ports, int unit) : model (m), synth (m, unit)
    {
        synth.fillWithPresets();
        synth.setTurns ([this] (const SynthProtocol::Message& message) { return decideTurn (message); });
        ports.plugIn (synth);
        device = std::make_unique<TolvaneDevice> (synth.describe());
        device->setTiming (shrunk);
        connected = device->connectPorts();
    }

    ~Rig()
    {
        device.reset();
        synth.setTurns ({});
        // A turn still under way reports to the records below.
        synth.waitUntilIdle();
    }

    // The failures of one episode, one a line; empty when it held.
    juce::String runEpisode (juce::uint64 seed)
    {
        if (! connected)
            return "the device could not connect";
        std::mt19937_64 rng (seed);
        auto pick = [&rng] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); };

        // What the last episode's synth still has to answer, it answers as
        // that synth would: a scenario that expects every request to complete
        // in time starts from a synth that answers as it says.
        if (! synth.waitUntilIdle())
            return "the synth never caught up";

        Nature n;
        n.maxDelayMs = pick (0, 1) == 0 ? pick (0, shrunk.waitMs / 4) : pick (0, shrunk.toleranceMs * 6 / 10);
        n.lossPercent = pick (0, 2) == 0 ? 0 : pick (5, 35);
        n.spells = pick (0, 3) == 0;
        n.repeatsInfo = pick (0, 2) == 0;
        n.chatterMs = pick (0, 1) == 0 ? pick (15, 200) : 0;
        n.bursts = static_cast<Bursts> (pick (0, 2));
        n.burstMs = pick (5, juce::jmax (5, n.maxDelayMs));
        setNature (n, seed);

        std::atomic<bool> episodeOver { false };
        std::thread chatter ([&, chatterSeed = rng()] { chatterUntil (episodeOver, n, chatterSeed); });

        juce::String failures;
        const int jobs = pick (3, 6);
        for (int j = 0; j < jobs; ++j)
        {
            std::vector<Request> requests;
            const int count = pick (1, 3);
            for (int i = 0; i < count; ++i)
                requests.push_back (makeRequest (pick (0, 2), rng));
            const int stopAfterMs = pick (0, 2) == 0 ? pick (0, 2 * n.maxDelayMs + shrunk.waitMs) : -1;
            failures += runJob (requests, stopAfterMs, n);
            if (stopAfterMs >= 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (pick (0, shrunk.toleranceMs)));
        }

        episodeOver = true;
        chatter.join();
        synth.switchOn();
        if (failures.isNotEmpty())
            failures = "seed " + juce::String (seed) + " (" + n.describe() + "):\n" + failures;
        return failures;
    }

private:
    Request makeRequest (int kind, std::mt19937_64& rng)
    {
        auto pick = [&rng] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); };
        Request r;
        r.kind = static_cast<Request::Kind> (kind);
        ++made;
        switch (r.kind)
        {
            case Request::Kind::fetch: r.slot = pick (1, lastFetchSlot); break;
            case Request::Kind::erase:
                r.slot = lastFetchSlot + 1 + made % (lastDeleteSlot - lastFetchSlot);
                break;
            case Request::Kind::store:
                r.slot = lastDeleteSlot + 1 + made % (lastStoreSlot - lastDeleteSlot);
                r.dump = makePresetDump (model, "Stored " + juce::String (made), pick (1, 3), 1, 60, made);
                break;
        }
        return r;
    }

    // Runs the requests as one job; stops it after stopAfterMs unless that is negative.
    juce::String runJob (const std::vector<Request>& requests, int stopAfterMs, const Nature& n)
    {
        // A delete needs something to delete; set while no job runs, so no answer races it.
        for (const auto& r : requests)
            if (r.kind == Request::Kind::erase)
            {
                ++made;
                synth.setPreset (r.slot, makePresetDump (model, "Deleted " + juce::String (made), 1, 1, 40, made));
            }

        auto turnsFrom = countTurns();
        auto outcomes = std::make_shared<std::vector<Outcome>> (requests.size());
        auto outcomesLock = std::make_shared<std::mutex>();
        auto stopping = std::make_shared<std::atomic<bool>> (false);
        auto done = std::make_shared<std::atomic<bool>> (false);
        device->startJob ([this, requests, outcomes, outcomesLock, stopping, done] (juce::Thread& thread)
                          {
                              for (size_t i = 0; i < requests.size() && ! thread.threadShouldExit(); ++i)
                              {
                                  Outcome o;
                                  const auto& r = requests[i];
                                  const auto start = nowMs();
                                  o.startedAt = start;
                                  if (r.kind == Request::Kind::fetch)
                                  {
                                      o.fetched = device->requestPresetDump (r.slot, thread);
                                      o.ok = ! o.fetched.empty();
                                  }
                                  else if (r.kind == Request::Kind::store)
                                      o.ok = device->storePresetDump (r.dump, r.slot, thread);
                                  else
                                      o.ok = device->deleteDeviceSlot (r.slot, thread);
                                  o.finished = true;
                                  o.ms = nowMs() - start;
                                  o.stopped = stopping->load();
                                  const std::lock_guard<std::mutex> lock (*outcomesLock);
                                  (*outcomes)[i] = std::move (o);
                              }
                              done->store (true);
                          });

        if (stopAfterMs >= 0)
        {
            waitUntil ([&done] { return done->load(); }, stopAfterMs);
            stopping->store (true);
            device->signalJobExit();
        }
        else if (! waitUntil ([&done] { return done->load(); }))
        {
            stopping->store (true);
            device->signalJobExit();
            device->stopJob();
            return "  a job did not end\n";
        }
        device->stopJob();

        juce::String failures;
        const std::lock_guard<std::mutex> lock (*outcomesLock);
        for (size_t i = 0; i < requests.size(); ++i)
        {
            const auto& r = requests[i];
            const auto& o = (*outcomes)[i];
            const auto reached = ownAnswersCameInTime (r, turnsFrom, o.startedAt);
            if (! o.finished)
                continue;
            if (o.ok)
            {
                if (r.kind == Request::Kind::fetch && o.fetched != synth.getPreset (r.slot))
                    failures += "  the " + describe (r) + " returned \"" + SynthProtocol::nameOf (model, o.fetched.front()) + "\"\n";
                if (r.kind == Request::Kind::store && synth.getPreset (r.slot) != r.dump)
                    failures += "  the " + describe (r) + " was reported done, but the synth holds \"" + synth.getPresetName (r.slot) + "\"\n";
                if (r.kind == Request::Kind::erase && ! synth.isSlotFree (r.slot))
                    failures += "  the " + describe (r) + " was reported done, but the synth holds \"" + synth.getPresetName (r.slot) + "\"\n";
            }
            else if (! o.stopped && n.answersInTime() && reached)
                failures += "  the " + describe (r) + " failed after " + juce::String (juce::roundToInt (o.ms))
                            + " ms, though each of its answers reached the program within its wait\n";
        }
        return failures;
    }

    // Another program on the port, the device itself and the window, each
    // at random moments; and the device switched off for a while.
    void chatterUntil (const std::atomic<bool>& over, const Nature& n, juce::uint64 seed)
    {
        std::mt19937_64 rng (seed);
        auto pick = [&rng] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); };
        const auto info = synth.makeInfoMessage();
        // The window asks no faster than the synth answers, as the real one
        // does; a device that falls ever further behind never completes anything.
        const auto windowEveryMs = juce::jmax (400, 4 * n.maxDelayMs);
        auto windowAskedAt = nowMs() - windowEveryMs;
        while (! over.load())
        {
            const int pauseMs = n.chatterMs > 0 ? pick (1, 2 * n.chatterMs) : (n.spells ? pick (100, 600) : 20);
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
            if (over.load())
                break;
            if (n.spells && pick (0, 4) == 0)
            {
                synth.switchOff();
                std::this_thread::sleep_for (std::chrono::milliseconds (pick (20, shrunk.toleranceMs)));
                synth.switchOn();
            }
            if (n.chatterMs == 0)
                continue;
            const int what = pick (0, 9);
            if (what < 6 || nowMs() - windowAskedAt < windowEveryMs)
            {
                synth.sendOutOfTurn (info);
                continue;
            }
            windowAskedAt = nowMs();
            if (what < 9)
                device->requestDeviceInfo();
            else
                device->requestNameList (model.slotCount);
        }
    }

    void setNature (const Nature& n, juce::uint64 seed)
    {
        synth.setRepeatsInformation (n.repeatsInfo);
        synth.setQuestionBursts (n.bursts, n.burstMs);
        if (n.bursts == Bursts::answerEach)
            synth.setQuestionBursts (Bursts::answerEach, 0); // the turns below set the pace
        const std::lock_guard<std::mutex> lock (turnLock);
        nature = n;
        turnRng.seed (seed ^ 0x9e3779b97f4a7c15ull);
    }

    // On the synth's thread, as it starts on a message.
    Turn decideTurn (const SynthProtocol::Message& m)
    {
        const std::lock_guard<std::mutex> lock (turnLock);
        Turn t;
        t.delayMs = std::uniform_int_distribution<int> (0, nature.maxDelayMs) (turnRng);
        t.lost = std::uniform_int_distribution<int> (0, 99) (turnRng) < nature.lossPercent;
        if (m.size() > 9)
        {
            const auto index = turns.size();
            turns.push_back ({ m[4], (m[6] << 7) + m[7] + 1, m[9], t.lost });
            t.handing = [this, index]
            {
                const std::lock_guard<std::mutex> l (turnLock);
                turns[index].handingAt = nowMs();
            };
            t.handed = [this, index]
            {
                const std::lock_guard<std::mutex> l (turnLock);
                turns[index].handedAt = nowMs();
            };
        }
        return t;
    }

    // Whether the first send of each of the request's messages, since turns[from], had
    // its answer taken by the program before the request's wait can have ended; from
    // moves past them. The request began at startedAt, and a store's next part goes
    // out only once the answer to the one before has begun to come: its wait ends
    // after each of those moments.
    bool ownAnswersCameInTime (const Request& r, size_t& from, double startedAt)
    {
        const std::lock_guard<std::mutex> lock (turnLock);
        const auto command = r.kind == Request::Kind::fetch ? C::requestDump : r.kind == Request::Kind::store ? C::storePart : C::deleteSlot;
        const auto parts = r.kind == Request::Kind::store ? static_cast<int> (r.dump.size()) : 1;
        auto start = from;
        bool reached = true;
        auto earliestSend = startedAt;
        for (int part = 1; part <= parts; ++part)
        {
            auto it = std::find_if (turns.begin() + static_cast<std::ptrdiff_t> (juce::jmin (start, turns.size())), turns.end(), [&] (const Taken& t)
                                    { return t.command == command && t.slot == r.slot && (command != C::storePart || t.part == part); });
            if (it == turns.end())
                return false;
            reached = reached && ! it->lost && it->handedAt > 0.0 && it->handedAt < earliestSend + shrunk.waitMs;
            earliestSend = it->handingAt;
            start = static_cast<size_t> (std::distance (turns.begin(), it)) + 1;
            from = start;
        }
        return reached;
    }

    size_t countTurns()
    {
        const std::lock_guard<std::mutex> lock (turnLock);
        return turns.size();
    }

    const ModelDescriptor model;
    EmulatedSynth synth;
    std::unique_ptr<TolvaneDevice> device;
    bool connected = false;
    int made = 0;
    std::mutex turnLock;
    Nature nature;
    std::mt19937_64 turnRng;
    // The messages naming a slot the synth took, in turn.
    struct Taken
    {
        int command, slot, part;
        bool lost;
        double handingAt = 0, handedAt = 0;
    };
    std::vector<Taken> turns;
};
} // namespace

TEST (AnswerMatching, NoRequestEverTakesAnothersAnswerAndEveryAnsweredOneCompletes)
{
    const auto model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
    const auto seed = fromEnvironment ("PELMORA_DEVICE_PROPERTY_SEED", 20261214);
#if JUCE_WINDOWS
    // Under Wine each suite shares one time limit; fewer scenarios keep it inside.
    constexpr juce::uint64 defaultEpisodes = 8;
#else
    constexpr juce::uint64 defaultEpisodes = 30;
#endif
    const auto episodes = static_cast<int> (fromEnvironment ("PELMORA_DEVICE_PROPERTY_EPISODES", defaultEpisodes));
    // One failing scenario alone, on a fresh synth: its seed as the failure names it.
    if (const auto only = fromEnvironment ("PELMORA_DEVICE_PROPERTY_ONLY", 0); only != 0)
    {
        Rig rig (model, ports, 1);
        const auto f = rig.runEpisode (only);
        EXPECT_TRUE (f.isEmpty()) << f;
        return;
    }

    std::vector<std::unique_ptr<Rig>> rigs;
    for (int i = 0; i < rigCount; ++i)
        rigs.push_back (std::make_unique<Rig> (model, ports, i + 1));

    std::mutex failuresLock;
    std::vector<juce::String> failures;
    std::vector<std::thread> runners;
    for (int i = 0; i < rigCount; ++i)
        runners.emplace_back (
            [&, i]
            {
                for (int e = 0; e < episodes; ++e)
                {
                    const auto episodeSeed = seed * 1000003ull + static_cast<juce::uint64> (i * episodes + e);
                    if (auto f = rigs[static_cast<size_t> (i)]->runEpisode (episodeSeed); f.isNotEmpty())
                    {
                        const std::lock_guard<std::mutex> lock (failuresLock);
                        failures.push_back (f);
                    }
                }
            });
    for (auto& r : runners)
        r.join();
    rigs.clear();

    std::ostringstream all;
    for (const auto& f : failures)
        all << f << "\n";
    EXPECT_TRUE (failures.empty()) << failures.size() << " of " << rigCount * episodes << " scenarios failed:\n" << all.str();
}
