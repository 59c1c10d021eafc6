// The kernels for processors with AVX2: eight lanes to a vector. This unit alone is compiled for
// AVX2 (see CMakeLists.txt) and runs only after the processor has been checked; nothing in it may
// be shared with other units, hence the unnamed namespace and no library templates.

#include "dsp/TriodeLanes.h"

#include <cstring>
#include <immintrin.h>

#define ZEQGRIT_LANES_X86 1

#define ZEQGRIT_LANES_AVX2 1

namespace zeqgrit::lanes
{
namespace
{
#include "dsp/TriodeLanesIsa.h"
#include "dsp/TriodeLanesImpl.h"

void twinTriode (TriodeLaneStages& stages, const TriodeLaneTables& tables, const TriodeLaneRun& run, int numLanes)
{
    // Up to four stages fit one 128-bit vector, which is as quick; two leave its upper lanes free
    // for triode B's row.
    if (numLanes <= 2)
        twinTriodeRun<IsaSse2TwoLanes, 1> (stages, tables, run);
    else if (numLanes <= 4)
        twinTriodeRun<IsaSse2, 1> (stages, tables, run);
    else
        twinTriodeRun<IsaAvx2, 1> (stages, tables, run);
}
} // namespace

extern const Kernels avx2Kernels { "avx2", 8, twinTriode, goldenTanhRun<IsaAvx2> };
} // namespace zeqgrit::lanes
