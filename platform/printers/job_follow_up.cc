/*
 * Judges one snapshot of a sent job and its printer: printed, failed, held or still waiting, with
 * words for the user. The order of the tests carries the meaning. A state that ends the job
 * settles the verdict at once; only for a job still open are the printer's own reasons read, first
 * for paper, then for other faults, and only then for a hold or pause. Nothing is remembered from
 * one snapshot to the next, so noticing that a job makes no progress is left to the caller.
 */
#include "platform/printers/job_follow_up.h"

#include <algorithm>
#include <string_view>

namespace talven::printers {
namespace {

// IPP's job-state and printer-state values.
constexpr int kJobPending = 3;
constexpr int kJobHeld = 4;
constexpr int kJobCanceled = 7;
constexpr int kJobAborted = 8;
constexpr int kJobCompleted = 9;
// Job and printer states are separate numberings: 5 as a job-state means processing, so this value
// may only be compared with `printer_state`.
constexpr int kPrinterStopped = 5;

// The printer faults that stop a job until someone acts at the printer, in the user's words.
struct Fault {
  std::string_view keyword;
  std::string_view words;
};
// Keywords are compared whole and without their severity suffix, so a reason not listed here, such
// as "toner-low", does not fail the job.
constexpr Fault kFaults[] = {
    {"media-jam", "a paper jam"},
    {"cover-open", "an open cover"},
    {"door-open", "an open door"},
    {"interlock-open", "an open interlock"},
    {"input-tray-missing", "a missing paper tray"},
    {"output-tray-missing", "a missing output tray"},
    {"output-area-full", "a full output tray"},
    {"marker-supply-missing", "a missing ink cartridge"},
    {"marker-supply-empty", "an empty ink cartridge"},
    {"toner-empty", "no toner"},
};

// The job-state-reasons of a completed job whose pages did not all come out.
constexpr std::string_view kCompletedBadly[] = {
    "job-completed-with-errors", "document-format-error",       "document-unprintable-error",
    "document-access-error",     "unsupported-document-format",
};

bool Has(const std::vector<std::string>& values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The reasons joined for a message, without "none".
std::string Joined(const std::vector<std::string>& reasons) {
  std::string joined;
  for (const std::string& reason : reasons) {
    // "none" is how IPP says that there are no reasons. Skipping it leaves an empty text, for
    // which InBrackets adds no brackets.
    if (reason == "none") continue;
    if (!joined.empty()) joined += ", ";
    joined += reason;
  }
  return joined;
}

// " (words)" when there are words.
std::string InBrackets(const std::string& words) {
  return words.empty() ? std::string() : " (" + words + ")";
}

JobVerdict Failed(PrinterStatus status, std::string why, bool stays) {
  return {JobVerdict::Outcome::kFailed, status, std::move(why), stays};
}

}  // namespace

std::string ReasonKeyword(const std::string& reason, std::string* severity) {
  for (std::string_view suffix : {"-report", "-warning", "-error"}) {
    // The size test keeps a reason that consists of a suffix alone from becoming an empty keyword.
    // "media-jam-error" gives "media-jam" with severity "error"; "media-jam" comes back whole with
    // an empty severity.
    if (reason.size() > suffix.size() &&
        reason.compare(reason.size() - suffix.size(), suffix.size(), suffix) == 0) {
      *severity = std::string(suffix.substr(1));
      return reason.substr(0, reason.size() - suffix.size());
    }
  }
  severity->clear();
  return reason;
}

JobVerdict JudgeJob(const JobSnapshot& snapshot) {
  const std::string message = snapshot.job_message;
  switch (snapshot.job_state) {
    case kJobCompleted:
      // A completed state alone does not prove that the pages came out, so the reasons are
      // searched before the job counts as printed.
      for (std::string_view bad : kCompletedBadly) {
        if (Has(snapshot.job_reasons, bad)) {
          return Failed(PrinterStatus::kIoError,
                        "the printer ended the job without printing it all" +
                            InBrackets(message.empty() ? Joined(snapshot.job_reasons) : message),
                        false);
        }
      }
      return {JobVerdict::Outcome::kPrinted, PrinterStatus::kOk, "", false};
    case kJobCanceled: {
      // The first match wins, so a job with several of these reasons is put down to the device
      // before the operator, and to the operator before a user.
      std::string by = Has(snapshot.job_reasons, "job-canceled-at-device") ? " at the printer"
                       : Has(snapshot.job_reasons, "job-canceled-by-operator")
                           ? " by the printer's operator"
                       : Has(snapshot.job_reasons, "job-canceled-by-user") ? " by a user"
                                                                           : "";
      return Failed(PrinterStatus::kIoError, "the job was cancelled" + by + InBrackets(message),
                    false);
    }
    case kJobAborted:
      return Failed(PrinterStatus::kIoError,
                    "the printer aborted the job" +
                        InBrackets(message.empty() ? Joined(snapshot.job_reasons) : message),
                    false);
    // Every other state, including a number not known here, counts as a job that is still open.
    default:
      break;
  }
  // Waiting or printing: what the printer says of itself decides.
  for (const std::string& reason : snapshot.printer_reasons) {
    std::string severity;
    const std::string keyword = ReasonKeyword(reason, &severity);
    // Paper has a loop of its own ahead of the other faults because it has its own status: with
    // "cover-open" listed before "media-empty" the verdict is still kOutOfPaper. The last argument
    // is true for printer faults, as the job has not ended.
    if (keyword == "media-empty" || keyword == "media-needed") {
      return Failed(PrinterStatus::kOutOfPaper, "the printer is out of paper (" + reason + ")",
                    true);
    }
  }
  for (const std::string& reason : snapshot.printer_reasons) {
    std::string severity;
    const std::string keyword = ReasonKeyword(reason, &severity);
    // A report is news, not a fault; printers tell a fault as a warning or an error.
    if (severity == "report") continue;
    for (const Fault& fault : kFaults) {
      if (keyword == fault.keyword) {
        return Failed(PrinterStatus::kIoError,
                      "the printer reports " + std::string(fault.words) + " (" + reason + ")",
                      true);
      }
    }
  }
  // Tested after the faults, so a held job on a jammed printer is reported as the jam.
  if (snapshot.job_state == kJobHeld) {
    return {
        JobVerdict::Outcome::kHeld, PrinterStatus::kOk,
        "the job is held" + InBrackets(message.empty() ? Joined(snapshot.job_reasons) : message),
        false};
  }
  // Both signs are needed: a printer that is stopped without the reason "paused" falls through to
  // waiting.
  if (snapshot.printer_state == kPrinterStopped && Has(snapshot.printer_reasons, "paused")) {
    return {JobVerdict::Outcome::kHeld, PrinterStatus::kOk, "the printer is paused", false};
  }
  std::string waits = snapshot.job_state == kJobPending
                          ? "waiting for the printer to take the job"
                          : "waiting for the printer to print the job";
  for (const std::string& reason : snapshot.printer_reasons) {
    std::string severity;
    const std::string keyword = ReasonKeyword(reason, &severity);
    // Being off line changes only the words; the outcome stays kWaiting, since the printer may
    // come back.
    if (keyword == "offline" || keyword == "connecting-to-device") {
      waits += " (the printer is off line: " + reason + ")";
      break;
    }
  }
  return {JobVerdict::Outcome::kWaiting, PrinterStatus::kOk, waits, false};
}

}  // namespace talven::printers
