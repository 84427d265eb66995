#include "platform/printers/printer_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/printers/cups_port.h"
#include "platform/printers/device_port.h"
#include "platform/printers/file_port.h"
#include "platform/printers/rendering_targets.h"
#include "platform/printers/socket_port.h"

namespace talven::printers {
namespace {

constexpr std::string_view kCupsScheme = "cups:";

// The device names of the printer drivers, whose files come and go with the printer.
bool IsPrinterDeviceName(std::string_view path) {
  for (std::string_view prefix : {"/dev/lp", "/dev/usb/lp"}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    std::string_view number = path.substr(prefix.size());
    return !number.empty() && number.size() <= 3 &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

// A device by what the path is, not by its folder: a file on /dev/shm is a file. A missing
// printer device is a printer that is switched off (24), not a file to create in its place.
bool IsDevice(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT && IsPrinterDeviceName(path);
  // A FIFO is written as a device: opened without waiting for a reader, and bounded.
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

// Each form of TALVEN_PRINTER: its prefix and how its port is made from the whole value.
struct TargetForm {
  std::string_view prefix;
  std::unique_ptr<PrinterPort> (*make)(const std::string& value, const std::string& job_title,
                                       std::string* why);
};

std::unique_ptr<PrinterPort> MakeSocket(const std::string& value, const std::string&,
                                        std::string* why) {
  SocketTarget socket_target;
  if (!ParseSocketTarget(value, &socket_target, why)) return nullptr;
  return std::make_unique<SocketPort>(socket_target);
}

std::unique_ptr<PrinterPort> MakeCups(const std::string& value, const std::string& job_title,
                                      std::string* why) {
  if (!HaveCups()) {
    *why = "these programs were built without CUPS";
    return nullptr;
  }
  std::string queue = value.substr(kCupsScheme.size());
  if (!CheckCupsQueueName(queue, why)) return nullptr;
  return std::make_unique<CupsPort>(queue, job_title, MakeCupsQueue());
}

constexpr TargetForm kTargetForms[] = {
    {"socket:", MakeSocket},
    {kCupsScheme, MakeCups},
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             terminal::WaitNotice* wait_notice,
                                             std::string* error) {
  std::string value = (target && *target) ? target : kDefaultPrinterFile;
  if (IsRenderingTarget(value)) return MakeRenderingPort(value, job_title, error);
  for (const TargetForm& form : kTargetForms) {
    if (value.rfind(form.prefix, 0) != 0) continue;
    std::string why;
    std::unique_ptr<PrinterPort> port = form.make(value, job_title, &why);
    if (!port) *error = "TALVEN_PRINTER=" + value + ": " + why;
    return port;
  }
  if (IsDevice(value)) return std::make_unique<DevicePort>(value);
  return std::make_unique<FilePort>(value, wait_notice);
}

std::string PrinterTargetHelp() {
  std::string help =
      std::string("  TALVEN_PRINTER  where the printer output goes (default: the file ") +
      kDefaultPrinterFile +
      " in the\n"
      "                  current directory):\n"
      "                    a file path          the bytes are appended\n"
      "                    /dev/usb/lp0         a USB printer (or /dev/lp0, the\n"
      "                                         first parallel port)\n"
      "                    socket://HOST[:PORT] a network printer's raw port\n"
      "                                         (9100 when no port is given)\n";
  if (HaveCups()) {
    help +=
        "                    cups:QUEUE           a CUPS print queue, the job sent when the\n"
        "                                         program ends (cups: the default queue,\n"
        "                                         cups:QUEUE/INSTANCE an lpoptions instance)\n";
  }
  return help + RenderingTargetHelp();
}

}  // namespace talven::printers
