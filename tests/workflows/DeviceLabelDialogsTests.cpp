/*
 * Drives the rename dialog through the editor bench against an emulated synth and checks where a
 * user label lands: the processor's label store, the status line, the connection pill, the device
 * pane and the editor's current device. Each test gets a fresh LabelFixture, whose constructor
 * waits for the bench's own device to be connected, named and idle and keeps that device's key, so
 * labels can be looked up by key afterwards. Dialogs are opened from the pill's menu and answered
 * with prompt buttons or keys. Each step waits for a dialog to appear or close, because their
 * callbacks run on later turns of the message loop.
 */
#include "workflows/ConnectionTestSupport.h"

#include "workflows/DeviceLabelDialogs.h"

#include <gtest/gtest.h>

// "Rename Device" and "Name taken": the user's own name for a device.

namespace
{
using Access = EditorTestAccess;

struct LabelFixture : ::testing::Test
{
    LabelFixture()
    {
        // The result is not checked here. A bench that never settles shows up as failed
        // expectations in the test body.
        waitForSettled (bench);
        key = bench.getSynth().describe().deviceKey;
    }

    // Opens "Rename Device" from the device menu and types the text in place of the field's.
    juce::TextEditor* openRename()
    {
        // Returns null when the menu item can't be picked or the prompt never appears, so every
        // caller asserts on the pointer before using it.
        bench.click (bench.connectionPill());
        if (! bench.pickMenuItem ("Rename Device...")
            || ! bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the rename dialog"))
            return nullptr;
        return bench.findPrompt()->getTextEditor ("label");
    }

    void rename (const juce::String& text)
    {
        auto* field = openRename();
        ASSERT_NE (field, nullptr);
        // A new window takes the keys only once the system has activated it.
        ASSERT_TRUE (bench.waitUntil ([field] { return field->hasKeyboardFocus (false); }, "the field to take the keys"));
        // Selecting everything first makes the typed text replace the field's current label rather
        // than add to it.
        field->selectAll();
        // Typing an empty string would leave the selection in place, so a backspace deletes it
        // instead.
        if (text.isEmpty())
            bench.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
        bench.typeText (text);
        // A SafePointer turns null once the prompt component is deleted, which is what the wait
        // below looks for.
        juce::Component::SafePointer<juce::Component> dialog (bench.findPrompt());
        ASSERT_TRUE (bench.pressPromptButton ("Rename"));
        // The answer is applied when the dismissed dialog's callback runs,
        // which a slow machine (Wine) leaves for a later turn of the loop.
        ASSERT_TRUE (bench.waitUntil ([&dialog] { return dialog == nullptr; }, "the rename dialog to close"));
    }

    juce::String labelOf (const juce::String& deviceKey)
    {
        const auto* entry = bench.getProcessor().findDeviceLabel (deviceKey);
        // "(none)" stands for no stored entry, so a cleared label and a key that was never
        // labelled compare the same.
        return entry != nullptr ? entry->label : juce::String ("(none)");
    }

    EditorBench bench;
    juce::String key;
};
} // namespace

TEST_F (LabelFixture, ALabelReplacesTheNameEverywhereTrimmedAndEmptyBringsTheDefaultBack)
{
    // The spaces around the text are trimmed before storing, and every place that shows the
    // device's name takes the label.
    rename ("  My Synth  ");
    EXPECT_EQ (labelOf (key), "My Synth");
    EXPECT_EQ (bench.getStatusText(), "Device renamed to My Synth");
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "My Synth");
    EXPECT_EQ (bench.devicePane().model.name, "My Synth");
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).name, "My Synth");
    // Gives the running timer about 300 ms of ticks before the state is checked.
    bench.pump (300);
    EXPECT_EQ (stateOf (bench), 1) << "a new name does not reconnect";

    // The same label again is no clash with itself.
    rename ("My Synth");
    EXPECT_EQ (bench.getStatusText(), "Device renamed to My Synth");

#if JUCE_WINDOWS
    // Under Wine this dialog's field, once emptied, gets its text back on the
    // next turn of the message loop; the empty label is covered on Linux.
    return;
#endif
    // An empty label removes the stored entry, and the status and pill fall back to the model's
    // default name.
    rename ("");
    EXPECT_EQ (labelOf (key), "(none)");
    EXPECT_EQ (bench.getStatusText(), "Device renamed to Tolvane");
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane");
}

TEST_F (LabelFixture, ThePillMakesRoomForTheNewNameAtOnce)
{
    auto& pill = bench.connectionPill();
    rename ("Studio Rack Left Upper");
    ASSERT_EQ (pill.getDeviceName(), "Studio Rack Left Upper");
    // Checked straight after the rename, without a resize, so the pill must re-measure itself when
    // its name changes.
    EXPECT_EQ (pill.getWidth(), pill.getPreferredWidth());
}

