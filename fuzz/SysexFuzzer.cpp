// The SysEx readers see bytes straight from files and devices.
#include "core/SupportedModels.h"
#include "core/Sysex.h"

#include "FuzzTarget.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto models = getSupportedModels();
    const juce::MemoryBlock block (data, size);
    const auto messages = splitSysex (block);

    for (const auto& entry : models)
    {
        const auto& model = entry.descriptor;
        (void) isValidPresetDump (model, messages);
        for (const auto& m : messages)
        {
            if (m.front() != 0xF0 || m.back() != 0xF7)
                std::abort();
            (void) isDumpMessage (model, m.data(), m.size());
            (void) readDumpCategory (model, m.data(), m.size());
            if (const auto name = readDumpName (model, m.data(), m.size()))
            {
                if (name->length() > model.nameLength)
                    std::abort();
                // A name we read must survive being written back (an all-space
                // name reads as empty, and empty writes as no name at all).
                auto copy = m;
                writeDumpName (model, copy, *name);
                const auto again = readDumpName (model, copy.data(), copy.size());
                if (name->isNotEmpty() && (! again || *again != *name))
                    std::abort();
            }
        }
        (void) readDumpName (model, data, size);
        (void) readDumpCategory (model, data, size);
    }
    return 0;
}
