#pragma once

#include <string>
#include <string_view>

namespace talven::render::testing {

// The printer streams of the suite's programs, made by running each program's own body with the
// given answers typed, on a recording printer and a disk in memory. An answer is one typed line
// (no line end in it). A run that does not end normally, or that leaves typed keys unread, throws
// std::logic_error naming the program: its dialogue no longer takes these answers.

/// BOXFRAME, which asks nothing: a 34 x 10 frame of half blocks, then a form feed.
std::string BoxframeStream();

/// MIRELA, the dot ruler, with the favourite and the exit font typed.
std::string MirelaStream(std::string_view favourite_font, std::string_view exit_font);

/// MIRELO, the decipoint ruler, which asks nothing.
std::string MireloStream();

/// KOVIN2: one envelope with an empty closing font, no return address (menu option 4), Enter at
/// every setting (650 dots down, 3 lines per inch, 1200 dots right, no font), recipient lines 1
/// and 2 as given and lines 3 to 6 empty, no second envelope.
std::string KovinEnvelopeStream(std::string_view line1, std::string_view line2);

/// VELDRA5 with FNUM holding `title_font` and `exit_font`, kept at the start: a one-line title
/// without moves, bottom choice 1, no second label, then quit.
std::string VeldraTitleLabelStream(std::string_view title, std::string_view title_font,
                                   std::string_view exit_font);

/// The dot column at which VELDRA5 starts a one-line title of `characters` characters without
/// moves.
int VeldraTitleColumn(int characters);

/// The default row of a one-line title, in dots below the top margin.
inline constexpr int kVeldraOneLineRow = 215;

}  // namespace talven::render::testing
