#pragma once

#include <string>
#include <vector>

#include "render/paper.h"
#include "render/render.h"

namespace talven::printers {

/// The paper the user prints on, as the drawing knows it, and where that came from.
struct PaperChoice {
  std::string name = "letter";  ///< "letter" or "a4"
  std::string source;           ///< "PAPERSIZE", the file's path, "LC_PAPER"; empty: none said
  std::string note;  ///< set when a setting named a size that is not drawn (letter is used)
};

/// The user's paper as paperconf reads it: `papersize` (PAPERSIZE) when set, else the first
/// word of the file `paperconf` (PAPERCONF) names, else of `system_file` (/etc/papersize),
/// lines beginning with '#' skipped; else the locale's paper, `locale_mm` (width and height in
/// millimetres, zero when the locale says none or is C or POSIX). Names are read in any case;
/// a size other than letter and A4 keeps letter, with a note that says so.
PaperChoice ChooseUserPaper(const char* papersize, const char* paperconf, const char* system_file,
                            std::pair<int, int> locale_mm);

/// ChooseUserPaper from the environment, /etc/papersize and the locale's LC_PAPER.
PaperChoice ReadUserPaper();

/// The drawing's paper of a choice (kLetter or kA4).
const render::Paper& PaperOf(const std::string& name);

/// The PWG media name of a paper ("na_letter_8.5x11in", "iso_a4_210x297mm").
std::string MediaName(const std::string& name);

/// The paper a printer's job is drawn on: the user's when the printer has it loaded
/// (`media_ready`), else the printer's default when it is letter or A4, else the user's.
std::string PrinterPaper(const PaperChoice& user, const std::string& media_default,
                         const std::vector<std::string>& media_ready);

/// A printer's margins in hundredths of a millimetre, as IPP gives them; -1 where unknown.
struct Margins {
  int top = -1;
  int bottom = -1;
  int left = -1;
  int right = -1;
};

/// `paper` with its unprintable strips widened to `margins` where these are wider; whether any
/// was widened in `*wider`.
render::Paper WithMargins(const render::Paper& paper, const Margins& margins, bool* wider);

/// What of each page falls outside the printable area, as talven-preview's summary says it:
/// "NAME: page 1: 6 characters above the printable area, not printed"; `area` ("", or "the
/// printer's margins") is said after the page's number when not empty.
std::vector<std::string> OutsideNotes(const render::RenderSummary& summary, const std::string& name,
                                      const std::string& area = "");

}  // namespace talven::printers
