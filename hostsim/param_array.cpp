// How the host fills a layer parameter from the world it hands over
#include "hostsim/param_array.h"

#include <cstring>

namespace vesk::hostsim {

void fillLayerParam(PF_ParamDef& def, World* world) {
    const A_long dephault = def.u.ld.dephault;
    std::memset(&def.u.ld, 0, sizeof def.u.ld);
    def.param_type = PF_Param_LAYER;
    def.u.ld.dephault = dephault;
    if (world != nullptr) {
        def.u.ld = world->world();
        def.u.ld.dephault = dephault;
    }
}

}  // namespace vesk::hostsim
