#include "platform/front_end.h"

namespace talven {

std::unique_ptr<FrontEnd> MakeFrontEnd() { return MakeStreamFrontEnd(); }

}  // namespace talven
