#pragma once

#include <string>

namespace talven::printers {

/// The folder where the certificates of ipps:// printers are kept: `$XDG_STATE_HOME/talven`
/// (an absolute XDG_STATE_HOME only), else `$HOME/.local/state/talven`, each with
/// `/printers`; empty when neither is set.
std::string TrustFolder(const char* xdg_state_home, const char* home);

/// What the certificate a printer showed is against the one kept for it.
enum class Trust {
  kKnown,     ///< the one kept
  kFirstUse,  ///< none was kept: it is kept now
  kChanged,   ///< another one is kept: the printer is refused
  kUnsaved,   ///< none was kept and it could not be kept (the cause in `*error`)
};

/// Trust on first use, as CUPS does: the certificate `der` (DER) that the printer `host`:`port`
/// showed is compared with the one kept in `folder` (as PEM, a file for each host and port,
/// whose path goes to `*file`), and kept there when there is none; the folder is made when
/// missing, and a file is written whole or not at all.
Trust CheckPrinterCertificate(const std::string& folder, const std::string& host, int port,
                              const std::string& der, std::string* file, std::string* error);

/// The PEM text of a DER certificate.
std::string CertificatePem(const std::string& der);

}  // namespace talven::printers
