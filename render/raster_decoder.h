#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace talven::render {

/// Whether rows sent with compression method `method` (ESC *b#M) can be decoded: 0 unencoded,
/// 1 run-length, 2 TIFF packbits, 3 delta row, 9 replacement delta row.
bool IsKnownCompression(int method);

/// Decodes one row of raster data sent with `method` into `row`. On entry `row` holds the seed
/// row (the plane's previous row), which methods 3 and 9 change in place and methods 0 to 2
/// replace. Bytes that would land at or beyond `limit` are dropped; the row grows up to it as
/// the data reaches further, and never shrinks for methods 3 and 9. Returns false, leaving `row`
/// as it was, for a method that IsKnownCompression refuses.
bool DecodeRasterRow(int method, std::string_view data, size_t limit, std::vector<uint8_t>& row);

}  // namespace talven::render
