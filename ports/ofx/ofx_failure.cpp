// The effect's own failures, worded as the module words them
#include "ports/ofx/ofx_failure.h"

#include "module_facts.h"

namespace vesk::ports {

[[noreturn]] void failAction(const std::string& what) {
    throw OfxFailure{kOfxStatFailed, std::string(VESK_DISPLAY_NAME ": ") + what};
}

}  // namespace vesk::ports
