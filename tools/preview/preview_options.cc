#include "tools/preview/preview_options.h"

#include <cctype>
#include <charconv>
#include <filesystem>

namespace talven::preview {
namespace {

constexpr int kMinDpi = 25;
constexpr int kMaxDpi = 600;
constexpr int kMostPages = 100000;
constexpr int kMostJobs = 256;

/// A whole number from `low` to `high`, the whole text.
bool ReadWhole(const std::string& text, int low, int high, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

bool HasSuffix(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) !=
        suffix[i]) {
      return false;
    }
  }
  return true;
}

const char kUsage[] =
    "Usage: talven-preview INPUT [-o OUTPUT] [--paper letter|a4] [--dpi N]\n"
    "                      [--fonts FILE] [--grid] [--max-pages N] [-j N]\n"
    "       talven-preview INPUT --show [--paper letter|a4] [--fonts FILE] [--grid]\n"
    "                      [--max-pages N]\n"
    "Draws the pages that a DeskJet-class printer would print from the captured\n"
    "byte stream INPUT. OUTPUT ending in .png: one picture per page; ending in\n"
    ".pdf: one document (default: INPUT with the suffix .pdf).\n"
    "\n"
    "  -o, --output FILE  where the pages go\n"
    "      --paper NAME   paper size, letter or a4 (default letter)\n"
    "      --dpi N        resolution of PNG pictures, 25 to 600 (default 300)\n"
    "      --fonts FILE   the font map: how to draw each soft font ID, the number\n"
    "                     under which a font was loaded into the printer (default:\n"
    "                     the one the printers use, see TALVEN_FONTS below)\n"
    "      --grid         draw a measuring grid every 100 dots and the printable area\n"
    "      --max-pages N  stop after this many pages (default 100)\n"
    "      --show         draw the pages in this terminal, sized to the window, one\n"
    "                     at a time (a key for the next, q to end); no file written\n"
    "  -j, --jobs N       threads that draw and encode PNG pages, 1 to 256\n"
    "                     (default: one per processor)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and the licence, and exit\n"
    "\n"
    "Settings (environment variables):\n"
    "  TALVEN_FONTS    the font map when --fonts is not given; unset, the first\n"
    "                  that exists of $XDG_CONFIG_HOME/talven/fonts.map (by default\n"
    "                  ~/.config/talven/fonts.map) and talven/fonts.map in each\n"
    "                  folder of $XDG_CONFIG_DIRS (by default /etc/xdg, where the\n"
    "                  example map is installed)\n";

std::string DefaultOutputName(const std::string& input) {
  std::filesystem::path path(input);
  path.replace_extension(".pdf");
  return path.string();
}

std::optional<PreviewOptions> ParsePreviewOptions(const std::vector<std::string>& args,
                                                  std::string& error) {
  PreviewOptions options;
  bool output_given = false;
  bool dpi_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool has_inline_value = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      has_inline_value = true;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-' &&
               (arg[1] == 'o' || arg[1] == 'j')) {
      // A short option's value may follow it at once, as getopt takes it: -j4, -oOUT.png.
      value = arg.substr(2);
      arg = arg.substr(0, 2);
      has_inline_value = true;
    }
    const auto take_value = [&]() -> bool {
      if (has_inline_value) return true;
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if ((arg == "-h" || arg == "--help") && !has_inline_value) {
      options.help = true;
      return options;
    } else if (arg == "--version" && !has_inline_value) {
      options.version = true;
      return options;
    } else if (arg == "-o" || arg == "--output") {
      if (!take_value()) return std::nullopt;
      options.output = value;
      output_given = true;
    } else if (arg == "--paper") {
      if (!take_value()) return std::nullopt;
      const auto paper = render::PaperByName(value);
      if (!paper) {
        error = "unknown paper \"" + value + "\" (letter or a4)";
        return std::nullopt;
      }
      options.paper = *paper;
    } else if (arg == "--dpi") {
      if (!take_value()) return std::nullopt;
      if (!ReadWhole(value, kMinDpi, kMaxDpi, options.dpi)) {
        error = "--dpi needs a whole number from 25 to 600, not \"" + value + "\"";
        return std::nullopt;
      }
      dpi_given = true;
    } else if (arg == "--max-pages") {
      if (!take_value()) return std::nullopt;
      if (!ReadWhole(value, 1, kMostPages, options.max_pages)) {
        error = "--max-pages needs a whole number from 1 to 100000, not \"" + value + "\"";
        return std::nullopt;
      }
    } else if (arg == "-j" || arg == "--jobs") {
      if (!take_value()) return std::nullopt;
      if (!ReadWhole(value, 1, kMostJobs, options.jobs)) {
        error = arg + " needs a whole number from 1 to 256, not \"" + value + "\"";
        return std::nullopt;
      }
    } else if (arg == "--fonts") {
      if (!take_value()) return std::nullopt;
      options.fonts = value;
    } else if (arg == "--grid" && !has_inline_value) {
      options.grid = true;
    } else if (arg == "--show" && !has_inline_value) {
      options.show = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = arg[1] == '-' ? "unrecognized option '" + args[i] + "'"
                            : "invalid option -- '" + arg.substr(1, 1) + "'";
      return std::nullopt;
    } else if (options.input.empty()) {
      options.input = arg;
    } else {
      error = "more than one input file: " + arg;
      return std::nullopt;
    }
  }
  if (options.input.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  if (options.show && (output_given || dpi_given)) {
    error = std::string("--show draws at the window's size and writes no file: leave out ") +
            (output_given ? "-o" : "--dpi");
    return std::nullopt;
  }
  if (!output_given && !options.show && options.input == "-") {
    error = "standard input (-) gives the output no name: give one with -o OUTPUT";
    return std::nullopt;
  }
  if (!output_given) options.output = DefaultOutputName(options.input);
  if (!HasSuffix(options.output, ".png") && !HasSuffix(options.output, ".pdf")) {
    error = "the output must end in .png or .pdf: " + options.output;
    return std::nullopt;
  }
  return options;
}

}  // namespace talven::preview
