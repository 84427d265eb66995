#pragma once

#include <string>

namespace talven::files {

/// Follows every link in `path`, component by component, and gives in `target` the path that
/// names the same file without a link (its last component need not exist). A link in a sticky
/// folder that everyone may write (such as /tmp) is followed only when it belongs to the caller
/// (the effective user) or to the folder's owner, as the kernel's fs.protected_symlinks rule
/// does, whatever the machine's setting: a link planted there by another user is refused with
/// EACCES. Returns 0 or the errno that stopped the walk (ELOOP after 40 links, ENOTDIR, ENOENT
/// for a missing folder on the way).
int ResolveLinks(const std::string& path, std::string* target);

}  // namespace talven::files
