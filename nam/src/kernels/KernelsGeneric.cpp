// The portable one-lane kernels. On x86-64 they are never the best choice, but they are built
// there too so that the tests cover the code that other processors run.

#include "kernels/Kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nam::kernels
{
namespace
{
#include "kernels/IsaGeneric.h"
#include "kernels/KernelsImpl.h"
} // namespace

extern const Table genericTable = makeTable<IsaVec, IsaOne> ("generic");
} // namespace nam::kernels
