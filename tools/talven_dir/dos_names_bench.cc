// The DOS names of large folders: names that share a long prefix (a camera's folder) against as
// many distinct short names that keep theirs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/talven_dir/dos_names.h"

namespace {

void NamesSharingAPrefix(benchmark::State& state) {
  std::vector<std::string> names;
  for (long i = 0; i < state.range(0); ++i) {
    names.push_back("holiday_photo_2024_" + std::to_string(i) + ".jpeg");
  }
  for (auto _ : state) benchmark::DoNotOptimize(talven::tools::ShortNames(names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NamesSharingAPrefix)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DistinctShortNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (long i = 0; i < state.range(0); ++i) names.push_back("F" + std::to_string(i) + ".TXT");
  for (auto _ : state) benchmark::DoNotOptimize(talven::tools::ShortNames(names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DistinctShortNames)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
