// The boundary where exceptions become host error codes, so nothing ever unwinds into the host
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "AE_Effect.h"
#include "core/host_error.h"

namespace vesk {

// Writes "<module name>: <text>" into return_msg (cut to 255 characters) and
// asks the host to show it.
void reportErrorMessage(PF_OutData* out_data, const char* text);

// The one place where a failure becomes the command's result: a host code
// passes unchanged, exhausted memory is 4, any other described failure 512
// with its message. Nothing escapes.
template <typename Handler>
PF_Err translateErrors(PF_OutData* out_data, Handler&& handler) noexcept {
    try {
        return std::forward<Handler>(handler)();
    } catch (const HostError& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        reportErrorMessage(out_data, e.what());
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

}  // namespace vesk
