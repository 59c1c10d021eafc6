// In a RealtimeSanitizer build the sanitizer owns the allocator's entry points and reports every
// allocation on the audio thread itself, so the counter stands aside and counts nothing.
#include "support/AllocationCounter.h"

namespace zeqgrit::test
{
CountAllocations::CountAllocations() : allocationsAtStart (0), releasesAtStart (0) {}
CountAllocations::~CountAllocations() = default;
int64_t CountAllocations::allocations() const { return 0; }
int64_t CountAllocations::releases() const { return 0; }
} // namespace zeqgrit::test
