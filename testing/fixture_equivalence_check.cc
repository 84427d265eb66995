// TEMPORARY: the former hand-made fixture streams beside the ones the programs make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "testing/fixture_streams.h"

namespace old {

/// Builds a printer byte stream item by item with the printer channel's rules: an item that
/// does not fit the 80-column line is moved to a new line, and CR LF follows every 80th byte.
class ChannelStream {
 public:
  ChannelStream& Text(std::string_view item);
  /// An escape sequence as the programs send it: the escape character, then the command text.
  ChannelStream& Esc(std::string_view command);
  /// A number item: the number text of `n` and one blank.
  ChannelStream& Number(int n);
  ChannelStream& LineEnd();
  /// The printer tab to column `n` (1 to 80).
  ChannelStream& Tab(int n);
  const std::string& bytes() const { return bytes_; }

 private:
  void SendByte(char byte);
  std::string bytes_;
  int column_ = 0;
};

/// The number text of a whole number: a blank or "-", then the digits.
std::string NumberText(int n);

/// The frame printer without dialogue: a 34 x 10 frame of half blocks, then a form feed.
std::string BoxframeStream();

/// The dot ruler with the favourite and exit font texts.
std::string MirelaStream(std::string_view favourite_font, std::string_view exit_font);

/// The decipoint ruler.
std::string MireloStream();

/// One envelope with an empty return address (menu option 4), recipient line 1 at the default
/// settings (650 dots down, 3 lines per inch, 1200 dots right, no font) and the given lines,
/// then the exit with an empty closing font.
std::string KovinEnvelopeStream(std::string_view line1, std::string_view line2);

/// A one-line-title label of the 40-file build without moves and with bottom choice 1.
std::string VeldraTitleLabelStream(std::string_view title, std::string_view title_font,
                                   std::string_view exit_font);

/// The centred dot column of a one-line title of `characters` characters in the 40-file build.
int VeldraTitleColumn(int characters);

/// The default row of a one-line title, in dots below the top margin.
inline constexpr int kVeldraOneLineRow = 215;

}  // namespace old

namespace old {

constexpr int kWidth = 80;

void ChannelStream::SendByte(char byte) {
  bytes_ += byte;
  if (++column_ == kWidth) {
    bytes_ += "\r\n";
    column_ = 0;
  }
}

ChannelStream& ChannelStream::Text(std::string_view item) {
  if (item.empty()) return *this;
  if (column_ + static_cast<int>(item.size()) > kWidth) {
    bytes_ += "\r\n";
    column_ = 0;
  }
  for (const char byte : item) SendByte(byte);
  return *this;
}

ChannelStream& ChannelStream::Esc(std::string_view command) { return Text("\x1b").Text(command); }

ChannelStream& ChannelStream::Number(int n) { return Text(NumberText(n) + " "); }

ChannelStream& ChannelStream::LineEnd() {
  bytes_ += "\r\n";
  column_ = 0;
  return *this;
}

ChannelStream& ChannelStream::Tab(int n) {
  const int target = (n - 1) % kWidth;
  if (target < column_) LineEnd();
  while (column_ < target) SendByte(' ');
  return *this;
}

std::string NumberText(int n) {
  std::string text(1, n < 0 ? '-' : ' ');
  text += std::to_string(std::abs(n));
  return text;
}

namespace {

/// Joins the pieces of a command text.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) joined += piece;
  return joined;
}

}  // namespace

namespace {

void FrameEdge(ChannelStream& out, char edge, int length) {
  out.Text("\xDE");
  for (int i = 0; i < length; ++i) out.Text(std::string(1, edge));
  out.Text("\xDD").LineEnd();
}

}  // namespace

std::string BoxframeStream() {
  constexpr int kEdge = 32;
  ChannelStream out;
  out.Esc("(3@").Esc("&a90V").LineEnd();
  FrameEdge(out, '\xDF', kEdge);
  for (int i = 0; i < 8; ++i) out.Text("\xDE").Tab(kEdge + 2).Text("\xDD").LineEnd();
  FrameEdge(out, '\xDC', kEdge);
  out.Text("\f");
  return out.bytes();
}

