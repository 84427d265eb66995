#pragma once

#include <string>
#include <string_view>

namespace talven::printers {

/// A setting's value as a message shows it: the password of a URI's user information
/// ("scheme://user:password@host...") written "***", and each control byte (below 0x20, and
/// 0x7F) escaped as \a, \b, \t, \n, \v, \f, \r, \e or \xNN, so that a message neither reveals
/// a secret nor drives the terminal it is shown on. Anything else is shown as it is.
std::string ShownSetting(std::string_view value);

}  // namespace talven::printers
