// store_bench: the client-side store's appends alone, without the engine: rows shaped like the
// row query's (most columns repeat the previous row's value, a few change every row).
#include "data/store/ColumnStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Rows of a cross join of a table of n rows with itself three times: copy A's columns change
// every n² rows, copy b's every n rows, copy C's every row; 25 more columns follow copy A.
void BM_CrossJoinRows(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> territory(n);
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%05d", 10000 + 7 * i);
        territory[i] = code;
    }
    const std::int64_t rows = std::int64_t(n) * n * n;
    for (auto _ : state) {
        ColumnStore store(31, 0);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c) {
                    store.Put(0, CellRef::OfInteger(1 + a % 9));
                    store.Put(1, CellRef::OfText(territory[a]));
                    store.Put(2, CellRef::OfInteger(1 + b % 9));
                    store.Put(3, CellRef::OfText(territory[b]));
                    store.Put(4, CellRef::OfInteger(1 + c % 9));
                    store.Put(5, CellRef::OfText(territory[c]));
                    const std::string& t = territory[a];
                    int k = 6;
                    for (int from = 0; from < 5; ++from)
                        for (int len = 1; len <= 5; ++len)
                            store.Put(k++, CellRef::OfText(std::string_view(t).substr(from, len)));
                    store.CommitRow();
                }
        benchmark::DoNotOptimize(store.Count());
        state.counters["bytes/row"] = static_cast<double>(store.BytesUsed()) / static_cast<double>(rows);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CrossJoinRows)->Arg(49)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
