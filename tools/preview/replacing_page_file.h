#pragma once

#include "render/page_file.h"

namespace talven::preview {

/// The preview's pictures and documents as the suite writes every file
/// (files::OpenReplacingWriter): each replaces the file it names, or the one a link points to,
/// once complete, keeping that file's mode, owner and group. A stop signal ends the program at
/// once and leaves nothing named behind, once files::RemoveTemporariesOnStop is installed.
render::PageFileOpener ReplacingPageFiles();

}  // namespace talven::preview
