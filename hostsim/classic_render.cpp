// The classic render protocol's two commands, with the output sized and placed by what frame set-up answered
#include "hostsim/classic_render.h"

#include <stdexcept>

#include "hostsim/host.h"

namespace vesk::hostsim {

FrameRun ClassicRender::render(Depth depth, const FrameState* frame) {
    World* input = frame != nullptr ? frame->input : host_.layers().input;
    if (input != nullptr && input->depth() != worldDepthCode(depth))
        throw std::logic_error("classic render: input and output depths differ");
    FrameRun run;
    PF_OutData out = host_.snapshotOutData();
    {
        CallContext call;
        call.host = &host_;
        call.attach(frame);
        const PF_InData in = host_.inDataFor(call);
        out.width = in.width;
        out.height = in.height;
        out.origin = {0, 0};
        run.setupErr = host_.invoke(PF_Cmd_FRAME_SETUP, call, &out, nullptr, nullptr, true);
    }
    if (run.setupErr != PF_Err_NONE) {
        run.err = run.setupErr;
        run.message = messageOf(out);
        return run;
    }
    run.output = lentOutput(out.width, out.height, depth, 8, 0, 0);
    run.resultRect = {-out.origin.h, -out.origin.v, out.width - out.origin.h, out.height - out.origin.v};
    CallContext call;
    call.host = &host_;
    call.attach(frame);
    // The call's own record carries the origin, so frames rendering beside
    // this one keep theirs.
    call.outputOrigin = out.origin;
    run.err = host_.invoke(PF_Cmd_RENDER, call, &out, nullptr, run.output->get(), true);
    run.message = messageOf(out);
    host_.keepMessage(out, false);
    return run;
}

}  // namespace vesk::hostsim
