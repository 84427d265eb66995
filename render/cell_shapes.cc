#include "render/cell_shapes.h"

#include <array>

namespace talven::render {
namespace {

constexpr double kLine = 1.0 / 16;  // stroke of a line character: 1/16 of the cell height

struct Shape {
  uint8_t code;
  CellRect rect;
};

constexpr std::array<Shape, 7> kShapes{{
    {179, {0.5 - kLine / 2, 0, kLine, 1}},  // vertical line
    {196, {0, 0.5 - kLine / 2, 1, kLine}},  // horizontal line
    {219, {0, 0, 1, 1}},                    // full block
    {220, {0, 0.5, 1, 0.5}},                // lower half block
    {221, {0, 0, 0.5, 1}},                  // left half block
    {222, {0.5, 0, 0.5, 1}},                // right half block
    {223, {0, 0, 1, 0.5}},                  // upper half block
}};

}  // namespace

std::optional<CellRect> CellShape(uint8_t code) {
  for (const Shape& shape : kShapes) {
    if (shape.code == code) return shape.rect;
  }
  return std::nullopt;
}

double CellHeight(double points) { return points * 300 / 72; }

double CellTop(double baseline, double points) { return baseline - 0.75 * CellHeight(points); }

}  // namespace talven::render
