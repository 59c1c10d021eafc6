/*
 * Lists the kernel tables this processor can run, best first, built once on first use.
 * currentTable returns the table set by useTable, or the best one when none is set. The choice is
 * held in an atomic pointer, so a store and a load need no lock.
 */
#include "kernels/Kernels.h"

#include <atomic>

namespace nam::kernels
{
extern const Table sse2Table;
extern const Table genericTable;
#if NAM_HAVE_AVX2_KERNELS
extern const Table avx2Table;
#endif

namespace
{
struct Available
{
    const Table* tables[3] {};
    int count = 0;

    Available()
    {
#if NAM_HAVE_AVX2_KERNELS
        __builtin_cpu_init();
        // The AVX2 table is listed only when the processor reports both AVX2 and FMA.
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            tables[count++] = &avx2Table;
#endif
        tables[count++] = &sse2Table;
        if (&genericTable != &sse2Table)
            tables[count++] = &genericTable;
    }
};

const Available& available()
{
    static const Available instance;
    return instance;
}

std::atomic<const Table*> chosen { nullptr };
} // namespace

const Table& bestTable() { return *available().tables[0]; }

int numTables() { return available().count; }

const Table& tableAt (int index) { return *available().tables[index]; }

const Table& currentTable()
{
    const Table* table = chosen.load();
    return table != nullptr ? *table : bestTable();
}

void useTable (const Table* table) { chosen.store (table); }
} // namespace nam::kernels
