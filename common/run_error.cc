#include "common/run_error.h"

namespace talven {

RunError::RunError(int number, int position)
    : number_(number),
      position_(position),
      what_("Error " + std::to_string(number) + " at line " + std::to_string(position)) {}

void RaiseError(int number, Where where) {
  throw RunError(number, static_cast<int>(where.line()));
}

}  // namespace talven
