/*
 * Tests the process-wide DeviceClaimRegistry, in which each processor owns at most one claimed
 * device key at a time. A key can be claimed only when no other owner holds it, and claiming a new
 * key moves the owner's claim. The fixture's TearDown releases both processors' claims, so no test
 * leaves keys claimed for the next. Further tests cover release on destruction and concurrent
 * claims from eight threads.
 */
#include "core/DeviceClaimRegistry.h"
#include "app/PelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// The registry is process-wide; each test releases what its processors claimed.
class DeviceClaimRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DeviceClaimRegistry::releaseClaims (&a);
        DeviceClaimRegistry::releaseClaims (&b);
    }

    PelmoraAudioProcessor a, b;
};
} // namespace

TEST_F (DeviceClaimRegistryTest, EmptyKeyIsNeverClaimed)
{
    // An empty key is refused and leaves the owner with no claim.
    EXPECT_FALSE (DeviceClaimRegistry::claimDevice (&a, {}));
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&a).isEmpty());
}

TEST_F (DeviceClaimRegistryTest, ClaimingAnotherKeyMovesTheOwnersClaim)
{
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&a, "k1"));
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&a, "k2"));
    EXPECT_EQ (DeviceClaimRegistry::claimedDeviceOf (&a), "k2");

    // Moving A's claim to k2 must also free k1; B claiming k1 proves it.
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&b, "k1")) << "k1 must be free again";
    DeviceClaimRegistry::releaseClaims (&a);
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&a).isEmpty()) << "A held exactly one claim";
}

TEST_F (DeviceClaimRegistryTest, ClaimingTheSameKeyTwiceKeepsOneClaim)
{
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&a, "k1"));
    // A repeat claim of the owner's own key succeeds, and one release then leaves nothing behind.
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&a, "k1"));
    DeviceClaimRegistry::releaseClaims (&a);
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&a).isEmpty());
}

TEST_F (DeviceClaimRegistryTest, AKeyHeldByAnotherOwnerIsRefused)
{
    ASSERT_TRUE (DeviceClaimRegistry::claimDevice (&a, "k1"));
    ASSERT_TRUE (DeviceClaimRegistry::claimDevice (&b, "k2"));

    // The refusal must leave both the holder's claim and the refused owner's current claim
    // unchanged.
    EXPECT_FALSE (DeviceClaimRegistry::claimDevice (&b, "k1"));
    EXPECT_EQ (DeviceClaimRegistry::claimedDeviceOf (&a), "k1");
    EXPECT_EQ (DeviceClaimRegistry::claimedDeviceOf (&b), "k2") << "a refused claim must not move B's claim";

    DeviceClaimRegistry::releaseClaims (&a);
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&a).isEmpty());
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&b, "k1"));
    EXPECT_EQ (DeviceClaimRegistry::claimedDeviceOf (&b), "k1");
}

TEST_F (DeviceClaimRegistryTest, KeysDifferingInCaseAreDifferentDevices)
{
    // Windows-style device paths that differ only in letter case are compared exactly, so both
    // claims succeed.
    ASSERT_TRUE (DeviceClaimRegistry::claimDevice (&a, "\\\\?\\USB#VID_1209&PID_0001#x"));
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&b, "\\\\?\\usb#vid_1209&pid_0001#x"));
}

TEST (DeviceClaimRegistry, DestroyingTheProcessorReleasesItsClaim)
{
    auto owner = std::make_unique<PelmoraAudioProcessor>();
    ASSERT_TRUE (DeviceClaimRegistry::claimDevice (owner.get(), "released-with-owner"));
    // No explicit release here; destroying the processor must free the key for the next owner.
    owner.reset();

    PelmoraAudioProcessor other;
    EXPECT_TRUE (DeviceClaimRegistry::claimDevice (&other, "released-with-owner"));
    DeviceClaimRegistry::releaseClaims (&other);
}

TEST (DeviceClaimRegistry, ClaimsFromManyThreadsStayConsistent)
{
    // Every thread races for the same keys. Only its owner can move or drop a
    // claim, so a claim that succeeded must still be there when asked.
    constexpr int threadCount = 8;
    std::vector<std::unique_ptr<PelmoraAudioProcessor>> owners;
    for (int i = 0; i < threadCount; ++i)
        owners.push_back (std::make_unique<PelmoraAudioProcessor>());

    std::atomic<int> lost { 0 };
    std::vector<std::thread> threads;
    for (auto& owner : owners)
        threads.emplace_back ([&lost, p = owner.get()]
                              {
                                  // Each thread claims its own key of the round and checks it
                                  // straight away. Keys collide across threads, so claims can be
                                  // refused, but a successful claim must still be the owner's when
                                  // read back.
                                  for (int k = 0; k < 200; ++k)
                                  {
                                      const juce::String key ("race-" + juce::String (k));
                                      if (DeviceClaimRegistry::claimDevice (p, key)
                                          && DeviceClaimRegistry::claimedDeviceOf (p) != key)
                                          ++lost;
                                      // Releasing each round keeps every owner holding at most one
                                      // key, and after the joins every owner must hold none.
                                      DeviceClaimRegistry::releaseClaims (p);
                                  }
                              });
    for (auto& t : threads)
        t.join();

    for (auto& owner : owners)
        EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (owner.get()).isEmpty());
    EXPECT_EQ (lost.load(), 0);
}
