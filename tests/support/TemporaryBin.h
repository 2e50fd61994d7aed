#pragma once

#include "support/TestPaths.h"
#include "workflows/RecycleBin.h"

#include <functional>

// A bin that is a fresh temporary folder, installed for the object's
// lifetime. Files moved there keep their names (numbered when taken), and the
// bin remembers where each came from.
class TemporaryBin final : public RecycleBin
{
public:
    TemporaryBin();
    ~TemporaryBin() override;

    bool moveToBin (const juce::File& file) override;

    // The original paths of the files moved here, oldest first.
    const juce::Array<juce::File>& getBinnedFiles() const noexcept { return binned; }
    const juce::File& getFolder() const noexcept { return folder.getFile(); }

    // While set, every move fails and the file stays where it is.
    void setRefusing (bool shouldRefuse) noexcept { refusing = shouldRefuse; }
    // Moves of this one file fail, as for a file another program holds open.
    void lock (const juce::File& file) { locked.addIfNotAlreadyThere (file); }
    // Called as each move begins, where the platform's bin opens files of
    // its own (the record of where the file came from); none when empty.
    void onEachMove (std::function<void (const juce::File&)> call) { eachMove = std::move (call); }

private:
    TemporaryFolder folder;
    juce::Array<juce::File> binned;
    juce::Array<juce::File> locked;
    bool refusing = false;
    std::function<void (const juce::File&)> eachMove;

    JUCE_DECLARE_NON_COPYABLE (TemporaryBin)
};
