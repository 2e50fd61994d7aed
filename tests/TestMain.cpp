/*
 * Runs every Google Test in one process: the X error handlers go in first, and finishTestProcess
 * decides what the result becomes as the exit code.
 */
#include "support/EndOfTestCleanup.h"
#include "support/VBlankStandIn.h"
#include "support/WineExit.h"
#include "support/XErrorHandling.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    installTestXErrorHandlers();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new EndOfTestCleanup());
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const VBlankStandIn vblank;
        result = RUN_ALL_TESTS();
    }
    return finishTestProcess (result);
}
