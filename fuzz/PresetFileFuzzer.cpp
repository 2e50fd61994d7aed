// Arbitrary bytes as one ".syx" file in a library folder under the system's
// temp folder. The scan lists it exactly when it is one valid preset of the
// model, with the name and category the header reader gives it.
#include "core/PresetFile.h"
#include "core/SupportedModels.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

// One folder per fuzzing process, removed when the process ends normally.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("pelmora-fuzz-library-", "", false);
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto models = getSupportedModels();
    static const ScratchFolder scratch;

    const auto file = scratch.folder.getChildFile ("007_input.syx");
    file.deleteFile();
    check (file.create().wasOk());
    if (size > 0)
        check (file.appendData (data, size));

    const juce::MemoryBlock input (data, size);
    for (const auto& entry : models)
    {
        const auto& model = entry.descriptor;
        const auto header = readPresetHeader (model, file);
        check (header.file == file);
        check (header.category == -1 || isValidCategory (model, header.category));
        check (header.name.length() <= model.nameLength || header.name == file.getFileNameWithoutExtension());

        const bool valid = isValidPresetDump (model, splitSysex (input));
        const auto listed = scanLibraryFolder (model, scratch.folder);
        check (listed.size() == (valid ? 1 : 0));
        if (valid)
        {
            check (listed[0].file == file);
            check (listed[0].name == header.name);
            check (listed[0].category == header.category);
        }
    }
    return 0;
}
