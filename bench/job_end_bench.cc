// The time from a program's last answer to its job reported printed (the program's exit, after
// it has followed the job to its end), for each kind of printer, and next to it the time of
// `lp -d QUEUE FILE` with the same bytes through the same scheduler until `lpstat` says the job
// is completed. Everything runs on private print stacks: a CUPS scheduler of the benchmark's
// own, a raw socket printer, and driverless printers (ippeveprinter) taking PDF and PWG raster
// in private network namespaces. VELDRA3 is the program: one answer, one page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "render/release_font_caches.h"
#include "testing/drawn_pages.h"
#include "testing/driverless_printer.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char kProgram[] = "VELDRA3";
constexpr const char kAnswer[] = "12\n";

// The print stacks, started once for every benchmark and stopped by process id at the end.
struct Stacks {
  testing::ScopedTempDir dir;
  testing::PrivateCupsd cupsd;
  testing::RecordingPrinter socket_printer;  // socket://, for the program
  testing::RecordingPrinter queue_printer;   // the raw queue's device
  std::unique_ptr<testing::DriverlessPrinter> pdf_printer;
  std::string pwg_uri;
  std::string error;  // why the stacks could not all start

  Stacks() {
    if (!cupsd.started()) {
      error = "the scheduler did not start: " + cupsd.error();
      return;
    }
    pdf_printer = std::make_unique<testing::DriverlessPrinter>("application/pdf", 0);
    if (!pdf_printer->ready() ||
        pdf_printer->AddPrinter("Talven PWG", "image/pwg-raster", &pwg_uri).empty()) {
      error = "the driverless printers did not start";
      return;
    }
    std::string output;
    if (!cupsd.AddRawQueue("RawDJ", queue_printer.device_uri(), &output) ||
        cupsd.Run("lpadmin -p PdfQ -E -v '" + pdf_printer->uri() + "' -m everywhere", &output) !=
            0 ||
        cupsd.Run("lpadmin -p PwgQ -E -v '" + pwg_uri + "' -m everywhere", &output) != 0) {
      error = "the queues could not be made: " + output;
      return;
    }
    // The bytes the program sends, for lp: its PCL, and its page drawn as PDF.
    for (const char* file : {"./veldra3.pcl", "pdf:./veldra3.pdf"}) {
      if (Run(file, {}) < 0) error = std::string("the program did not print to ") + file;
    }
  }

  // The program's environment for `printer`.
  testing::Environment Environment(const std::string& printer) const {
    testing::Environment environment = cupsd.ClientEnvironment();
    environment.insert(
        environment.end(),
        {"TALVEN_PRINTER=" + printer, "TALVEN_FONTS=" + testing::kFontMap, "TALVEN_DRIVE_B=.",
         "PAPERSIZE=letter", "XDG_STATE_HOME=" + dir.path().string()});
    return environment;
  }

  // One run on `printer`: the seconds from the last answer to the program's end, or -1 when
  // it did not print.
  double Run(const std::string& printer, const testing::Environment& extra) const {
    testing::Environment environment = Environment(printer);
    environment.insert(environment.end(), extra.begin(), extra.end());
    testing::StartedProgram program(
        {.program = kProgram, .directory = dir.path(), .environment = environment});
    if (!program.started() || !program.WaitUntilInputTaken()) return -1;
    const auto answered = Clock::now();
    program.Type(kAnswer);
    program.CloseInput();
    const int status = testing::StartedProgram::ExitStatus(program.Wait());
    const std::chrono::duration<double> took = Clock::now() - answered;
    return status == 0 ? took.count() : -1;
  }

  // `lp -d queue file`, then `lpstat` until the job is no longer waiting or printing: the
  // seconds, or -1 when lp failed.
  double Lp(const std::string& queue, const std::string& file) const {
    const auto started = Clock::now();
    std::string output;
    if (cupsd.Run("lp -d " + queue + " '" + (dir.path() / file).string() + "'", &output) != 0) {
      return -1;
    }
    // lp answers "request id is QUEUE-ID (1 file(s))".
    const size_t at = output.find(queue + "-");
    if (at == std::string::npos) return -1;
    const std::string job = output.substr(at, output.find(' ', at) - at);
    // A job not printed within a minute is given up (and said), as the programs give it up.
    while (cupsd.Run("lpstat -W not-completed -o " + queue, &output) == 0 &&
           output.find(job + " ") != std::string::npos) {
      if (Clock::now() - started > std::chrono::minutes(1)) {
        cupsd.Run("lpstat -l -p " + queue + "; cancel " + job, &output);
        fprintf(stderr, "%s was not printed within a minute:\n%s", job.c_str(), output.c_str());
        return -1;
      }
    }
    const std::chrono::duration<double> took = Clock::now() - started;
    return took.count();
  }
};

Stacks* TheStacks() {
  static Stacks* stacks = new Stacks();
  return stacks;
}

void Report(benchmark::State& state, double seconds) {
  if (seconds < 0) {
    state.SkipWithError("the job was not printed");
    return;
  }
  state.SetIterationTime(seconds);
}

std::string PrinterOf(const Stacks& stacks, int target) {
  switch (target) {
    case 0:
      return "./out.pcl";
    case 1:
      return stacks.socket_printer.device_uri();
    case 2:
      return "cups:RawDJ";
    case 3:
      return "cups-pdf:PdfQ";
    case 4:
      return stacks.pdf_printer->uri();
    default:
      return stacks.pwg_uri;
  }
}

// The program on each printer: 0 file:, 1 socket:, 2 cups: (a raw queue), 3 cups-pdf:,
// 4 ipp: (PDF), 5 ipp: (PWG raster).
void BM_LastAnswerToPrinted(benchmark::State& state) {
  const Stacks& stacks = *TheStacks();
  if (!stacks.error.empty()) {
    state.SkipWithError(stacks.error.c_str());
    return;
  }
  const int target = static_cast<int>(state.range(0));
  const std::string printer = PrinterOf(stacks, target);
  static const char* const kLabels[] = {"file:",     "socket:",  "cups: (raw queue)",
                                        "cups-pdf:", "ipp: PDF", "ipp: PWG raster"};
  state.SetLabel(kLabels[target]);
  for (auto _ : state) {
    const double seconds = stacks.Run(printer, {});
    Report(state, seconds);
    if (seconds < 0) break;
  }
}
BENCHMARK(BM_LastAnswerToPrinted)
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// lp with the same bytes: 2 the PCL to the raw queue, 3 the PDF to the queue of the PDF
// printer, 5 the PDF to the queue of the PWG raster printer (CUPS draws the raster).
void BM_Lp(benchmark::State& state) {
  const Stacks& stacks = *TheStacks();
  if (!stacks.error.empty()) {
    state.SkipWithError(stacks.error.c_str());
    return;
  }
  const int target = static_cast<int>(state.range(0));
  const std::string queue = target == 2 ? "RawDJ" : target == 3 ? "PdfQ" : "PwgQ";
  const std::string file = target == 2 ? "veldra3.pcl" : "veldra3.pdf";
  state.SetLabel(queue + " " + file);
  for (auto _ : state) {
    const double seconds = stacks.Lp(queue, file);
    Report(state, seconds);
    if (seconds < 0) break;
  }
}
BENCHMARK(BM_Lp)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace talven

int main(int argc, char** argv) {
  talven::testing::EnterPrivateNetwork(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!talven::testing::InPrivateNetwork()) {
    fprintf(stderr, "talven_job_end_bench needs root and unshare for private namespaces\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete talven::TheStacks();
  talven::render::ReleaseFontCaches();
  return 0;
}
