#pragma once

#include <memory>
#include <string>

#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

/// "view:": nothing is printed and no file is written; at the end of the run the pages are
/// drawn as the preview draws them (US letter paper) and shown in the terminal as
/// `talven-preview --show` shows them, sized to the window, one at a time, until a key after the
/// last (q ends at once). The program's last screen is then back as it was. `value` is what
/// follows "view:", which must be nothing. Null with `*why` when there is more, or when the
/// standard output is not a terminal: that is known at the start, before the dialogue.
std::unique_ptr<JobDestination> MakeViewDestination(const std::string& value,
                                                    RenderSettings settings, std::string* why);

}  // namespace talven::printers
