// The About text built from the module's own facts, so it never disagrees with what the host was told
#include "about/about_text.h"

#include "core/module_info.h"

namespace vesk {

std::string aboutText() {
    std::string text;
    text.append(ModuleInfo::displayName);
    text.append("\rMade by ").append(ModuleInfo::maker);
    text.append("\r").append(ModuleInfo::supportHost());
    text.append("\rVersion ").append(ModuleInfo::versionText);
    return text;
}

}  // namespace vesk
