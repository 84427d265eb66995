#pragma once

namespace talven::render::testing {

// Where the power-on state puts things on letter paper, in 300-dpi dots: the logical page
// starts 75 dots from the paper's left edge, the top margin is 1/2 inch, and the first baseline
// lies 0.75 of a 1/6-inch line below it.
inline constexpr int kLeftEdge = 75;
inline constexpr int kTop = 150;
inline constexpr double kFirstBaseline = kTop + 37.5;

}  // namespace talven::render::testing
