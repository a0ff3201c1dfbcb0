// The effect's own failures, worded as the module words them
#include "ports/ofx/ofx_failure.h"

#include "module_facts.h"

namespace vesk::ports {

[[noreturn]] void failAction(const std::string& what) { failAction(VESK_DISPLAY_NAME, what); }

[[noreturn]] void failAction(std::string_view effect, const std::string& what) {
    throw OfxFailure{kOfxStatFailed, std::string(effect) + ": " + what};
}

void checkHostCall(OfxStatus status, std::string_view what, std::string_view name) {
    if (status == kOfxStatOK) return;
    if (status == kOfxStatErrMemory) throw OfxFailure{kOfxStatErrMemory, {}};
    throw OfxFailure{status, "the host could not " + std::string(what) + " " + std::string(name) + " (status " +
                                 std::to_string(status) + ")"};
}

}  // namespace vesk::ports
