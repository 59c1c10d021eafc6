#pragma once

#include <cstdint>

namespace zeqgrit::test
{
/** Counts every heap allocation and release (malloc, calloc, realloc, the aligned forms, free, and
    with them operator new and delete) made by the calling thread while an instance is alive. The
    counting replaces the C library's allocator entry points for the whole test binary, so link it
    only into binaries that need it. */
class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();

    int64_t allocations() const;
    int64_t releases() const;

private:
    int64_t allocationsAtStart, releasesAtStart;
};
} // namespace zeqgrit::test
