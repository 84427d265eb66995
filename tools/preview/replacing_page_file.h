#pragma once

#include <cstddef>
#include <string>

#include "render/page_file.h"

namespace talven::preview {

/// The preview's pictures and documents as the suite writes every file
/// (files::OpenReplacingWriter): each replaces the file it names, or the one a link points to,
/// once complete, keeping that file's mode, owner and group. A stop signal ends the program at
/// once and leaves nothing named behind, once files::RemoveTemporariesOnStop is installed.
render::PageFileOpener ReplacingPageFiles();

/// Removes what PNG runs to `output` that were killed left: the hidden new versions of OUTPUT
/// and of its numbered pages (OUTPUT-N) whose writer is gone (files::RemoveStaleTemporaries).
void RemoveStalePageTemporaries(const std::string& output);

/// Once a run's `pages` PNG pages to `output` are in place (OUTPUT itself for one, OUTPUT-1 to
/// OUTPUT-N for several), removes the pages of an earlier run that they did not replace, so that
/// the pages there are this run's only: OUTPUT-M for M beyond N (from 1 after one page), as far
/// as they follow one another, and OUTPUT itself after several. Only regular files are removed,
/// never a link. Called with the stop signals held back.
void RemoveEarlierPages(const std::string& output, size_t pages);

}  // namespace talven::preview
