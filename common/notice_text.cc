#include "common/notice_text.h"

namespace talven {

// No line is longer than 73 characters, so none wraps on the screen.
const NoticeText kNoticeText = {
    .year = "Copyright 2026",
    .maker = "The TALVEN Project",
    .terms = {{
        "TALVEN VOLUME 1 is free software under the MIT License. You may use,",
        "copy, change and give away this program and its files, for any purpose,",
        "alone or with other software, as long as the copyright and licence text",
        "stay with every copy. The programs come WITHOUT ANY WARRANTY: test each",
        "label and envelope on plain paper first. The licence text is the file",
        "LICENSE that comes with the programs.",
    }},
    .lead_to_address = {{
        "Problems, questions and ideas are welcome. Please describe them",
        "in the project's issue tracker:",
    }},
    .address = {{
        "The TALVEN Project",
        "Issue tracker of the project's repository",
        "(see the README that comes with the programs)",
    }},
    .reaching_us = {{
        "There is no telephone line. Every report in the issue tracker is read;",
        "please give the program's name, what you typed and what the printer",
        "printed, so that the problem can be found.",
    }},
};

}  // namespace talven
