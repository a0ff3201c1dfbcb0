// The About text for hosts that cannot show a dialog, in the line breaks the host's message field expects
#pragma once

#include <string>

namespace vesk {

// The four lines the About dialog shows, joined by carriage returns (the
// host's message field breaks lines on CR alone): name, maker, web site
// (host name only) and version. Used when no dialog can be shown.
std::string aboutText();

}  // namespace vesk
