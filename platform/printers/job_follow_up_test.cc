// What the answers about a followed job mean.
#include "platform/printers/job_follow_up.h"

#include <gtest/gtest.h>

namespace talven::printers {
namespace {

using Outcome = JobVerdict::Outcome;

// The snapshots are written out by hand in JobSnapshot's field order, job first and printer
// second: {5, {}, "", 4, {"cover-open"}, ""} is a job in state 5 without reasons on a printer in
// state 4. The two media-jam rows differ only in the suffix: -error fails the job, -report leaves
// it waiting.
TEST(JudgeJob, EachStateAndReason) {
  const struct {
    JobSnapshot snapshot;
    Outcome outcome;
    PrinterStatus status;
    // Matched as a substring, so a row pins the printer's keyword or a key phrase and leaves the
    // rest of the sentence free; the empty text of the printed row matches whatever `why` holds.
    const char* why;  // a part of it
    // True just in the failed rows whose job is still in state 3 or 5; a job that ended in 7, 8 or
    // 9 stays nowhere.
    bool stays;
  } cases[] = {
      {{9, {"job-completed-successfully"}, "", 3, {"none"}, ""},
       Outcome::kPrinted,
       PrinterStatus::kOk,
       "",
       false},
      // CUPS's filter dropped the document: completed, but not printed.
      {{9, {"job-completed-with-errors"}, "Unable to add document to print job.", 3, {}, ""},
       Outcome::kFailed,
       PrinterStatus::kIoError,
       "(Unable to add document to print job.)",
       false},
      {{7, {"job-canceled-at-device"}, "", 3, {}, ""},
       Outcome::kFailed,
       PrinterStatus::kIoError,
       "the job was cancelled at the printer",
       false},
      {{8, {"aborted-by-system"}, "", 3, {}, ""},
       Outcome::kFailed,
       PrinterStatus::kIoError,
       "aborted the job (aborted-by-system)",
       false},
      // Out of paper in every form is 27; the job stays.
      {{5, {}, "", 4, {"media-empty-error"}, ""},
       Outcome::kFailed,
       PrinterStatus::kOutOfPaper,
       "out of paper (media-empty-error)",
       true},
      {{5, {}, "", 4, {"media-needed-warning"}, ""},
       Outcome::kFailed,
       PrinterStatus::kOutOfPaper,
       "(media-needed-warning)",
       true},
      {{3, {}, "", 5, {"media-empty"}, ""},
       Outcome::kFailed,
       PrinterStatus::kOutOfPaper,
       "(media-empty)",
       true},
      {{5, {}, "", 4, {"media-jam-error"}, ""},
       Outcome::kFailed,
       PrinterStatus::kIoError,
       "a paper jam (media-jam-error)",
       true},
      {{5, {}, "", 4, {"cover-open"}, ""},
       Outcome::kFailed,
       PrinterStatus::kIoError,
       "an open cover (cover-open)",
       true},
      // A report is no fault.
      {{5, {}, "", 4, {"media-jam-report"}, ""},
       Outcome::kWaiting,
       PrinterStatus::kOk,
       "waiting for the printer to print the job",
       false},
      {{3, {}, "", 5, {"paused"}, "Paused"},
       Outcome::kHeld,
       PrinterStatus::kOk,
       "the printer is paused",
       false},
      {{4, {"job-hold-until-specified"}, "", 3, {}, ""},
       Outcome::kHeld,
       PrinterStatus::kOk,
       "held (job-hold-until-specified)",
       false},
      {{3, {}, "", 4, {"offline-report"}, ""},
       Outcome::kWaiting,
       PrinterStatus::kOk,
       "off line: offline-report",
       false},
  };
  // EXPECT rather than ASSERT lets the later rows run after a mismatch; `c.why` is printed to tell
  // which row it was.
  for (const auto& c : cases) {
    const JobVerdict verdict = JudgeJob(c.snapshot);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.why;
    EXPECT_EQ(verdict.status, c.status) << c.why;
    // A failure here would otherwise show only string positions, so the actual text is printed
    // instead of the expected part.
    EXPECT_NE(verdict.why.find(c.why), std::string::npos) << verdict.why;
    EXPECT_EQ(verdict.stays, c.stays) << c.why;
  }
}

}  // namespace
}  // namespace talven::printers