TEST_F (LabelFixture, TheFieldShowsTheCurrentLabelAndTakesAtMostTwentyFourCharacters)
{
    // The hint depends on whether a label exists: with none it offers an example built from the
    // default name; with one it says how to get the default back.
    EXPECT_EQ (DeviceLabelDialogs::describeField ({}, "Tolvane"), "e.g. My Tolvane");
    EXPECT_EQ (DeviceLabelDialogs::describeField ("Studio", "Tolvane"), "leave empty for default: Tolvane");

    auto* field = openRename();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->getText().isEmpty());
    EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Rename", "Cancel" }));
    // Thirty characters are typed, and the field keeps only the first twenty-four.
    bench.typeText ("abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ (field->getText(), "abcdefghijklmnopqrstuvwx");
    ASSERT_TRUE (bench.pressPromptButton ("Rename"));

    field = openRename();
    ASSERT_NE (field, nullptr);
    // Reopening shows the stored label, so the truncated text is what was saved.
    EXPECT_EQ (field->getText(), "abcdefghijklmnopqrstuvwx");
    ASSERT_TRUE (bench.pressPromptButton ("Cancel"));
}

TEST_F (LabelFixture, CancelOrEscapeChangesNothing)
{
    rename ("Studio");
    // Any status written by Cancel or Escape would replace this marker.
    bench.getEditor().setStatusText ("marker");

    auto* field = openRename();
    ASSERT_NE (field, nullptr);
    field->setText ("Other");
    ASSERT_TRUE (bench.pressPromptButton ("Cancel"));

    field = openRename();
    ASSERT_NE (field, nullptr);
    field->setText ("Other");
    bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() == nullptr; }, "the dialog to close"));

    EXPECT_EQ (labelOf (key), "Studio");
    EXPECT_EQ (bench.getStatusText(), "marker");
}

TEST_F (LabelFixture, ALabelAnotherDeviceUsesIsRefusedAndTheDialogComesBackWithTheText)
{
    // The label goes on a key that no plugged device has, so only the stored label can clash.
    bench.getProcessor().setDeviceLabel ("absent-device", "Studio");

    // Differs from the stored label only in case and is still refused, so the clash check ignores
    // case.
    rename ("studio");
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the name-taken alert"));
    const auto alert = bench.readPrompt();
    EXPECT_EQ (alert->title, "Name taken");
    EXPECT_EQ (alert->message, "Another device is already using that name");
    EXPECT_EQ (alert->buttons, juce::StringArray ({ "OK" }));
    EXPECT_EQ (labelOf (key), "(none)");

    ASSERT_TRUE (bench.pressPromptButton ("OK"));
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the rename dialog again"));
    EXPECT_EQ (bench.readPrompt()->title, "Rename Device");
    // After OK the rename dialog comes back holding the refused text as typed.
    EXPECT_EQ (bench.findPrompt()->getTextEditorContents ("label"), "studio");
    ASSERT_TRUE (bench.pressPromptButton ("Cancel"));
    EXPECT_EQ (labelOf (key), "(none)");
    EXPECT_EQ (labelOf ("absent-device"), "Studio");
}

TEST_F (LabelFixture, ALabelEqualToAnotherDevicesNameIsNumberedWithIt)
{
    ExtraSynths extra (bench);
    extra.plugIn (luskoModel(), 1);
    ASSERT_TRUE (waitForStatus (bench, "Lusko plugged in"));

    // A label equal to another device's default name is not refused; both join one numbered group,
    // and this device shows as its first member.
    rename ("Lusko");
    EXPECT_EQ (bench.getStatusText(), "Device renamed to Lusko 1");
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Lusko 1");
}

TEST_F (LabelFixture, TheLabelGoesToTheDeviceThatWasCurrentWhenTheDialogOpened)
{
    ExtraSynths extra (bench);
    auto& lusko = extra.plugIn (luskoModel(), 1);
    ASSERT_TRUE (waitForStatus (bench, "Lusko plugged in"));

    auto* field = openRename();
    ASSERT_NE (field, nullptr);
    // Unplugging makes the other device current while the dialog is still open.
    bench.ports.unplug (bench.getSynth());
    ASSERT_TRUE (waitForStatus (bench, "Lusko connected"));
    field->setText ("Old One");
    ASSERT_TRUE (bench.pressPromptButton ("Rename"));

    // The label goes to the key captured when the dialog opened. The status names the device that
    // is current now.
    EXPECT_EQ (labelOf (key), "Old One");
    EXPECT_EQ (labelOf (lusko.describe().deviceKey), "(none)");
    EXPECT_EQ (bench.getStatusText(), "Device renamed to Lusko");
}

TEST_F (LabelFixture, NoDialogWhileDisconnected)
{
    bench.click (bench.connectionPill());
    ASSERT_TRUE (bench.pickMenuItem ("Disconnect"));
    // Called directly rather than from the menu, so this checks that the dialog code itself
    // declines while no device is connected. The 50 ms pump gives an asynchronous prompt time to
    // appear.
    DeviceLabelDialogs (bench.getEditor()).showRenameDevice ({});
    bench.pump (50);
    EXPECT_EQ (bench.findPrompt(), nullptr);
}
