#include "workflows/FileDialogs.h"

namespace
{
class NativeFileDialogs final : public FileDialogs
{
public:
    void launch (const Request& request, Completion completion) override
    {
        // The chooser lives as long as its own callback holds it; JUCE lets go
        // of the callback once it has run.
        auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialFileOrDirectory,
                                                            request.filePatterns, true);
        chooser->launchAsync (request.flags, [chooser, done = std::move (completion)] (const juce::FileChooser& fc)
                              {
                                  if (done)
                                      done (fc.getResults());
                              });
    }
};

FileDialogs* installed = nullptr;
} // namespace

FileDialogs& FileDialogs::getCurrent()
{
    static NativeFileDialogs native;
    return installed != nullptr ? *installed : native;
}

void FileDialogs::install (FileDialogs* replacement)
{
    installed = replacement;
}
