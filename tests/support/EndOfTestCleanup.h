#pragma once

#include <gtest/gtest.h>

// Closes what a test left open on the desktop (popup menus, prompts and
// other modal components) when it ends, so that the next test in the same
// process starts as it would in a process of its own: a menu left open is
// modal and would swallow the next test's clicks. Installed by the test main.
class EndOfTestCleanup : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd (const ::testing::TestInfo&) override;
};
