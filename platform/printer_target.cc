#include "platform/printer_target.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/cups_port.h"
#include "platform/device_port.h"
#include "platform/file_port.h"
#include "platform/rendering_targets.h"
#include "platform/socket_port.h"

namespace talven {
namespace {

constexpr std::string_view kCupsScheme = "cups:";

bool IsDevice(const std::string& path) {
  // Under /dev/ even a missing name is a device: a printer that is switched off, not a file
  // to create.
  if (path.rfind("/dev/", 0) == 0) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             std::string* error) {
  std::string value = (target && *target) ? target : kDefaultPrinterFile;
  if (IsRenderingTarget(value)) return MakeRenderingPort(value, job_title, error);
  if (value.rfind("socket:", 0) == 0) {
    SocketTarget socket_target;
    std::string why;
    if (!ParseSocketTarget(value, &socket_target, &why)) {
      *error = "TALVEN_PRINTER=" + value + ": " + why;
      return nullptr;
    }
    return std::make_unique<SocketPort>(socket_target);
  }
  if (value.rfind(kCupsScheme, 0) == 0) {
    if (!HaveCups()) {
      *error = "TALVEN_PRINTER=" + value + ": these programs were built without CUPS";
      return nullptr;
    }
    return std::make_unique<CupsPort>(value.substr(kCupsScheme.size()), job_title, MakeCupsQueue());
  }
  if (IsDevice(value)) return std::make_unique<DevicePort>(value);
  return std::make_unique<FilePort>(value);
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
        "                                         program ends (cups: the default queue)\n";
  }
  return help + RenderingTargetHelp();
}

}  // namespace talven
