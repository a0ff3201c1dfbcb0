// The message half of error translation: the text the host shows when a command fails with a description
#include "host/error_translation.h"

#include <cstdio>

#include "core/module_info.h"

namespace vesk {

void reportErrorMessage(PF_OutData* out_data, const char* text) {
    if (out_data == nullptr) return;
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%.*s: %s",
                  int(ModuleInfo::displayName.size()), ModuleInfo::displayName.data(), text != nullptr ? text : "");
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

}  // namespace vesk
