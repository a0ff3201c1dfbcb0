// The CPU gather's context of one frame
#include "cpu/frame_setup.h"

#include "core/gather_radius.h"

namespace vesk {

// Bundles one frame's gather inputs. The pattern and buffer are kept by address, so both must
// outlive the returned context; the settings are copied in, and the two radii are worked out once
// from settings and render context.
GatherContext makeGatherContext(const PixelView& destination, const SamplePattern& pattern, const SourceBuffer& buffer,
                                const SanitizedSettings& sanitized, const RenderContext& context,
                                const PixelView& source) {
    GatherContext gather;
    gather.output = destination;
    gather.pattern = &pattern;
    gather.buffer = &buffer;
    gather.radiusX = gatherRadiusX(sanitized, context);
    gather.radiusY = gatherRadiusY(sanitized, context);
    gather.settings = sanitized;
    gather.source = source;
    return gather;
}

}  // namespace vesk
