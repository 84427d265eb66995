#include "platform/printers/printer_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/printers/cups_port.h"
#include "platform/printers/device_port.h"
#include "platform/printers/file_port.h"
#include "platform/printers/ipp_printer.h"
#include "platform/printers/pdf_target.h"
#include "platform/printers/rendering_targets.h"
#include "platform/printers/shown_setting.h"
#include "platform/printers/socket_port.h"
#include "platform/printers/view_target.h"

namespace talven::printers {
namespace {

// What a form is given to check and to make its port.
struct TargetRequest {
  const std::string& value;   // the whole setting, its scheme in lower case
  std::string_view argument;  // what follows the scheme's colon; for a path, the path
  const std::string& job_title;
  terminal::WaitNotice* wait_notice;
};

// One form of TALVEN_PRINTER: one row of the table below, from which the port, --help, the
// manual pages and the check at start all come.
struct TargetForm {
  // The URI scheme in lower case, without its colon; empty for a form of path.
  std::string_view scheme = {};
  // For a form of path: whether the path is of this form.
  bool (*is_path_of_form)(const std::string& path) = nullptr;
  // Available only in a build with CUPS.
  bool needs_cups = false;
  // Checks the value at start, before the dialogue; false with `*why`. Null: every value of
  // the form will do.
  bool (*check)(const TargetRequest& request, std::string* why) = nullptr;
  // Makes the port of a checked value; null with `*why` when a setting it reads is not usable.
  std::unique_ptr<PrinterPort> (*make)(const TargetRequest& request, std::string* why) = nullptr;
  // The form as --help and the message for an unknown scheme write it.
  std::string_view usage = {};
  // What --help says of it, its lines separated by \n; empty when another form's lines say it.
  std::string_view help = {};
  // Its entry in the manual pages (man macros); empty when another form's entry says it.
  std::string_view manual = {};
};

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

bool IsFile(const std::string& path) { return !IsDevice(path); }

std::unique_ptr<PrinterPort> MakeFile(const TargetRequest& request, std::string*) {
  return std::make_unique<FilePort>(request.value, request.wait_notice);
}

std::unique_ptr<PrinterPort> MakeDevice(const TargetRequest& request, std::string*) {
  return std::make_unique<DevicePort>(request.value);
}

bool CheckSocket(const TargetRequest& request, std::string* why) {
  SocketTarget socket_target;
  return ParseSocketTarget(request.value, &socket_target, why);
}

std::unique_ptr<PrinterPort> MakeSocket(const TargetRequest& request, std::string* why) {
  SocketTarget socket_target;
  if (!ParseSocketTarget(request.value, &socket_target, why)) return nullptr;
  return std::make_unique<SocketPort>(socket_target, SocketTiming{}, request.wait_notice);
}

bool CheckQueue(const TargetRequest& request, std::string* why) {
  return CheckCupsQueueName(request.argument, why) &&
         CheckCupsQueueAtStart(std::string(request.argument),
                               request.value.compare(0, 9, "cups-pdf:") == 0, why);
}

std::unique_ptr<PrinterPort> MakeCups(const TargetRequest& request, std::string*) {
  return std::make_unique<CupsPort>(std::string(request.argument), request.job_title,
                                    MakeCupsQueue(), request.wait_notice);
}

bool CheckPdf(const TargetRequest& request, std::string* why) {
  if (!request.argument.empty()) return true;
  *why = "the PDF file's name is missing (pdf:FILE)";
  return false;
}

std::unique_ptr<PrinterPort> MakePdf(const TargetRequest& request, std::string* why) {
  RenderSettings settings;
  if (!ReadRenderSettings(&settings, why)) return nullptr;
  return MakeRenderingPort(MakePdfDestination(std::string(request.argument), std::move(settings)),
                           request.job_title);
}

bool CheckView(const TargetRequest& request, std::string* why) {
  if (!request.argument.empty()) {
    *why = "view: takes nothing after the colon";
    return false;
  }
  if (isatty(STDOUT_FILENO) == 0) {
    *why = "the standard output is not a terminal, where view: shows the pages";
    return false;
  }
  return true;
}

std::unique_ptr<PrinterPort> MakeView(const TargetRequest& request, std::string* why) {
  RenderSettings settings;
  if (!ReadRenderSettings(&settings, why)) return nullptr;
  std::unique_ptr<JobDestination> destination =
      MakeViewDestination(std::string(request.argument), std::move(settings), why);
  return destination ? MakeRenderingPort(std::move(destination), request.job_title) : nullptr;
}

bool CheckIpp(const TargetRequest& request, std::string* why) {
  IppAddress address;
  return ParseIppAddress(request.value, &address, why) &&
         CheckIppPrinterAtStart(request.value, address, why);
}

std::unique_ptr<PrinterPort> MakeIpp(const TargetRequest& request, std::string* why) {
  IppAddress address;
  RenderSettings settings;
  if (!ParseIppAddress(request.value, &address, why) || !ReadRenderSettings(&settings, why)) {
    return nullptr;
  }
  return MakeRenderingPort(MakeIppDestination(ShownSetting(request.value), std::move(address),
                                              request.job_title, std::move(settings)),
                           request.job_title, request.wait_notice);
}

std::unique_ptr<PrinterPort> MakeCupsPdf(const TargetRequest& request, std::string* why) {
  RenderSettings settings;
  if (!ReadRenderSettings(&settings, why)) return nullptr;
  return MakeRenderingPort(
      MakeCupsPdfDestination(std::string(request.argument), request.job_title, std::move(settings)),
      request.job_title, request.wait_notice);
}

// The forms in the order --help and the manual pages list them.
constexpr TargetForm kTargetForms[] = {
    {.is_path_of_form = IsFile,
     .make = MakeFile,
     .usage = "a file path",
     .help = "the bytes are appended",
     .manual = R"man(.TP
.I path
A file: each run appends its bytes to it, so that the output of several
programs follows one another as it would on paper.
)man"},
    {.is_path_of_form = IsDevice,
     .make = MakeDevice,
     .usage = "/dev/usb/lp0",
     .help = "a USB printer (or /dev/lp0, the\n"
             "first parallel port)",
     .manual = R"man(.TP
.BR /dev/usb/lp0 " (" /dev/usb/lp1 ", ...)"
A printer on a USB port.
Any character device or FIFO is written as a printer device, and so is a
missing
.BI /dev/lp N
or
.BI /dev/usb/lp N
(a printer that is switched off); any other path, also under
.IR /dev/ ,
is a file.
The device belongs to the group
.BR lp .
.TP
.B /dev/lp0
A printer on the first parallel port (the kernel module
.B lp
must be loaded).
)man"},
    {.scheme = "socket",
     .check = CheckSocket,
     .make = MakeSocket,
     .usage = "socket://HOST[:PORT]",
     .help = "a network printer's raw port\n"
             "(9100 when no port is given)",
     .manual = R"man(.TP
.BI socket:// HOST\fR[\fB:\fIPORT\fR]
A network printer's raw port, 9100 unless
.I PORT
is given.
An IPv6 address goes in brackets:
.BR socket://[fe80::1%eth0] .
)man"},
    {.scheme = "cups",
     .needs_cups = true,
     .check = CheckQueue,
     .make = MakeCups,
     .usage = "cups:QUEUE",
     .help = "a CUPS print queue, the job sent when\n"
             "the program ends (cups: the default\n"
             "queue, cups:QUEUE/INSTANCE an lpoptions\n"
             "instance)",
     .manual = R"man(.TP
.BI cups: QUEUE\fR,\fP " " cups:
A CUPS print queue, or the default queue.
The bytes are handed to CUPS as one raw job when the program ends, so the
queue must lead to a printer that understands the DeskJet's PCL.
It needs the library libcups2 and a CUPS scheduler, local or named by
.BR CUPS_SERVER .
A job that CUPS refuses is reported on standard error, with exit status 1.
A queue that does not exist, one for a driverless printer (which would
drop the raw bytes), or one whose jobs need a user name and password, is
refused when the program starts.
The job is followed until it is printed, as for
.BR ipp:// .
)man"},
    {.scheme = "pdf",
     .check = CheckPdf,
     .make = MakePdf,
     .usage = "pdf:FILE",
     .help = "the pages drawn as talven-preview draws\n"
             "them, one PDF document per run",
     .manual = R"man(.TP
.BI pdf: FILE
The run's printer output drawn as a PDF document, the pages that
.BR talven\-preview (1)
would draw, on the paper that
.B PAPERSIZE
names (else the file
.B PAPERCONF
names or
.IR /etc/papersize ,
else the locale's
.BR LC_PAPER ;
letter or A4); the file is replaced only when it is complete.
What falls outside the DeskJet's printable area is said on standard error.
Soft fonts are drawn as the font map says (see
.BR TALVEN_FONTS ).
)man"},
    {.scheme = "view",
     .check = CheckView,
     .make = MakeView,
     .usage = "view:",
     .help = "the pages drawn in this terminal at the\n"
             "end of the run, nothing printed",
     .manual = R"man(.TP
.B view:
Nothing is printed and no file is written: at the end of the run the pages
that
.BR talven\-preview (1)
would draw are shown in the terminal, as
.B talven\-preview \-\-show
shows them (sixel or kitty graphics where the terminal draws pictures, else
Unicode symbols), one at a time; a key shows the next page,
.B q
ends, and the program's last screen is back as it was.
The standard output must be a terminal; without one the program says so
before the dialogue and ends with status 2.
Soft fonts are drawn as the font map says (see
.BR TALVEN_FONTS ).
)man"},
    {.scheme = "ipp",
     .needs_cups = true,
     .check = CheckIpp,
     .make = MakeIpp,
     .usage = "ipp://HOST[:PORT]/PATH",
     .help = "a driverless (IPP) printer, ipps://\n"
             "over TLS: PCL when it takes it, else\n"
             "the drawn pages as PDF or PWG raster",
     .manual = R"man(.TP
.BI ipp:// HOST\fR[\fB:\fIPORT\fR]\fB/\fIPATH\fR,\fP " " ipps:// ...
A network printer spoken to over IPP (a driverless printer).
.I HOST
may be the printer's DNS-SD service, as
.B "lpinfo \-v"
writes it
.RB ( ipps://PDF%20Printer._ipps._tcp.local/ ,
or
.BR dnssd://PDF%20Printer._ipp._tcp.local/ ),
looked up at the first printer statement.
Before the dialogue the printer is asked whether it would take a job: a
path on which it has no print service, a printer that asks for a user name
and password (these programs send none), or one that takes none of the
formats below, is refused with exit status 2.
When it takes the DeskJet's PCL, the bytes go unchanged; otherwise the pages
are drawn and sent as PDF or PWG raster, whichever it takes, on the paper
it has loaded or its default, and what falls outside its margins is said on
standard error.
The options of CUPS's ipp backend after
.B ?
(as in
.BR "lpinfo \-v" )
are taken and ignored.
Over
.B ipps://
the printer's certificate is trusted on first use and kept in
.IR $XDG_STATE_HOME/talven/printers/ ;
a printer that shows another one later is refused.
One job per run, named after the program; its job id is written on
standard error, and the program waits until the printer has printed it:
out of paper is error 27, a jam, an open cover, a cancelled or aborted job
error 57, each told on standard error with the printer's reason, and the
job stays at the printer (Ctrl-C stops the wait, not the job).
)man"},
    // Said with ipp://.
    {.scheme = "ipps",
     .needs_cups = true,
     .check = CheckIpp,
     .make = MakeIpp,
     .usage = "ipps://HOST[:PORT]/PATH"},
    // A printer's DNS-SD service as CUPS's device URIs name it; said with ipp://.
    {.scheme = "dnssd",
     .needs_cups = true,
     .check = CheckIpp,
     .make = MakeIpp,
     .usage = "dnssd://SERVICE._ipp._tcp.local/"},
    {.scheme = "cups-pdf",
     .needs_cups = true,
     .check = CheckQueue,
     .make = MakeCupsPdf,
     .usage = "cups-pdf:QUEUE",
     .help = "the drawn pages as PDF to a CUPS queue\n"
             "(cups-pdf: the default queue)",
     .manual = R"man(.TP
.BI cups\-pdf: QUEUE
A CUPS queue that is given the drawn pages as PDF, for a queue that converts
PDF for its printer (a queue made with
.BR "lpadmin \-m everywhere" ,
for one); a raw queue is refused when the program starts.
The job is followed until it is printed, as for
.BR ipp:// .
Soft fonts are drawn as the font map says (see
.BR TALVEN_FONTS ).
)man"},
};

// Each row is whole: a scheme in lower case or a test of the path, a port, a usage, and lines
// of --help exactly when it has an entry in the manual.
constexpr bool EachFormIsWhole() {
  for (const TargetForm& form : kTargetForms) {
    for (char c : form.scheme) {
      if (c >= 'A' && c <= 'Z') return false;
    }
    if (form.scheme.empty() == !form.is_path_of_form || !form.make || form.usage.empty() ||
        form.help.empty() != form.manual.empty()) {
      return false;
    }
  }
  return true;
}
static_assert(EachFormIsWhole(), "a row of kTargetForms lacks a part");

bool Available(const TargetForm& form) { return !form.needs_cups || HaveCups(); }

// The length of the URI scheme (RFC 3986: a letter, then letters, digits, "+", "-" and ".")
// that `value` begins with when a colon follows it; 0 when the value is a path.
size_t SchemeLength(std::string_view value) {
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (value.empty() || !is_alpha(value[0])) return 0;
  size_t length = 1;
  while (length < value.size() &&
         (is_alpha(value[length]) || (value[length] >= '0' && value[length] <= '9') ||
          value[length] == '+' || value[length] == '-' || value[length] == '.')) {
    ++length;
  }
  return length < value.size() && value[length] == ':' ? length : 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Why a value whose scheme no form has is refused: the forms there are, and for a file name how
// to write it as one.
std::string UnknownScheme(const std::string& value, size_t scheme_length) {
  std::string why = value.substr(0, scheme_length + 1) + " is not a kind of printer; the forms are";
  std::string_view separator = " ";
  for (const TargetForm& form : kTargetForms) {
    if (!Available(form)) continue;
    why += separator;
    why += form.usage;
    separator = ", ";
  }
  if (value.find('/') == std::string::npos) {
    why += " (./" + ShownSetting(value) + " for a file of that name)";
  }
  return why;
}

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             terminal::WaitNotice* wait_notice,
                                             std::string* error) {
  const std::string given = (target && *target) ? target : kDefaultPrinterFile;
  const size_t scheme_length = SchemeLength(given);
  const std::string scheme = Lower(std::string_view(given).substr(0, scheme_length));
  const std::string value = scheme + given.substr(scheme_length);
  const TargetForm* chosen = nullptr;
  for (const TargetForm& form : kTargetForms) {
    if (scheme_length > 0 ? form.scheme == scheme
                          : form.scheme.empty() && form.is_path_of_form(value)) {
      chosen = &form;
      break;
    }
  }
  std::string why;
  std::unique_ptr<PrinterPort> port;
  const TargetRequest request{value,
                              std::string_view(value).substr(scheme_length + (scheme_length > 0)),
                              job_title, wait_notice};
  if (!chosen) {
    why = UnknownScheme(given, scheme_length);
  } else if (!Available(*chosen)) {
    why = "these programs were built without CUPS";
  } else if (!chosen->check || chosen->check(request, &why)) {
    port = chosen->make(request, &why);
  }
  if (!port) *error = "TALVEN_PRINTER=" + ShownSetting(given) + ": " + why;
  return port;
}

std::string PrinterTargetHelp() {
  constexpr size_t kIndent = 20;  // the forms' column
  constexpr size_t kColumn = 41;  // their description's
  std::string help =
      std::string("  TALVEN_PRINTER  where the printer output goes (default: the file ") +
      kDefaultPrinterFile +
      "\n"
      "                  in the current directory):\n";
  for (const TargetForm& form : kTargetForms) {
    if (!Available(form) || form.help.empty()) continue;
    std::string line = std::string(kIndent, ' ') + std::string(form.usage);
    // A form that reaches the description's column is set off from it by two blanks.
    line.resize(line.size() < kColumn ? kColumn : line.size() + 2, ' ');
    std::string_view text = form.help;
    for (;;) {
      const size_t end = text.find('\n');
      help += line + std::string(text.substr(0, end)) + "\n";
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
      line.assign(kColumn, ' ');
    }
  }
  // Read by the forms that draw the pages; pdf: is in every build.
  help +=
      "  TALVEN_FONTS    the font map for drawing soft fonts; unset, the first that\n"
      "                  exists of $XDG_CONFIG_HOME/talven/fonts.map (by default\n"
      "                  ~/.config/talven/fonts.map) and talven/fonts.map in each\n"
      "                  folder of $XDG_CONFIG_DIRS (by default /etc/xdg)\n";
  return help;
}

std::string PrinterTargetManual(bool every_target) {
  std::string manual;
  for (const TargetForm& form : kTargetForms) {
    if (every_target || Available(form)) manual += form.manual;
  }
  return manual;
}

}  // namespace talven::printers