namespace {

char MirelaLetter(int n) {
  static constexpr struct {
    int row;
    char letter;
  } kLetters[] = {{500, 'D'},  {600, 'O'},  {700, 'T'},  {900, 'R'},  {1000, 'U'},
                  {1100, 'L'}, {1200, 'E'}, {1300, 'R'}, {1600, 'b'}, {1700, 'y'},
                  {1900, 'K'}, {2100, 'E'}, {2300, 'L'}};
  for (const auto& entry : kLetters) {
    if (entry.row == n) return entry.letter;
  }
  return 0;
}

void SelectFont(ChannelStream& out, std::string_view font) {
  if (!font.empty()) out.Esc(Join({"(", font, "X"}));
}

void MirelaTitleCell(ChannelStream& out, int n, std::string_view font) {
  if (n > 1350 && n < 1600) return;
  out.Esc("*p300X").Esc("(3@").Esc("*p300X").Text("\xDD");
  SelectFont(out, font);
  if (const char letter = MirelaLetter(n)) out.Text(std::string(1, letter));
  out.Esc("(3@").Esc("*p385X").Text("\xDE").LineEnd();
}

}  // namespace

std::string MirelaStream(std::string_view favourite_font, std::string_view exit_font) {
  ChannelStream out;
  for (int n = 0; n <= 2900; n += 10) {
    const std::string y = NumberText(n);
    const std::string r = y.substr(y.size() - 2);
    out.Esc("(3@").LineEnd();
    out.Esc(Join({"*p", y, "Y"})).Text("\xC4");
    if (n == 0) {
      out.Text("\xC4").Esc("*p6X");
      SelectFont(out, favourite_font);
      out.Esc("*p80X").Text("0").LineEnd();
      continue;
    }
    if (r == "00") out.Text("\xC4");
    if (r == "50") out.Text("\xC4").LineEnd();
    if ((r == "20" || r == "40" || r == "60" || r == "80") && n > 499 && n < 2350) {
      MirelaTitleCell(out, n, favourite_font);
    }
    if (r == "00") {
      out.Esc(Join({"*p", NumberText(n + 6), "Y"}));
      SelectFont(out, favourite_font);
      out.Number(n).LineEnd();
      if (n == 1500) out.Esc("*p600X").Text("Dot Ruler in increments of 10 dots.").LineEnd();
      if (n > 499 && n < 2350) MirelaTitleCell(out, n, favourite_font);
    }
  }
  out.Text("\f").Esc(Join({"(", exit_font, "X"})).LineEnd();
  return out.bytes();
}

std::string MireloStream() {
  ChannelStream out;
  out.Esc("&l0E").LineEnd();
  for (int d = 100; d <= 7300; d += 50) {
    const std::string text = NumberText(d);
    out.Esc(Join({"&a", text, "V"})).Text("_");
    if (d == 100) {
      out.Text("_").LineEnd().LineEnd();
      continue;
    }
    if (d < 200 || (d / 10) % 10 == 5) {
      out.LineEnd();
      continue;
    }
    out.Text("_");
    if ((d / 100) % 2 == 1) {
      out.LineEnd();
      continue;
    }
    out.Esc(Join({"&a", NumberText(d + 60), "V"})).Number(d).LineEnd();
    if (d == 3600) {
      out.Esc("&a3700V")
          .Text("                    DECIPOINT RULER IN 50 DECIPOINT INCREMENTS")
          .LineEnd();
    }
  }
  out.Text("\f").Esc("&l3E").LineEnd();
  return out.bytes();
}

