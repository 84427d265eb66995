#pragma once

#include <string>
#include <vector>

namespace talven::printers {

/// One place the programs can print on, as the listing of printers shows it.
struct ListedPrinter {
  std::string setting;      ///< the TALVEN_PRINTER value that prints on it
  std::string takes_pcl;    ///< "yes", "no" or "?" (a printer that did not say)
  std::string description;  ///< what it is, in a few words
};

/// The CUPS queues of the scheduler the system uses (CUPS_SERVER, client.conf) and the IPP
/// printers that DNS-SD finds on the network within `browse_ms` (also those that take only
/// PCL, which libcups's own search leaves out), each asked for the formats it takes (within
/// `timeout_ms`; one that does not answer is taken at its announcement's word). A queue without a
/// driver (raw) or with a driver for a PCL printer gets cups:QUEUE, any other cups-pdf:QUEUE; a
/// network printer its DNS-SD name as ipp:// or ipps://. False with `*error` when libcups cannot be
/// loaded; a scheduler that cannot be reached adds a note to `*notes` and lists the network only.
bool ListPrinters(int browse_ms, int timeout_ms, std::vector<ListedPrinter>* printers,
                  std::vector<std::string>* notes, std::string* error);

/// The listing as talven-printers writes it: a heading, then one aligned line a printer.
std::string FormatPrinterList(const std::vector<ListedPrinter>& printers);

}  // namespace talven::printers
