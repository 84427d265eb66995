#pragma once

#include <string>
#include <string_view>

namespace talven::render::testing {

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

}  // namespace talven::render::testing
