#pragma once

namespace talven::render {

/// Frees the font caches that cairo and fontconfig keep for the whole process. Call once at
/// the end, after every cairo object is gone, so that leak checkers see a clean exit.
void ReleaseFontCaches();

}  // namespace talven::render
