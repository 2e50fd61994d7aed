/*
 * Drives the EditorBench harness the way a scenario does. A click and typed keys reach the library
 * pane's search field and filter the rows the bench reports, and restart brings the program back
 * around the same synth object, still plugged in, with its saved settings kept.
 */
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

// What the bench offers scenarios, used as a scenario would.

TEST (EditorBench, TypesIntoTheFocusedFieldAndReadsThePaneRows)
{
    EditorBench bench;
    // Only rows 3 and 7 carry "Warm", and the lowercase "warm" keeps both, so the filter ignores
    // letter case.
    auto rows = makeLibraryRows (12);
    rows.getReference (3).name = "Warm Strings";
    rows.getReference (7).name = "Warm Pad";
    bench.libraryPane().setLibraryPresets (rows);

    auto& field = bench.libraryPane().searchField.editor;
    bench.click (field);
    bench.typeText ("warm");
    EXPECT_EQ (field.getText(), "warm");

    std::vector<juce::String> names;
    for (const auto& row : bench.getLibraryRows())
        names.push_back (row.name);
    EXPECT_EQ (names, (std::vector<juce::String> { "Warm Strings", "Warm Pad" }));

    bench.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (field.getText(), "war");
}

TEST (EditorBench, RestartKeepsTheWorldAroundTheProgram)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    bench.restart();
    EXPECT_TRUE (bench.isRunning());
    EXPECT_EQ (&bench.getSynth(), &synth);
    EXPECT_TRUE (synth.isPluggedIn());
    EXPECT_TRUE (bench.getSettings().containsKey ("filterState"));
    EXPECT_TRUE (bench.getSettings().containsKey ("windowX"));
}
