#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace talven::testing {

/// Runs `check` in a child process of its own and returns what it returned: what was wrong, or
/// "" when nothing was. What the check changes of its process (its user, a system-call filter)
/// binds the child alone. A child that ends by a signal before it has reported, or one that
/// cannot be started, is reported so.
std::string CheckInChild(const std::function<std::string()>& check);

/// Makes the calling process the user and group `id`, with no supplementary groups, for good;
/// false when it could not (it needs root).
bool BecomeUser(uid_t id);

}  // namespace talven::testing
