// The kernels for processors with AVX2 and FMA. This unit alone is compiled for them (see
// CMakeLists.txt) and runs only after the processor has been checked; nothing in it may be
// shared with other units, hence the unnamed namespace and no library templates.

#include "kernels/Kernels.h"

#include <immintrin.h>

#define NAM_ISA_AVX2 1

namespace nam::kernels
{
namespace
{
#include "kernels/IsaX86.h"
#include "kernels/KernelsImpl.h"
} // namespace

extern const Table avx2Table = makeTable<IsaVec, IsaOne> ("avx2");
} // namespace nam::kernels
