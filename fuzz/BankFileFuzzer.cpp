// Arbitrary bytes as a bank file, for every supported model. Whatever the
// parser returns must be whole presets that read back the same way.
#include "core/BankFile.h"
#include "core/SupportedModels.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

juce::MemoryBlock writeBank (const ModelDescriptor& model, const BankContents& contents)
{
    juce::MemoryBlock bank;
    for (const auto& entry : contents.entries)
    {
        if (entry.slot != -1)
        {
            const auto marker = makeSlotMarker (model, entry.slot);
            bank.append (marker.data(), marker.size());
        }
        for (const auto& part : entry.parts)
            bank.append (part.data(), part.size());
    }
    return bank;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto models = getSupportedModels();
    const juce::MemoryBlock input (data, size);

    for (const auto& entry : models)
    {
        const auto& model = entry.descriptor;
        const auto contents = parseBankFile (model, input);

        for (const auto& e : contents.entries)
        {
            check (isValidPresetDump (model, e.parts));
            check (e.slot == -1 || (e.slot >= 1 && e.slot <= model.slotCount));
        }

        // What was read, written out as the export writes it, reads back unchanged.
        const auto again = parseBankFile (model, writeBank (model, contents));
        check (again.entries.size() == contents.entries.size());
        for (size_t i = 0; i < again.entries.size(); ++i)
        {
            check (again.entries[i].name == contents.entries[i].name);
            check (again.entries[i].parts == contents.entries[i].parts);
            check (again.entries[i].slot == contents.entries[i].slot);
        }
    }
    return 0;
}
