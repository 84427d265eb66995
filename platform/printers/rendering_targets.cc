#include "platform/printers/rendering_targets.h"

#include <cstdio>
#include <cstdlib>

#include "platform/printers/cups_port.h"
#include "platform/printers/ipp_printer.h"
#include "platform/printers/job_port.h"
#include "platform/printers/pdf_target.h"
#include "platform/printers/view_target.h"

namespace talven::printers {
namespace {

constexpr std::string_view kPdfScheme = "pdf:";
constexpr std::string_view kCupsPdfScheme = "cups-pdf:";
constexpr std::string_view kViewScheme = "view:";

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void NoteOnStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::unique_ptr<JobDestination> MakeDestination(const std::string& target,
                                                const std::string& job_title,
                                                RenderSettings settings, std::string* why) {
  if (StartsWith(target, kPdfScheme)) {
    std::string path = target.substr(kPdfScheme.size());
    if (path.empty()) {
      *why = "the PDF file's name is missing (pdf:FILE)";
      return nullptr;
    }
    return MakePdfDestination(std::move(path), std::move(settings));
  }
  if (StartsWith(target, kViewScheme)) {
    return MakeViewDestination(target.substr(kViewScheme.size()), std::move(settings), why);
  }
  if (!HaveCups()) {
    *why = "these programs were built without CUPS";
    return nullptr;
  }
  if (StartsWith(target, kCupsPdfScheme)) {
    std::string queue = target.substr(kCupsPdfScheme.size());
    if (!CheckCupsQueueName(queue, why)) return nullptr;
    return MakeCupsPdfDestination(std::move(queue), job_title, std::move(settings));
  }
  IppAddress address;
  if (!ParseIppAddress(target, &address, why)) return nullptr;
  return MakeIppDestination(target, std::move(address), job_title, std::move(settings));
}

}  // namespace

bool IsRenderingTarget(const std::string& target) {
  return StartsWith(target, kPdfScheme) || StartsWith(target, kViewScheme) ||
         StartsWith(target, kCupsPdfScheme) || StartsWith(target, "ipp://") ||
         StartsWith(target, "ipps://");
}

std::unique_ptr<PrinterPort> MakeRenderingPort(const std::string& target,
                                               const std::string& job_title, std::string* error) {
  RenderSettings settings;
  std::string why;
  if (!LoadRenderSettings(std::getenv("TALVEN_FONTS"), std::getenv("XDG_CONFIG_HOME"),
                          std::getenv("HOME"), &settings, &why)) {
    *error = "TALVEN_PRINTER=" + target + ": " + why;
    return nullptr;
  }
  std::unique_ptr<JobDestination> destination =
      MakeDestination(target, job_title, std::move(settings), &why);
  if (!destination) {
    *error = "TALVEN_PRINTER=" + target + ": " + why;
    return nullptr;
  }
  return std::make_unique<JobPort>(std::move(destination), NoteOnStandardError);
}

std::string RenderingTargetHelp() {
  std::string help =
      "                    pdf:FILE             the pages drawn as talven-preview draws\n"
      "                                         them, one PDF document per run\n"
      "                    view:                the pages drawn in this terminal at the\n"
      "                                         end of the run, nothing printed\n";
  if (HaveCups()) {
    help +=
        "                    ipp://HOST[:PORT]/PATH  a driverless (IPP) printer, ipps://\n"
        "                                         over TLS: PCL when it takes it, else\n"
        "                                         the drawn pages as PDF or PWG raster\n"
        "                    cups-pdf:QUEUE       the drawn pages as PDF to a CUPS queue\n"
        "                                         (cups-pdf: the default queue)\n";
  }
  help +=
      "  TALVEN_FONTS    the font map for drawing soft fonts (default:\n"
      "                  $XDG_CONFIG_HOME/talven/fonts.map, ~/.config/talven/fonts.map)\n";
  return help;
}

}  // namespace talven::printers
