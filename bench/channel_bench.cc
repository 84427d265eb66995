// The printer channel against a plain copy of the same bytes, and number text and reading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/number.h"
#include "common/printer_channel.h"
#include "common/printer_commands.h"

namespace talven {
namespace {

// Counts bytes like a printer that takes everything at once.
class NullPort : public PrinterPort {
 public:
  PortResult Write(std::string_view bytes) override {
    total_ += bytes.size();
    benchmark::DoNotOptimize(bytes.data());
    return {bytes.size(), PrinterStatus::kOk};
  }
  size_t total_ = 0;
};

// A ruler-like statement: an escape sequence, a position and a few glyphs.
void BM_ChannelStatements(benchmark::State& state) {
  NullPort port;
  PrinterChannel printer(port);
  for (auto _ : state) {
    printer.Print({kEsc, "*p300X", kEsc, "*p 130Y", "\xDD\xC4\xC4\xC4", " 130 "}, End::kNone);
  }
  state.SetBytesProcessed(static_cast<int64_t>(port.total_));
}
BENCHMARK(BM_ChannelStatements);

void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
  const std::string bytes = "\x1b*p300X\x1b*p 130Y\xDD\xC4\xC4\xC4 130 ";
  std::vector<char> out(1 << 16);
  size_t at = 0;
  int64_t total = 0;
  for (auto _ : state) {
    if (at + bytes.size() > out.size()) at = 0;
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
    at += bytes.size();
    total += static_cast<int64_t>(bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_PlainCopyOfTheSameBytes);

void BM_LongTextItems(benchmark::State& state) {
  NullPort port;
  PrinterChannel printer(port);
  const std::string line(200, 'A');
  for (auto _ : state) printer.Print({line});
  state.SetBytesProcessed(static_cast<int64_t>(port.total_));
}
BENCHMARK(BM_LongTextItems);

void BM_NumberText(benchmark::State& state) {
  float values[] = {296.5f, 0.1f, 1200, -3, 1e-5f, 123.456f};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NumberText(values[i++ % 6]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText);

void BM_NumberReading(benchmark::State& state) {
  const char* texts[] = {"296.5", "12,5", "1E3", "&HFFFF", "  -4.25", "abc"};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ReadNumber(texts[i++ % 6]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberReading);

}  // namespace
}  // namespace talven

BENCHMARK_MAIN();
