#pragma once

#include <string_view>

namespace talven::disklabel {

/// How the typed lines of a choice-4 label are placed on the paper.
enum class TypedTextLayout {
  kPositioned,  ///< right margin moved out, then each line at dot column 63
  kTabbed,      ///< each line after a printer tab to column 4
};

/// Everything in which the 40-file and the 30-file build of the label maker differ. The program
/// body is the same for both; only this data changes.
struct BuildProfile {
  std::string_view program_name;

  /// File names shown, printed and rearranged: ten rows of list_size / 10 columns.
  int list_size;
  /// Width in dots over which the title lines are centred.
  float centring_width;
  /// Whether a second title line that would start left of the margin starts at 0 instead.
  bool line2_held_at_zero;

  std::string_view line_count_question;
  std::string_view menu_line_2;
  std::string_view menu_line_3;
  /// Dot row at which the bottom section of choices 2, 3 and 4 starts.
  std::string_view small_font_row;

  /// The two instruction lines of the file-order dialogue that name the list size.
  std::string_view more_files_line;
  std::string_view further_list_line;

  /// The line of the typed-text dialogue with the most letters per line.
  std::string_view typed_text_maximum_line;
  /// Width to which the typed-text prompts are padded with blanks.
  int typed_prompt_width;
  TypedTextLayout typed_text_layout;
  /// Whether a typed-text label ends with the repeat question (else: form feed, start over).
  bool repeat_after_typed_text;

  int list_columns() const { return list_size / 10; }
};

/// The 40-file build.
extern const BuildProfile kVeldra5Profile;
/// The 30-file build.
extern const BuildProfile kVeldra1Profile;

}  // namespace talven::disklabel
