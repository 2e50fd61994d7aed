// The chaos walk's own test program: the seed and the steps come from the
// command line, as scripts/chaos.sh gives them.
//
//     PelmoraChaos --seed 7 --steps 200      one walk, each step printed
//     PelmoraChaos --seeds 1,2,3 --steps 60  several walks, one after the other
//     PelmoraChaos --seed 7 --only 0,1,5,9   just these steps of seed 7's walk

#include "ChaosConfig.h"
#include "ChaosWalk.h"

#include "support/EndOfTestCleanup.h"
#include "support/VBlankStandIn.h"
#include "support/XErrorHandling.h"

#include <gtest/gtest.h>

#include <cstdio>

#if JUCE_LINUX
 #include <grp.h>
 #include <pwd.h>
 #include <sys/prctl.h>
 #include <unistd.h>
#endif

ChaosConfig& ChaosConfig::get()
{
    static ChaosConfig config;
    return config;
}

namespace
{
std::vector<juce::String> listOf (const juce::String& text)
{
    std::vector<juce::String> items;
    for (const auto& t : juce::StringArray::fromTokens (text, ",", ""))
        if (t.trim().isNotEmpty())
            items.push_back (t.trim());
    return items;
}

// Root may write any file, read-only or not: the walk runs as an ordinary
// user, for whom a read-only preset is one. Done before any thread starts.
bool runAsAnOrdinaryUser()
{
#if JUCE_LINUX
    if (geteuid() != 0)
        return true;
    const auto* user = getpwnam ("nobody");
    if (user == nullptr)
    {
        std::printf ("the walk runs as root: there is no user \"nobody\" to run it as\n");
        return true;
    }
    const auto* group = getgrnam ("nogroup");
    const auto gid = group != nullptr ? group->gr_gid : user->pw_gid;
    const auto uid = user->pw_uid;
    if (setgroups (0, nullptr) != 0 || setresgid (gid, gid, gid) != 0 || setresuid (uid, uid, uid) != 0)
    {
        std::fprintf (stderr, "could not leave root for the user \"nobody\"\n");
        return false;
    }
    // A change of user leaves the process closed to tracing, which the leak sanitizer needs at exit.
    prctl (PR_SET_DUMPABLE, 1);
#endif
    return true;
}

bool parse (int argc, char** argv)
{
    auto& c = ChaosConfig::get();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const juce::String value (i + 1 < argc ? argv[i + 1] : "");
        if (arg == "--seed" || arg == "--seeds")
        {
            c.seeds.clear();
            for (const auto& s : listOf (value))
                c.seeds.push_back (static_cast<juce::uint64> (s.getLargeIntValue()));
            ++i;
        }
        else if (arg == "--steps") { c.steps = value.getIntValue(); ++i; }
        else if (arg == "--only")
        {
            for (const auto& s : listOf (value))
                c.only.push_back (s.getIntValue());
            ++i;
        }
        else if (arg == "--stall-limit") { c.stallLimitMs = value.getIntValue(); ++i; }
        else if (arg == "--quiet") { c.quiet = true; }
        else if (! arg.startsWith ("--gtest"))
        {
            std::fprintf (stderr, "unknown argument %s\n", argv[i]);
            return false;
        }
    }
    return ! c.seeds.empty();
}
} // namespace

TEST (ChaosWalk, KeepsEveryInvariantAtEveryStep)
{
    const auto& config = ChaosConfig::get();
    for (const auto seed : config.seeds)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        ChaosWalk walk (seed, config);
        const auto ok = walk.run();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        juce::String summary;
        summary << "seed " << juce::String (seed) << ": " << walk.getStepsRun() << " steps in " << juce::String (seconds, 1) << " s, "
                << (ok ? "passed" : "FAILED") << "\n  longest stalls (ms):";
        for (const auto& [kind, ms] : walk.getStalls())
            summary << " " << kind << " " << ms << ";";
        std::printf ("%s\n", summary.toRawUTF8());
        std::fflush (stdout);
        EXPECT_TRUE (ok) << "seed " << seed;
        if (! ok)
            return;
    }
}

int main (int argc, char** argv)
{
    if (! runAsAnOrdinaryUser())
        return 2;
    installTestXErrorHandlers();
    ::testing::InitGoogleTest (&argc, argv);
    if (! parse (argc, argv))
        return 2;
    ::testing::UnitTest::GetInstance()->listeners().Append (new EndOfTestCleanup());
    juce::ScopedJuceInitialiser_GUI juce;
    const VBlankStandIn vblank;
    return RUN_ALL_TESTS();
}
