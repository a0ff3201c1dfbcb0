// The pin where nothing unloads the module under its threads: the native build links it in
#include "core/module_pin.h"

namespace vesk {

ModulePin::ModulePin() = default;
ModulePin::~ModulePin() = default;

}  // namespace vesk
