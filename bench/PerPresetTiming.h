#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Transfer benchmarks time their own share by hand and report it per preset,
// so runs of different sizes compare directly.
namespace PerPresetTiming
{
using Clock = std::chrono::steady_clock;

inline double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

inline void perPreset (benchmark::State& state, int presetsPerIteration)
{
    const auto presets = static_cast<double> (state.iterations()) * presetsPerIteration;
    state.counters["s_per_preset"] = benchmark::Counter (presets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace PerPresetTiming
