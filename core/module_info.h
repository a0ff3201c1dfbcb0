// Everything the module says about itself to the host, in one table the property list and set-up share
#pragma once

#include <cstdint>
#include <string_view>

#include "AE_Effect.h"
#include "module_facts.h"

namespace vesk {

// The one table of what the module tells the host about itself. The property
// list, the scan-time registration and the global set-up answer are all built
// from it, so they cannot disagree.
struct ModuleInfo {
    static constexpr std::string_view displayName = VESK_DISPLAY_NAME;
    static constexpr std::string_view matchName = VESK_MATCH_NAME;
    static constexpr std::string_view category = VESK_CATEGORY;
    static constexpr std::string_view entryPoint = "EffectMain";
    static constexpr std::string_view maker = VESK_MAKER;
    static constexpr std::string_view versionText = VESK_VERSION_TEXT;
    static constexpr std::string_view supportUrl = VESK_SUPPORT_URL;
    static constexpr uint32_t version = PF_VERSION(VESK_VERSION_MAJOR, VESK_VERSION_MINOR, VESK_VERSION_PATCH, PF_Stage_RELEASE, VESK_VERSION_BUILD);
    static constexpr int32_t outFlags = PF_OutFlag_I_DO_DIALOG | PF_OutFlag_I_EXPAND_BUFFER | PF_OutFlag_CUSTOM_UI |
                                        PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
    static constexpr int32_t outFlags2 =
        PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
    static constexpr int32_t apiMajor = PF_AE_PLUG_IN_VERSION;
    static constexpr int32_t apiMinor = PF_AE_PLUG_IN_SUBVERS;
    static constexpr int32_t kind = 0x65464B54;  // 'eFKT'
    static constexpr int32_t reservedInfo = 8;

    // The web-site address without its scheme, as the About text shows it.
    static constexpr std::string_view supportHost() {
        std::string_view url = supportUrl;
        if (auto p = url.find("://"); p != std::string_view::npos) url.remove_prefix(p + 3);
        if (auto p = url.find('/'); p != std::string_view::npos) url = url.substr(0, p);
        return url;
    }
};

// The host's packing, pinned for one known version; a version setting outside
// the packed fields' widths is refused when the build is configured.
static_assert(PF_VERSION(1, 0, 0, PF_Stage_RELEASE, 1) == 525825u);
static_assert(ModuleInfo::outFlags == 0x06008220);
static_assert(ModuleInfo::outFlags2 == 0x08001400);

}  // namespace vesk
