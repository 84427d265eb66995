#include "disklabel/build_profile.h"

namespace talven::disklabel {

const BuildProfile kVeldra5Profile = {
    .program_name = "VELDRA5",
    .list_size = 40,
    .centring_width = 950,
    .line2_held_at_zero = false,
    .line_count_question = "The first choice that must be made is the number of lines at the top.",
    .menu_line_2 = "2. Print all files in alphabetical order (maximum of 40).",
    .menu_line_3 = "3. Print up to 40 files in the order you specify.",
    .small_font_row = "190",
    .more_files_line = "it is to be moved. If there are more than 40 files on the disk you can",
    .further_list_line = "get a printed list of files above 40. Enter a Q to quit.",
    .typed_text_maximum_line = "maximum of 60 letters and spaces can be included in each line.",
    .typed_prompt_width = 22,
    .typed_text_layout = TypedTextLayout::kPositioned,
    .repeat_after_typed_text = true,
};

const BuildProfile kVeldra1Profile = {
    .program_name = "VELDRA1",
    .list_size = 30,
    .centring_width = 759,
    .line2_held_at_zero = true,
    .line_count_question =
        "The first choice that must be made is the number of lines in the top box.",
    .menu_line_2 = "2. Print all files in alphabetical order (maximum of 30).",
    .menu_line_3 = "3. Print up to 30 files in the order you specify.",
    .small_font_row = "300",
    .more_files_line = "it is to be moved. If there are more than 30 files on the disk you can",
    .further_list_line = "get a printed list of files above 30. Enter a Q to quit.",
    .typed_text_maximum_line = "maximum of 48 letters and spaces can be included in each line.",
    .typed_prompt_width = 32,
    .typed_text_layout = TypedTextLayout::kTabbed,
    .repeat_after_typed_text = false,
};

}  // namespace talven::disklabel
