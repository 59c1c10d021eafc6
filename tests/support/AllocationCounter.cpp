/*
 * Replaces malloc, calloc, realloc, the aligned allocators and free with wrappers that forward to
 * the C library's __libc_ entry points and, while the calling thread's counting depth is above
 * zero, add to two process-wide atomic totals. CountAllocations records both totals when it is
 * built and raises that thread's depth. Its accessors return how far each total has moved since
 * then. The depth is per thread but the totals are shared, so any thread with a live counter adds
 * to what every counter sees.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstring>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Nested counters each add one, so counting stops only when the outermost one is destroyed.
thread_local int countingDepth = 0;
// Relaxed ordering is enough: only the totals are read, and no other data is ordered by them.
std::atomic<int64_t> allocationCount { 0 };
std::atomic<int64_t> releaseCount { 0 };

inline void noteAllocation()
{
    if (countingDepth > 0)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // A null result for a nonzero size reports 12 (ENOMEM); a null result for size zero still
    // counts as success.
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    // Freeing null is passed on but not counted as a release.
    if (pointer != nullptr && countingDepth > 0)
        releaseCount.fetch_add (1, std::memory_order_relaxed);

    __libc_free (pointer);
}
}

namespace zeqgrit::test
{
// The members snapshot both totals before the body raises the depth.
CountAllocations::CountAllocations()
    : allocationsAtStart (allocationCount.load()), releasesAtStart (releaseCount.load())
{
    ++countingDepth;
}

CountAllocations::~CountAllocations()
{
    --countingDepth;
}

int64_t CountAllocations::allocations() const { return allocationCount.load() - allocationsAtStart; }
int64_t CountAllocations::releases() const { return releaseCount.load() - releasesAtStart; }
} // namespace zeqgrit::test
