// The kernels for every x86-64 processor (SSE2), or the portable ones elsewhere.

#include "kernels/Kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#else
#include <cmath>
#include <cstdint>
#include <cstring>
#endif

namespace nam::kernels
{
namespace
{
#if defined(__x86_64__) || defined(_M_X64)
#include "kernels/IsaX86.h"
#else
#include "kernels/IsaGeneric.h"
#endif
#include "kernels/KernelsImpl.h"
} // namespace

#if defined(__x86_64__) || defined(_M_X64)
extern const Table sse2Table = makeTable<IsaVec, IsaOne> ("sse2");
#else
extern const Table sse2Table = makeTable<IsaVec, IsaOne> ("generic");
#endif
} // namespace nam::kernels
