// The portable kernels, one lane per float. On x86-64 they are never the best choice, but they
// are built there too so that the tests cover the code that other processors run.

#include "dsp/TriodeLanes.h"

namespace zeqgrit::lanes
{
namespace
{
#include "dsp/TriodeLanesIsa.h"
#include "dsp/TriodeLanesImpl.h"

void twinTriode (TriodeLaneStages& stages, const TriodeLaneTables& tables, const TriodeLaneRun& run, int numLanes)
{
    switch (numLanes)
    {
        case 1: twinTriodeRun<IsaPortable, 1> (stages, tables, run); break;
        case 2: twinTriodeRun<IsaPortable, 2> (stages, tables, run); break;
        case 3:
        case 4: twinTriodeRun<IsaPortable, 4> (stages, tables, run); break;
        case 5:
        case 6: twinTriodeRun<IsaPortable, 6> (stages, tables, run); break;
        default: twinTriodeRun<IsaPortable, 8> (stages, tables, run); break;
    }
}
} // namespace

extern const Kernels portableKernels { "portable", 1, twinTriode, goldenTanhRun<IsaPortable> };
} // namespace zeqgrit::lanes
