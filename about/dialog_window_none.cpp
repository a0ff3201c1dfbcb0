// Without a window system there is no dialog to show; the caller writes the
// About text into the host's message field instead.
#include "about/dialog_window.h"

namespace vesk {

DialogOutcome runAboutDialog(void*, const PFAppSuite6*) { return DialogOutcome::NotShown; }

}  // namespace vesk
