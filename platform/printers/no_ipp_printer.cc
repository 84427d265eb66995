// The programs built without libcups: the ipp:, ipps: and cups-pdf: printers are refused when
// the program starts, so their destinations are never made; a cups: job is refused at the end.
#include "platform/printers/cups_port.h"
#include "platform/printers/ipp_printer.h"

namespace talven::printers {
namespace {

class NoCupsDestination : public JobDestination {
 public:
  explicit NoCupsDestination(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  PrinterStatus Open(std::string*) override { return PrinterStatus::kOk; }
  bool Deliver(std::string_view, const NoteLine&, std::string* reason) override {
    *reason = "the print job was not accepted: these programs were built without CUPS";
    return false;
  }

 private:
  std::string name_;
};

}  // namespace

bool HaveCups() { return false; }

std::unique_ptr<JobDestination> MakeIppDestination(std::string, IppAddress, std::string,
                                                   RenderSettings, int, int) {
  return nullptr;
}

std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string, std::string, RenderSettings,
                                                       int) {
  return nullptr;
}

bool CheckIppPrinterAtStart(const std::string&, const IppAddress&, std::string*, int) {
  return true;
}

bool CheckCupsQueueAtStart(const std::string&, bool, std::string*, int) { return true; }

std::unique_ptr<JobDestination> MakeCupsRawDestination(std::string queue, std::string, std::string,
                                                       int) {
  return std::make_unique<NoCupsDestination>(queue.empty() ? "cups: (the default queue)"
                                                           : "cups:" + queue);
}

}  // namespace talven::printers
