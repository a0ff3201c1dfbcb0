#include "about/about_dialog.h"

namespace vesk {

// Placeholder until the About dialog lands: behaves as an unhandled command.
PF_Err showAboutDialog(const PF_InData*, PF_OutData*) { return PF_Err_NONE; }

}  // namespace vesk
