#include "platform/printers/paper_size.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talven::printers {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The first word of the file that is not in a comment line; empty when there is none.
std::string FirstWord(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    return word;
  }
  return "";
}

// Chooses the named paper, or keeps letter with a note for a size that is not drawn.
PaperChoice Named(const std::string& given, std::string source) {
  PaperChoice choice;
  choice.source = std::move(source);
  const std::string name = Lower(given);
  if (name == "a4" || name == "letter") {
    choice.name = name;
  } else {
    choice.note = "the paper " + given + " (" + choice.source +
                  ") is not one these programs draw (letter, A4): the pages are drawn on letter";
  }
  return choice;
}

bool HasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsMediaOf(const std::string& media, const std::string& name) {
  return name == "a4" ? HasPrefix(media, "iso_a4_") : HasPrefix(media, "na_letter_");
}

// The locale's paper (LC_PAPER, as the environment sets it) in millimetres; zero for the C and
// POSIX locales, whose paper is nobody's choice. The category is set from the environment for
// the reading and put back as it was (read at the start, before any other thread runs; unlike
// newlocale, setlocale keeps nothing of LOCPATH once it returns).
std::pair<int, int> LocalePaperMm() {
  const char* current = setlocale(LC_PAPER, nullptr);
  const std::string saved = current ? current : "C";
  std::pair<int, int> mm{0, 0};
  if (setlocale(LC_PAPER, "") != nullptr) {
    const char* name = nl_langinfo(_NL_LOCALE_NAME(LC_PAPER));
    const std::string locale_name = name ? name : "";
    const bool neutral = locale_name.empty() || locale_name == "C" || locale_name == "POSIX" ||
                         HasPrefix(locale_name, "C.");
    if (!neutral) {
      // glibc gives these two numbers in the place of the text's pointer.
      union {
        const char* text;
        unsigned int number;
      } width{}, height{};
      width.text = nl_langinfo(_NL_PAPER_WIDTH);
      height.text = nl_langinfo(_NL_PAPER_HEIGHT);
      mm = {static_cast<int>(width.number), static_cast<int>(height.number)};
    }
  }
  setlocale(LC_PAPER, saved.c_str());
  return mm;
}

}  // namespace

PaperChoice ChooseUserPaper(const char* papersize, const char* paperconf, const char* system_file,
                            std::pair<int, int> locale_mm) {
  if (papersize && *papersize) return Named(papersize, "PAPERSIZE");
  const char* file = paperconf && *paperconf ? paperconf : system_file;
  if (file && *file) {
    const std::string word = FirstWord(file);
    if (!word.empty()) return Named(word, file);
  }
  PaperChoice choice;
  const auto [width, height] = locale_mm;
  if (width == 0 || height == 0) return choice;
  choice.source = "LC_PAPER";
  if (width == 210 && height == 297) {
    choice.name = "a4";
  } else if (!(width == 216 && height == 279)) {
    choice.note = "the locale's paper (LC_PAPER, " + std::to_string(width) + " x " +
                  std::to_string(height) +
                  " mm) is not one these programs draw (letter, A4): the pages are drawn on letter";
  }
  return choice;
}

PaperChoice ReadUserPaper() {
  return ChooseUserPaper(std::getenv("PAPERSIZE"), std::getenv("PAPERCONF"), "/etc/papersize",
                         LocalePaperMm());
}

const render::Paper& PaperOf(const std::string& name) {
  return name == "a4" ? render::kA4 : render::kLetter;
}

std::string MediaName(const std::string& name) {
  return name == "a4" ? "iso_a4_210x297mm" : "na_letter_8.5x11in";
}

std::string PrinterPaper(const PaperChoice& user, const std::string& media_default,
                         const std::vector<std::string>& media_ready) {
  if (std::any_of(media_ready.begin(), media_ready.end(),
                  [&](const std::string& media) { return IsMediaOf(media, user.name); })) {
    return user.name;
  }
  for (const char* name : {"a4", "letter"}) {
    if (IsMediaOf(media_default, name)) return name;
  }
  return user.name;
}

render::Paper WithMargins(const render::Paper& paper, const Margins& margins, bool* wider) {
  render::Paper widened = paper;
  *wider = false;
  const auto widen = [&](double* strip, int hundredths_mm) {
    if (hundredths_mm < 0) return;
    const double dots = hundredths_mm * 300.0 / 2540.0;
    // Less than a dot wider is the same strip, rounded another way.
    if (dots > *strip + 1) {
      *strip = dots;
      *wider = true;
    }
  };
  widen(&widened.unprintable_top, margins.top);
  widen(&widened.unprintable_bottom, margins.bottom);
  widen(&widened.unprintable_left, margins.left);
  widen(&widened.unprintable_right, margins.right);
  return widened;
}

std::vector<std::string> OutsideNotes(const render::RenderSummary& summary, const std::string& name,
                                      const std::string& area) {
  std::vector<std::string> notes;
  for (size_t i = 0; i < summary.pages.size(); ++i) {
    const std::string page =
        name + ": page " + std::to_string(i + 1) + (area.empty() ? "" : ", " + area) + ": ";
    for (const std::string& line : render::OutsideLines(summary.pages[i])) {
      notes.push_back(page + line);
    }
  }
  return notes;
}

}  // namespace talven::printers
