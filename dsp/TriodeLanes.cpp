/*
 * Lists the kernel sets this processor can run, best first, built once on first use, and lets
 * tests pick which set the shapers use. AVX2 enters only when the processor reports it, SSE2
 * whenever compiled in, and the portable set always last.
 */
#include "dsp/TriodeLanes.h"

#include <atomic>

namespace zeqgrit::lanes
{
extern const Kernels portableKernels;
#if ZEQGRIT_HAVE_SSE2_LANES
extern const Kernels sse2Kernels;
#endif
#if ZEQGRIT_HAVE_AVX2_LANES
extern const Kernels avx2Kernels;
#endif

namespace
{
struct Available
{
    const Kernels* sets[3] {};
    int count = 0;

    Available()
    {
#if ZEQGRIT_HAVE_AVX2_LANES
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx2"))
            sets[count++] = &avx2Kernels;
#endif
#if ZEQGRIT_HAVE_SSE2_LANES
        sets[count++] = &sse2Kernels;
#endif
        // Always appended, so count is at least 1 and sets[0] is never null.
        sets[count++] = &portableKernels;
    }
};

const Available& available()
{
    static const Available instance;
    return instance;
}

std::atomic<const Kernels*> chosen { nullptr };
} // namespace

const Kernels& bestKernels() { return *available().sets[0]; }

int numKernels() { return available().count; }

const Kernels& kernelsAt (int index) { return *available().sets[index]; }

const Kernels& currentKernels()
{
    const auto* kernels = chosen.load (std::memory_order_relaxed);
    return kernels != nullptr ? *kernels : bestKernels();
}

// Passing null returns currentKernels to bestKernels.
void useKernels (const Kernels* kernels) { chosen.store (kernels, std::memory_order_relaxed); }
} // namespace zeqgrit::lanes
