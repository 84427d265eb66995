// The job-level commands that wrap other languages: the universal exit with the job-control
// lines after it, and HP-GL/2 blocks, neither of which reaches the page.
#include <algorithm>

#include "render/pcl_interpreter.h"

namespace talven::render {
namespace {

constexpr int kUniversalExit = -12345;

}  // namespace

void PclInterpreter::JobControl(const PclCommand& c) {
  if (WholeNumber(c.value) != kUniversalExit) return;
  job_control_lines_ += static_cast<int>(std::count(c.data.begin(), c.data.end(), '\n'));
  // The exit ends the job: like a reset, it ejects a page that holds marks.
  if (page_begun_) EjectPage();
  Reset();
}

void PclInterpreter::Hpgl2Block(const PclCommand&) { ++hpgl2_blocks_; }

}  // namespace talven::render