std::string KovinEnvelopeStream(std::string_view line1, std::string_view line2) {
  ChannelStream out;
  out.Esc("&l0L").Esc("&a0V").Esc("(X").Esc("&l6D").Esc("(s3B");
  for (int i = 0; i < 4; ++i) out.LineEnd();
  out.Esc("&l3D").Esc("*p650Y").Esc("*p1200X").Text(line1).LineEnd();
  out.Esc("*p1200X").Text(line2).LineEnd();
  for (int i = 3; i <= 6; ++i) out.Esc("*p1200X").LineEnd();
  out.Text("\f");
  out.Esc("(X");
  return out.bytes();
}

int VeldraTitleColumn(int characters) {
  return std::max(0, static_cast<int>(std::floor((950 - 75.6 * characters) / 2)));
}

std::string VeldraTitleLabelStream(std::string_view title, std::string_view title_font,
                                   std::string_view exit_font) {
  const std::string column = NumberText(VeldraTitleColumn(static_cast<int>(title.size())));
  ChannelStream out;
  out.Esc("(s3B").Esc(Join({"(", title_font, "X"}));
  out.Esc(Join({"*p", NumberText(kVeldraOneLineRow), "Y"}));
  out.Esc(Join({"*p", column, "X"})).Text(title).LineEnd();
  out.Esc("(0@");
  out.Esc("(s10H").Esc("(s12V").Esc("&l6D").Esc(Join({"(", exit_font, "X"}));
  out.Esc("*p1917Y").Text("AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED");
  out.Text(column).Text(" DOTS").LineEnd();
  out.Text("TO THE RIGHT OF THE LEFT MARGIN.").LineEnd();
  out.Esc("*p2208Y");
  out.Text("\f");
  return out.bytes();
}

}  // namespace old

namespace {

namespace now = talven::render::testing;

TEST(FixtureEquivalence, Boxframe) { EXPECT_EQ(now::BoxframeStream(), old::BoxframeStream()); }

TEST(FixtureEquivalence, Mirelo) { EXPECT_EQ(now::MireloStream(), old::MireloStream()); }

TEST(FixtureEquivalence, Mirela) {
  for (const auto& [favourite, exit] :
       std::vector<std::pair<std::string, std::string>>{{"12", ""},
                                                        {"12", "0"},
                                                        {"12", "3"},
                                                        {"", ""},
                                                        {"", "7"},
                                                        {"5", "12"},
                                                        {"123", "45"},
                                                        {"1", "1"}}) {
    EXPECT_EQ(now::MirelaStream(favourite, exit), old::MirelaStream(favourite, exit))
        << favourite << "/" << exit;
  }
}

TEST(FixtureEquivalence, Kovin) {
  const std::string long60(60, 'A');
  const std::string long75(75, 'B');
  for (const auto& [a, b] :
       std::vector<std::pair<std::string, std::string>>{{"D", "E"},
                                                        {"DORA", "EAST ROAD"},
                                                        {"HI", "EAST ROAD"},
                                                        {"DORA DOE", "EAST ROAD"},
                                                        {long60, long75},
                                                        {long75, long60},
                                                        {"", "X"},
                                                        {"X", ""}}) {
    EXPECT_EQ(now::KovinEnvelopeStream(a, b), old::KovinEnvelopeStream(a, b)) << a << "/" << b;
  }
}

TEST(FixtureEquivalence, Veldra) {
  for (const auto& [t, f, e] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"ABC", "5", "0"},
                                                                      {"HIJ", "5", "0"},
                                                                      {"A", "5", "0"},
                                                                      {"HELLO WORLD", "12", "3"},
                                                                      {"ABCDEFGHIJKLMN", "5", "0"},
                                                                      {"AB", "7", ""},
                                                                      {"XY", "", "8"}}) {
    EXPECT_EQ(now::VeldraTitleLabelStream(t, f, e), old::VeldraTitleLabelStream(t, f, e))
        << t << "/" << f << "/" << e;
  }
  for (int n = 0; n <= 80; ++n)
    EXPECT_EQ(now::VeldraTitleColumn(n), old::VeldraTitleColumn(n)) << n;
}

}  // namespace
