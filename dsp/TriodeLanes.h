#pragma once

// The shapers' per-sample arithmetic run as lanes of one vector: independent twin-triode stages
// (channels, or channels x bands) side by side, and the golden-ratio tanh over runs of samples.
// Compiled once per instruction set (portable, SSE2, AVX2) and picked at run time.
//
// This header is shared by translation units built with different code-generation flags, so it
// holds plain data only: an inline function or template defined here could be emitted by the
// AVX2 unit and then chosen by the linker for every caller.

namespace zeqgrit::lanes
{
inline constexpr int maxLanes = 8;

/** Base samples per run: the controls of a run sit in fixed arrays on the caller's stack. */
inline constexpr int maxRunBaseSamples = 32;
inline constexpr int maxRunSamples = 4 * maxRunBaseSamples;

/** One triode's constants and last sample, lane by lane. */
struct TriodeLaneModel
{
    alignas (32) float quiescentPlate[maxLanes];
    alignas (32) float normalisation[maxLanes];
    alignas (32) float gridBias[maxLanes];
    alignas (32) float inputGain[maxLanes];
    alignas (32) float gridKneeInverse[maxLanes];
    alignas (32) float lastPlate[maxLanes];
    alignas (32) float lastGrid[maxLanes];
    alignas (32) float lastSupply[maxLanes];
};

/** The twin-triode stages of one run, structure of arrays: lane l is one stage. Lanes beyond the
    used ones hold a copy of lane 0, so that every lane computes finite, in-range values. */
struct TriodeLaneStages
{
    TriodeLaneModel triodeA;
    TriodeLaneModel triodeB;
    alignas (32) float toneCoef[maxLanes];
    alignas (32) float toneState[maxLanes];
    alignas (32) float sagAttack[maxLanes];
    alignas (32) float sagRelease[maxLanes];
    alignas (32) float sagState[maxLanes];
    alignas (32) float sagDepth[maxLanes];
};

/** The two shared plate-voltage tables, which cover the same grid range. */
struct TriodeLaneTables
{
    const float* low = nullptr;
    const float* high = nullptr;
    float gridMin = 0.0f, gridMax = 0.0f, columnsPerVolt = 0.0f;
    float lowSupplyMin = 0.0f, lowSupplyMax = 0.0f, lowRowsPerVolt = 0.0f;
    float highSupplyMin = 0.0f, highSupplyMax = 0.0f, highRowsPerVolt = 0.0f;
};

/** A run of oversampled samples: base sample b of the run covers oversampled samples 4 b to
    4 b + 3, except the last, which covers the rest up to numSamples. */
struct TriodeLaneRun
{
    int numBase = 0;
    int numSamples = 0;
    float driftOffset = 0.0f;
    // Per base sample, the same for every lane.
    const float* supplyBase = nullptr;   // (1 - 0.7 starve) x 250
    const float* bias = nullptr;
    const float* stage2Gain = nullptr;
    const float* sag = nullptr;
    const float* gainPositiveB = nullptr;
    const float* gainNegativeB = nullptr;
    const float* knee = nullptr;
    // Per base sample and lane, maxLanes floats per base sample.
    const float* drive = nullptr;
    const float* envelope = nullptr;
    // Per oversampled sample and lane, maxLanes floats per sample; out may be in.
    const float* in = nullptr;
    float* out = nullptr;
};

/** A run of the golden-ratio tanh over one channel: oversampled sample i reads base sample
    min (numBase - 1, i / 4) of the per-base-sample arrays. */
struct TanhRun
{
    int numBase = 0;
    int numSamples = 0;
    const float* offset = nullptr;       // envelope x bias
    const float* pushDrive = nullptr;    // k x drive
    const float* gentleDrive = nullptr;  // drive / k
    const float* gentleWidth = nullptr;  // w
    const float* gentleScale = nullptr;  // s
    const float* pushPositive = nullptr; // 1 or 0
    float* samples = nullptr;            // in place
};

struct Kernels
{
    const char* name;
    int width;   // floats per vector

    /** Advances `numLanes` stages through a run; numLanes is at most maxLanes. */
    void (*twinTriode) (TriodeLaneStages& stages, const TriodeLaneTables& tables, const TriodeLaneRun& run, int numLanes);

    void (*goldenTanh) (const TanhRun& run);
};

/** The best kernels this processor supports; chosen once. */
const Kernels& bestKernels();

/** Every set that runs on this processor, the best first (for tests and benchmarks). */
int numKernels();
const Kernels& kernelsAt (int index);

/** The set the shapers use from now on (tests compare the instruction sets); null: the best. */
const Kernels& currentKernels();
void useKernels (const Kernels* kernels);
} // namespace zeqgrit::lanes
