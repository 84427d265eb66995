#pragma once

#include <array>
#include <string_view>

namespace talven {

/// The wording of the closing notice, the same for every program of the suite.
struct NoticeText {
  std::string_view year;  ///< 14 characters
  std::string_view maker;
  std::array<std::string_view, 6> terms;
  std::array<std::string_view, 2> lead_to_address;
  std::array<std::string_view, 3> address;
  std::array<std::string_view, 3> reaching_us;
};

extern const NoticeText kNoticeText;

}  // namespace talven
