/*
 * Measures splitSysex on a block of 1,000 back-to-back 200-byte messages, each starting with 0xF0
 * and ending with 0xF7. The bytes processed are reported, so the result reads as throughput.
 */
#include "core/Sysex.h"
#include "core/SupportedModels.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_SplitSysex (benchmark::State& state)
{
    const auto model = getSupportedModels()[0].descriptor;
    juce::MemoryOutputStream bytes;
    for (int i = 0; i < 1000; ++i)
    {
        std::vector<juce::uint8> part (200, 0x11);
        part.front() = 0xF0;
        part.back() = 0xF7;
        bytes.write (part.data(), part.size());
    }
    const auto block = bytes.getMemoryBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize (splitSysex (block));
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (block.getSize()));
}
BENCHMARK (BM_SplitSysex);
} // namespace
