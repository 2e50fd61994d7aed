#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct DropFixture : ::testing::Test
{
    DropFixture()
    {
        bench.getEditor().setConnectionState (1);
        bench.devicePane().setDeviceSlots (makeSlots (360));
        bench.libraryPane().setLibraryPresets (makeLibraryRows (5));
    }

    EditorBench bench { EditorBench::ConnectionTimer::held };
};
} // namespace

TEST_F (DropFixture, DeviceRowsDroppedOnTheLibraryBringBackTheDraggedSelectionOnlyForTheirOwnDescription)
{
    for (const auto* description : { "preset:device", "preset:library", "files" })
    {
        SCOPED_TRACE (description);
        bench.devicePane().deselectAll();
        selectRows (bench.devicePane(), { 0 });
        bench.devicePane().dragSlots = { 4, 5, 6 };

        bench.libraryPane().onItemsDropped (description, -1);
        const auto expected = juce::String (description) == "preset:device" ? juce::Array<int> { 4, 5, 6 } : juce::Array<int> { 1 };
        EXPECT_EQ (bench.devicePane().getSelectedSlots(), expected);
    }
}

TEST_F (DropFixture, LibraryRowsDroppedOnADeviceRowSelectAsManySlotsFromThereAsTheListHas)
{
    const auto& library = bench.libraryPane().allLibrary;

    struct Case
    {
        const char* label;
        const char* description;
        int slot;
        juce::Array<int> expectedSlots;
    };
    const Case cases[] = {
        { "on the second-to-last row", "preset:library", 359, { 359, 360 } },
        { "in the middle", "preset:library", 10, { 10, 11, 12 } },
        { "where no row is", "preset:library", -1, { 100 } },
        { "another description", "preset:device", 10, { 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bench.devicePane().deselectAll();
        selectRows (bench.devicePane(), { 99 });
        bench.libraryPane().deselectAll();
        bench.libraryPane().dragLibraryIds = { library[0].id, library[2].id, library[3].id };

        bench.devicePane().onItemsDropped (c.description, c.slot);
        EXPECT_EQ (bench.devicePane().getSelectedSlots(), c.expectedSlots);
    }
}
