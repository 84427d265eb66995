#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/paper.h"

namespace talven::preview {

/// The command line of talven-preview.
struct PreviewOptions {
  std::string input;
  std::string output;  ///< the input's name with ".pdf" when not given
  render::Paper paper = render::kLetter;
  int dpi = 300;
  std::string fonts;  ///< font map file; empty: the one files::FindFontMap finds, if any
  bool grid = false;
  bool show = false;    ///< draw the pages in the terminal at the window's size, write no file
  int max_pages = 100;  ///< drawing stops with a message beyond this many pages
  int jobs = 0;         ///< threads that draw and encode PNG pages; 0: one per processor
  bool help = false;
  bool version = false;
};

/// The text --help shows before its closing lines.
extern const char kUsage[];

/// Reads the arguments (without the program name). On a usage error returns nothing and sets
/// `error` to a one-line message.
std::optional<PreviewOptions> ParsePreviewOptions(const std::vector<std::string>& args,
                                                  std::string& error);

/// Whether `name` ends in `suffix` (given in lower case), ignoring case.
bool HasSuffix(const std::string& name, const std::string& suffix);

/// The default output name: the input's name with its suffix replaced by ".pdf".
std::string DefaultOutputName(const std::string& input);

}  // namespace talven::preview
