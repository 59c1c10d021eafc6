#pragma once

// Bounds on what a capture file may ask for. Files arrive from shared presets and projects, so
// every size is checked against these before anything is allocated or run. They are far above
// any trained capture (the largest known use 16 channels, 24 hidden units, dilation 512 and a
// few thousand samples of history) and far below what would exhaust memory or hang a load.

#include <cstdint>

namespace nam::limits
{
/** Bytes of a capture file; trained captures are well under 1 MiB. The parsed document takes up
    to eight times the file's size. */
constexpr std::uintmax_t maxFileBytes = 32u << 20;

/** Nesting of JSON arrays and objects; real files nest about eight deep. */
constexpr int maxJsonDepth = 100;

/** Models inside models (condition DSPs, container submodels). */
constexpr int maxModelDepth = 8;

/** Channels, hidden units, bottleneck, head and output sizes. */
constexpr int maxChannels = 4096;

constexpr int maxKernelSize = 4096;

/** Layers of one WaveNet layer array, layer arrays, LSTM layers, post-stack head convolutions. */
constexpr int maxLayers = 4096;
constexpr int maxDilation = 1 << 20;

/** Samples of history one convolution keeps (dilation x (kernel - 1)). */
constexpr std::int64_t maxConvHistory = 1 << 20;

/** Linear impulse response length. */
constexpr std::int64_t maxReceptiveField = 1 << 20;

/** Samples a model needs to settle (the prewarm length). */
constexpr std::int64_t maxPrewarmSamples = 1 << 22;

/** Samples to settle times the work per sample: keeps a load from stalling for minutes. */
constexpr double maxPrewarmWork = 8589934592.0; // 2^33 multiply-adds, about a second

/** Floats of signal buffers in one model, nested models included (256 MiB). */
constexpr std::int64_t maxStateFloats = std::int64_t { 1 } << 26;

/** Frames a model computes at once; longer blocks are run in pieces of this size. */
constexpr int chunkFrames = 256;
} // namespace nam::limits
