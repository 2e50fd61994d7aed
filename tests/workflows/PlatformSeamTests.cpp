/*
 * Checks the test doubles for file dialogs, the recycle bin and the link opener. Each double is
 * current only while it exists, and the system objects come back after it is gone. Scripted
 * dialogs answer queued replies later on the message loop, in launch order, and keep any launch
 * beyond the queue pending. The temporary bin takes existing files, lists them and can be set to
 * refuse.
 */
#include "support/RecordingLinkOpener.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TemporaryBin.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Collects what completions are given, as the program's choosers would.
struct Answers
{
    FileDialogs::Completion next()
    {
        // Each completion appends the files it is given, so the order of `received` is the order
        // the completions ran.
        return [this] (const juce::Array<juce::File>& files) { received.push_back (files); };
    }

    std::vector<juce::Array<juce::File>> received;
};

void pumpMessages()
{
    // Runs the message loop for 20 ms so that answers queued for later are delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST (PlatformSeams, EachDoubleIsCurrentExactlyForItsLifetime)
{
    auto& systemDialogs = FileDialogs::getCurrent();
    auto& systemBin = RecycleBin::getCurrent();
    auto& systemLinks = LinkOpener::getCurrent();
    {
        ScriptedFileDialogs dialogs;
        TemporaryBin bin;
        RecordingLinkOpener links;
        EXPECT_EQ (&FileDialogs::getCurrent(), &dialogs);
        EXPECT_EQ (&RecycleBin::getCurrent(), &bin);
        EXPECT_EQ (&LinkOpener::getCurrent(), &links);
    }
    EXPECT_EQ (&FileDialogs::getCurrent(), &systemDialogs);
    EXPECT_EQ (&RecycleBin::getCurrent(), &systemBin);
    EXPECT_EQ (&LinkOpener::getCurrent(), &systemLinks);
}

TEST (PlatformSeams, ScriptedDialogsAnswerLaterInOrderAndKeepUnansweredOnesOpen)
{
    ScriptedFileDialogs dialogs;
    Answers answers;
    const juce::File a ("/tmp/a.syx"), b ("/tmp/b.syx");

    // Two answers for three launches: "Import" gets a and b, "Export" is cancelled, and "Save As"
    // stays pending.
    dialogs.queueAnswer ({ a, b });
    dialogs.queueCancel();
    for (const auto* title : { "Import", "Export", "Save As" })
        FileDialogs::getCurrent().launch ({ title, {}, "*.syx", 0 }, answers.next());

    EXPECT_TRUE (answers.received.empty()); // never inside the launch
    pumpMessages();
    ASSERT_EQ (answers.received.size(), 2u);
    EXPECT_EQ (answers.received[0], juce::Array<juce::File> ({ a, b }));
    // A cancel arrives as an empty array.
    EXPECT_TRUE (answers.received[1].isEmpty());

    EXPECT_EQ (dialogs.getPendingCount(), 1);
    EXPECT_TRUE (dialogs.answerPending ({ a }));
    // False because the one pending launch was already answered just above.
    EXPECT_FALSE (dialogs.answerPending ({ b }));
    pumpMessages();
    ASSERT_EQ (answers.received.size(), 3u);
    EXPECT_EQ (answers.received[2], juce::Array<juce::File> ({ a }));

    ASSERT_EQ (dialogs.getRequests().size(), 3u);
    EXPECT_EQ (dialogs.getRequests()[2].title, "Save As");
    EXPECT_EQ (dialogs.getRequests()[2].filePatterns, "*.syx");
}

TEST (PlatformSeams, TheTemporaryBinTakesFilesKeepsTheirNamesAndCanRefuse)
{
    TemporaryFolder library;
    TemporaryBin bin;
    const auto first = library.getChildFile ("Keys.syx");
    const auto second = library.getChildFile ("sub/Keys.syx");
    const auto kept = library.getChildFile ("Bass.syx");
    for (const auto& f : { first, second, kept })
        ASSERT_TRUE (f.create());

    EXPECT_TRUE (RecycleBin::getCurrent().moveToBin (first));
    EXPECT_TRUE (RecycleBin::getCurrent().moveToBin (second));
    // A file that does not exist is refused.
    EXPECT_FALSE (RecycleBin::getCurrent().moveToBin (library.getChildFile ("never-there.syx"))) << "nothing was taken";
    bin.setRefusing (true);
    EXPECT_FALSE (RecycleBin::getCurrent().moveToBin (kept));

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_TRUE (kept.exists());
    // Both files are named Keys.syx, yet the bin folder holds two files, so neither overwrote the
    // other.
    EXPECT_EQ (bin.getBinnedFiles(), juce::Array<juce::File> ({ first, second }));
    EXPECT_EQ (bin.getFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
}
