// The kernels for every x86-64 processor: four lanes to a vector.

#include "dsp/TriodeLanes.h"

#include <cstring>
#include <immintrin.h>

#define ZEQGRIT_LANES_X86 1

namespace zeqgrit::lanes
{
namespace
{
#include "dsp/TriodeLanesIsa.h"
#include "dsp/TriodeLanesImpl.h"

void twinTriode (TriodeLaneStages& stages, const TriodeLaneTables& tables, const TriodeLaneRun& run, int numLanes)
{
    if (numLanes <= 2)
        twinTriodeRun<IsaSse2TwoLanes, 1> (stages, tables, run);
    else if (numLanes <= 4)
        twinTriodeRun<IsaSse2, 1> (stages, tables, run);
    else
        twinTriodeRun<IsaSse2, 2> (stages, tables, run);
}
} // namespace

extern const Kernels sse2Kernels { "sse2", 4, twinTriode, goldenTanhRun<IsaSse2> };
} // namespace zeqgrit::lanes
