#pragma once

#include <atomic>
#include <cstdint>

namespace zeqgrit
{
/** What the audio road publishes once per block for the editor. Each field is written and read on
    its own with relaxed order: a stale value is corrected on the editor's next tick, and a relaxed
    32-bit atomic costs no more than a plain store. */
struct AnalysisSnapshot
{
    std::atomic<int32_t> valveModeIndex { 1 };   // 0 "tanh", 1 "triode"
    std::atomic<float> envelopeLevel { 0.0f };   // channel 0's input envelope
    std::atomic<float> smoothedMix { 1.0f };     // the ramped mix, 0 once bypass has settled
    std::atomic<float> sagDepth { 0.0f };        // channel 0's sag depth; 0 in a "tanh" block

    static_assert (std::atomic<int32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free);
};
} // namespace zeqgrit
