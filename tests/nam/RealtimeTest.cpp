// Proof that running a model allocates nothing and takes no lock: this program replaces the
// allocation functions and pthread_mutex_lock with counting versions, and counts while `process`
// runs, for every capture file of the test data and every instruction set.

#include "NamTestUtil.h"

#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

// The glibc entry points behind the public allocation names, so the replacements below can forward
// to them without calling themselves.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain thread-local flags: reading them allocates nothing.
thread_local bool counting = false;
// Per thread, so allocations and locks made on other threads while counting is on are not counted.
thread_local long allocations = 0;
thread_local long locks = 0;

void noteAllocation()
{
    if (counting)
        ++allocations;
}

using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr;
} // namespace

extern "C"
{
// Each replacement counts one allocation per call, realloc included, then forwards; free is never
// counted.
void* malloc (std::size_t n)
{
    noteAllocation();
    return __libc_malloc (n);
}
void* calloc (std::size_t count, std::size_t n)
{
    noteAllocation();
    return __libc_calloc (count, n);
}
void* realloc (void* p, std::size_t n)
{
    noteAllocation();
    return __libc_realloc (p, n);
}
void* memalign (std::size_t alignment, std::size_t n)
{
    noteAllocation();
    return __libc_memalign (alignment, n);
}
void* aligned_alloc (std::size_t alignment, std::size_t n)
{
    noteAllocation();
    return __libc_memalign (alignment, n);
}
int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    noteAllocation();
    *out = __libc_memalign (alignment, n);
    // posix_memalign reports failure through its return value, so ENOMEM is returned here rather
    // than set in errno.
    return *out != nullptr ? 0 : ENOMEM;
}
void free (void* p) { __libc_free (p); }

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    // The real function is looked up on first use with RTLD_NEXT, which finds the next definition
    // after this program's own.
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return realLock (mutex);
}
}

void* operator new (std::size_t n)
{
    noteAllocation();
    // A zero-byte request asks for one byte so each new returns its own pointer; __libc_malloc is
    // called directly, so one new counts once rather than again through malloc.
    if (void* p = __libc_malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
// Array new forwards to the single-object form and so also counts exactly once.
void* operator new[] (std::size_t n) { return operator new (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (n == 0 ? 1 : n);
}
void* operator new[] (std::size_t n, const std::nothrow_t& tag) noexcept { return operator new (n, tag); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }

namespace nam::test
{
namespace
{
struct Counts
{
    long allocations, locks;
};

template <typename Work>
Counts countDuring (Work&& work)
{
    // Both counters are reset and counting is on only while work runs, so setup before it, such as
    // loading a model, is not measured.
    allocations = 0;
    locks = 0;
    counting = true;
    work();
    counting = false;
    return { allocations, locks };
}

TEST (RealtimeHooks, seeAllocationsAndLocks)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    const Counts counts = countDuring ([&] {
        delete new int (3);
        std::free (std::malloc (16));
        pthread_mutex_lock (&mutex);
        pthread_mutex_unlock (&mutex);
    });
    // One from operator new and one from malloc; delete and free add nothing.
    EXPECT_EQ (counts.allocations, 2);
    EXPECT_EQ (counts.locks, 1);
}

class RealtimeProcess : public testing::TestWithParam<int>
{
protected:
    // Each instance forces one kernel table before any model is loaded or processed.
    void SetUp() override { kernels::useTable (&kernels::tableAt (GetParam())); }
    void TearDown() override { kernels::useTable (nullptr); }
};

TEST_P (RealtimeProcess, processAllocatesNothingAndTakesNoLock)
{
    std::vector<double> in (3000), out (3000);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.2 * std::sin (0.01 * static_cast<double> (i));

    for (const auto& name : modelNames())
    {
        dspData data;
        auto model = get_dsp (modelPath (name), data);
        // Loading and Reset happen before counting starts; only the process calls below are
        // measured.
        model->Reset (48000.0, 512);
        const Counts counts = countDuring ([&] {
            // Full blocks, a single frame, and a block longer than the announced maximum.
            std::size_t done = 0;
            // The blocks add up to 2824 frames, inside the 3000-sample buffers, and the 1500-frame
            // block exceeds the 512 given to Reset.
            for (int n : { 512, 1, 511, 1500, 300 })
            {
                double* i = in.data() + done;
                double* o = out.data() + done;
                model->process (&i, &o, n);
                done += static_cast<std::size_t> (n);
            }
        });
        EXPECT_EQ (counts.allocations, 0) << name;
        EXPECT_EQ (counts.locks, 0) << name;
    }
}

// One instance per kernel table index from 0 up to numTables() minus 1, each named after its
// table.
INSTANTIATE_TEST_SUITE_P (Available, RealtimeProcess, testing::Range (0, kernels::numTables()),
                          [] (const testing::TestParamInfo<int>& info) { return std::string (kernels::tableAt (info.param).name); });
} // namespace
} // namespace nam::test
