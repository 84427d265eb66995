#include "common/run_error.h"

namespace talven {

RunError::RunError(int number, int position) : number_(number), position_(position) {
  what_ = "Error ";
  what_ += std::to_string(number);
  what_ += " at line ";
  what_ += std::to_string(position);
}

void RaiseError(int number, Where where) { throw RunError(number, static_cast<int>(where.line())); }

}  // namespace talven
