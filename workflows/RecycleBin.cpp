#include "workflows/RecycleBin.h"

namespace
{
class SystemRecycleBin final : public RecycleBin
{
public:
    bool moveToBin (const juce::File& file) override { return file.moveToTrash(); }
};

RecycleBin* installed = nullptr;
} // namespace

RecycleBin& RecycleBin::getCurrent()
{
    static SystemRecycleBin system;
    return installed != nullptr ? *installed : system;
}

void RecycleBin::install (RecycleBin* replacement)
{
    installed = replacement;
}
