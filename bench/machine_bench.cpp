#include <benchmark/benchmark.h>

#include "platform/pc.h"

static void BM_Placeholder(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pc::now_ns());
}
BENCHMARK(BM_Placeholder);
BENCHMARK_MAIN();
