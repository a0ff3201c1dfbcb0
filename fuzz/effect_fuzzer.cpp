// The effect through its command entry, driven by the simulated host with
// whatever a project can hold: any parameter value, layers of any small size,
// padding, origin and depth, odd resolutions and pixel aspects, any request
// rectangle, and the host's commands in any order. After every command the
// host checks what it can see from outside: the return code is one the
// command may give, everything taken from it was given back, nothing was
// written outside the output it handed over, and the output's values are
// valid for its depth.
//
// Input layout (read front to back; missing bytes read as 0), see
// fuzz/make_corpus.py for the seeds:
//   parameter values (14 controls), depth, input layer geometry, downsample
//   x and y, pixel aspect, shape layer, request rectangle, pixel mode, the
//   command count and the commands with their arguments; the rest is the
//   pool the pixel values are taken from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/byte_reader.h"
#include "host/exports.h"
#include "hostsim/host.h"
#include "tests/module/param_positions.h"
#include "fuzz/fuzz_failure.h"

namespace {

using vesk::fuzz::ByteReader;
using vesk::hostsim::FrameRun;
using vesk::hostsim::Host;
using vesk::hostsim::World;

[[noreturn]] void fail(const std::string& what) { vesk::fuzzing::failTarget("effect fuzzer", what); }

// Parameter positions as stored projects have them, as the scenarios state them.
using namespace vesk::testing;
constexpr int kSliders[] = {kCustomSamples, kRadius, kGain, kThreshold, kSoftness, kJitter, kMix};
constexpr int kPopups[] = {kQuality, kProcessing, kShape, kShapeChannel};

// A double as a keyframe or an expression can make one.
double readDouble(ByteReader& in, double keep) {
    static const double kSpecial[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e300,
        -1e300,
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        1e6,
        -1e6,
        1000.7,
        0.9,
        1e9,
        2147483648.0,
        -2147483649.0,
        0.0005,
    };
    const uint8_t tag = in.u8();
    switch (tag % 4) {
        case 0:
            return keep;
        case 1:
            return kSpecial[in.u8() % std::size(kSpecial)];
        case 2:
            return double(in.i16()) / 8.0;
        default:
            return in.f64();
    }
}

// A popup value, 1-based on the host; anything at all may arrive.
int32_t readPopup(ByteReader& in) {
    const int8_t v = in.i8();
    if (v == -128) return in.i32();
    return v;
}

// Layer sides, mostly small, up to 87: a little past the largest output
// rendered, so that layers both inside and beyond it are made.
int32_t readSide(ByteReader& in) {
    const uint8_t b = in.u8();
    return b < 192 ? b % 24 : 24 + (b - 192);
}

PF_RationalScale readRatio(ByteReader& in) {
    const uint8_t tag = in.u8();
    switch (tag % 5) {
        case 0:
            return {1, 1};
        case 1:
            return {1, A_u_long(1 + in.u8() % 8)};  // 1/1 .. 1/8, as the host's resolutions
        case 2:
            return {A_long(in.i8()), A_u_long(in.u8())};  // zero and negative numerators, zero denominators
        case 3:
            return {in.i32(), in.u32()};
        default:
            return {1, 3};
    }
}

float readFloatPixel(ByteReader& pool) {
    static const float kSpecial[] = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        1e30f,
        -1e30f,
        0.0f,
        1.0f,
        0.5f,
        2.0f,
        -1.0f,
        std::numeric_limits<float>::max(),
        1e-38f,
        100.0f,
        0.25f,
    };
    const uint8_t b = pool.cycleU8();
    if (b < 0x80) return float(b) / 64.0f;
    return kSpecial[b % std::size(kSpecial)];
}

// Fills a world from the pool: raw bytes (16-bit values above 32768, float
// bit patterns of every kind), opaque tame values, or floats drawn from the
// special values. A row at a time: layers are filled for every input.
void fillWorld(World& w, int mode, ByteReader& pool) {
    const std::size_t rowBytes = std::size_t(w.width()) * std::size_t(w.bytesPerPixel());
    const bool raw = mode == 0 || pool.poolEmpty() || (mode == 2 && w.depth() != 2);
    std::vector<float> rgba(mode == 1 ? std::size_t(w.width()) * 4 : 0);
    for (int32_t y = 0; y < w.height(); ++y) {
        uint8_t* row = w.row(y);
        if (raw) {
            pool.cycleInto(row, rowBytes);
        } else if (mode == 1) {
            for (std::size_t i = 0; i < rgba.size(); i += 4) {
                for (int c = 0; c < 3; ++c) rgba[i + std::size_t(c)] = float(pool.cycleU8()) / 255.0f;
                rgba[i + 3] = 1.0f;
            }
            w.setRow(y, 0, w.width(), rgba.data());
        } else {
            for (std::size_t i = 0; i < rowBytes; i += 4) {
                const float f = readFloatPixel(pool);
                std::memcpy(row + i, &f, 4);
            }
        }
    }
}

bool holdsNaN(const World& w) {
    if (w.depth() != 2) return false;
    for (int32_t y = 0; y < w.height(); ++y) {
        const uint8_t* row = w.row(y);
        for (std::size_t i = 0; i < std::size_t(w.width()) * 4; ++i) {
            float v;
            std::memcpy(&v, row + 4 * i, 4);
            if (std::isnan(v)) return true;
        }
    }
    return false;
}

enum Command : uint8_t {
    GlobalSetup,
    GlobalSetdown,
    ParamsSetup,
    UpdateParamsUi,
    UserChangedParam,
    SmartFrame,
    PreRenderOnly,
    ClassicFrame,
    FrameSetupOnly,
    ArmAbort,
    ChangeParam,
    SmartRenderWithoutData,
    About,
    CommandKinds,
};

// Outputs above 64 x 64 pixels are not rendered. Every branch of the
// effect is reached with small frames, and each input must stay fast enough
// for the fuzzer to explore: a frame's cost grows with its pixels.
constexpr int64_t kMaxOutputPixels = int64_t(1) << 12;
// Frames with more gather work than this are stopped by an abort after a few
// polls, so that one input stays fast; smaller ones run to the end.
constexpr double kMaxWork = 3e4;

class Session {
public:
    explicit Session(ByteReader& in) : in_(in), host_({&EffectMain, &PluginDataEntryFunction2}) {}

    void run() {
        // The host loads the module and applies the effect before anything else.
        expect("global set-up", host_.globalSetup(), {PF_Err_NONE});
        expect("parameter set-up", host_.paramsSetup(), {PF_Err_NONE});
        for (int index : kSliders) host_.setSlider(index, readDouble(in_, host_.param(index).u.fs_d.value));
        for (int index : kPopups) host_.setPopup(index, readPopup(in_));
        host_.setCheckbox(kRepeatEdges, (in_.u8() & 1) != 0);
        host_.setAngle(kRotation, in_.i32());

        depth_ = in_.u8() % 3;
        const int32_t width = readSide(in_), height = readSide(in_);
        const int32_t padding = in_.u8() % 64;
        const int32_t originX = in_.i8(), originY = in_.i8();
        const PF_RationalScale dsx = readRatio(in_), dsy = readRatio(in_);
        const PF_RationalScale par = readRatio(in_);
        const uint8_t shapeTag = in_.u8();
        const int32_t shapeWidth = in_.u8() % 40, shapeHeight = in_.u8() % 40;
        const uint8_t requestTag = in_.u8();
        request_ = PF_LRect{in_.i16(), in_.i16(), in_.i16(), in_.i16()};
        if (requestTag % 2 == 0) request_.reset();
        const int pixelMode = in_.u8() % 3;
        const int commands = in_.u8() % 24;
        std::vector<uint8_t> script;
        for (int i = 0; i < commands; ++i) {
            script.push_back(in_.u8());
            script.push_back(in_.u8());
            script.push_back(in_.u8());
        }
        ByteReader& pool = in_;  // the rest, cycled

        input_ = std::make_unique<World>(width, height, depth_, padding);
        fillWorld(*input_, pixelMode, pool);
        inputNaN_ = holdsNaN(*input_);
        if (shapeTag % 2 == 1) {
            shape_ = std::make_unique<World>(shapeWidth, shapeHeight, depth_, padding % 8);
            fillWorld(*shape_, (pixelMode + 1) % 3, pool);
        }
        host_.setDownsample(dsx, dsy);
        host_.setPixelAspect(par);
        host_.setInput(input_.get(), originX, originY);
        host_.setShapeLayer(shape_.get());

        for (std::size_t i = 0; i < script.size(); i += 3)
            step(Command(script[i] % CommandKinds), script[i + 1], script[i + 2]);
        host_.abortAfterPolls(-1);
        expect("final global set-down", host_.globalSetdown(), {PF_Err_NONE});
        balanced("the end");
    }

private:
    void step(Command c, uint8_t a, uint8_t b) {
        switch (c) {
            case GlobalSetup:
                expect("global set-up", host_.globalSetup(), {PF_Err_NONE});
                break;
            case GlobalSetdown:
                expect("global set-down", host_.globalSetdown(), {PF_Err_NONE});
                break;
            case ParamsSetup: {
                // A second instance of the effect: the host keeps this one's values.
                std::vector<PF_ParamDef> kept(host_.params()[0], host_.params()[0] + 16);
                expect("parameter set-up", host_.paramsSetup(), {PF_Err_NONE});
                for (int i = 0; i < 16; ++i) host_.param(i) = kept[std::size_t(i)];
                break;
            }
            case UpdateParamsUi:
                expect("UI update", host_.command(PF_Cmd_UPDATE_PARAMS_UI), {PF_Err_NONE});
                break;
            case UserChangedParam: {
                // The About control (1) opens the dialog; every other one updates the UI.
                PF_UserChangedParamExtra extra{PF_ParamIndex(a % 17)};
                expect("user-changed parameter", host_.command(PF_Cmd_USER_CHANGED_PARAM, b % 2 ? &extra : nullptr),
                       {PF_Err_NONE});
                break;
            }
            case About:
                expect("About", host_.command(a % 2 ? PF_Cmd_DO_DIALOG : PF_Cmd_ABOUT), {PF_Err_NONE});
                break;
            case SmartFrame:
                smartFrame(a);
                break;
            case PreRenderOnly:
                preRenderOnly();
                break;
            case ClassicFrame:
            case FrameSetupOnly:
                classicFrame(c == ClassicFrame, a);
                break;
            case ArmAbort:
                host_.abortAfterPolls(a == 255 ? -1 : a % 16);
                break;
            case ChangeParam: {
                // A keyframe between two frames.
                const int index = 2 + a % 14;
                if (index == 11) break;
                if (index == kRepeatEdges)
                    host_.setCheckbox(index, b & 1);
                else if (index == kRotation)
                    host_.setAngle(index, PF_Fixed(int32_t(int8_t(b)) * 65536 * 45));
                else if (index == kQuality || index == kProcessing || index == kShape || index == kShapeChannel)
                    host_.setPopup(index, int8_t(b) % 12);
                else
                    host_.setSlider(index, double(int8_t(b)) * 8.0);
                break;
            }
            case SmartRenderWithoutData: {
                PF_SmartRenderInput input{};
                input.bitdepth = A_short(bits());
                // Callbacks the module must not reach without pre-render data.
                PF_SmartRenderCallbacks callbacks{
                    [](PF_ProgPtr, A_long, PF_EffectWorld**) -> PF_Err {
                        fail("layer pixels checked out without pre-render data");
                    },
                    [](PF_ProgPtr, A_long) -> PF_Err { fail("layer pixels checked in without pre-render data"); },
                    [](PF_ProgPtr, PF_EffectWorld**) -> PF_Err { fail("output checked out without pre-render data"); }};
                PF_SmartRenderExtra extra{&input, &callbacks};
                expect("smart render without pre-render data", host_.command(PF_Cmd_SMART_RENDER, &extra),
                       {PF_Err_INTERNAL_STRUCT_DAMAGED});
                break;
            }
            case CommandKinds:
                break;
        }
        balanced("a command");
    }

    int32_t bits() const { return depth_ == 2 ? 32 : depth_ == 1 ? 16 : 8; }

    // Pre-render alone, as a host does that then drops the frame.
    void preRenderOnly() {
        PF_PreRenderInput input{};
        input.output_request.rect = request_.value_or(PF_LRect{-100000, -100000, 100000, 100000});
        input.output_request.channel_mask = PF_ChannelMask_ARGB;
        input.bitdepth = A_short(bits());
        PF_PreRenderOutput output{};
        PF_PreRenderExtra extra{&input, &output, nullptr};
        const PF_Err err = host_.preRender(extra);
        expect("pre-render", err, {PF_Err_NONE});
        checkPreRender(output);
        output.delete_pre_render_data_func(output.pre_render_data);
    }

    // What pre-render gave, as a host can check it; the output's pixel count.
    static int64_t checkPreRender(const PF_PreRenderOutput& output) {
        if (output.pre_render_data == nullptr) fail("pre-render returned no data");
        if (output.delete_pre_render_data_func == nullptr) fail("pre-render data without a deletion function");
        const PF_LRect& r = output.result_rect;
        if (r.right < r.left || r.bottom < r.top) fail("pre-render: result rectangle turned inside out");
        const PF_LRect& m = output.max_result_rect;
        if (r.right > r.left && (r.left < m.left || r.top < m.top || r.right > m.right || r.bottom > m.bottom))
            fail("pre-render: result rectangle outside the maximum result rectangle");
        return int64_t(r.right - r.left) * int64_t(r.bottom - r.top);
    }

    // Gather work per output pixel, as far as the host can tell from the
    // values it holds (an overestimate is fine: it only arms an abort).
    double samplesPerPixel() {
        const int32_t quality = host_.param(kQuality).u.pd.value;
        if (quality >= 1 && quality <= 4) return 48.0 * (1 << (quality - 1));
        return 1000.0;
    }

    void armAbortFor(int64_t pixels, uint8_t polls) {
        if (double(pixels) * samplesPerPixel() > kMaxWork) host_.abortAfterPolls(polls % 4);
    }

    // The host drops a frame whose output is too large after its pre-render,
    // which is checked the same way as a pre-render alone.
    void smartFrame(uint8_t polls) {
        FrameRun run = host_.renderSmart(vesk::hostsim::depthForWorldCode(depth_), request_, nullptr,
                                         [this, polls](const PF_PreRenderOutput& output) {
                                             const int64_t pixels = checkPreRender(output);
                                             if (pixels > kMaxOutputPixels) return false;
                                             armAbortFor(pixels, polls);
                                             return true;
                                         });
        host_.abortAfterPolls(-1);
        expect("pre-render", run.setupErr, {PF_Err_NONE});
        if (run.dropped) return;
        expect("smart render", run.err, {PF_Err_NONE, PF_Interrupt_CANCEL});
        if (!run.outputCheckedOut) fail("smart render never checked the output out");
        checkOutput(*run.output);
    }

    void classicFrame(bool render, uint8_t polls) {
        if (depth_ == 2) return;  // the classic protocol has no float worlds
        PF_OutData& out = host_.outData();
        const PF_OutData saved = out;
        out.width = host_.inData().width;
        out.height = host_.inData().height;
        out.origin = {0, 0};
        const PF_Err err = host_.command(PF_Cmd_FRAME_SETUP);
        const int64_t pixels = int64_t(out.width) * int64_t(out.height);
        const bool sane = out.width >= 0 && out.height >= 0;
        out = saved;
        expect("frame set-up", err, {PF_Err_NONE});
        if (!sane) fail("frame set-up: negative output size");
        if (!render || pixels > kMaxOutputPixels) return;
        armAbortFor(pixels, polls);
        FrameRun run = host_.renderClassic(vesk::hostsim::depthForWorldCode(depth_));
        host_.abortAfterPolls(-1);
        expect("frame set-up", run.setupErr, {PF_Err_NONE});
        expect("render", run.err, {PF_Err_NONE, PF_Interrupt_CANCEL});
        checkOutput(*run.output);
    }

    // Reads the stored channels straight from the rows: the output is the
    // largest thing an input makes, and this scan runs for every frame.
    void checkOutput(const World& w) {
        if (!w.guardsIntact()) fail("written before or after the output world");
        if (!w.paddingIntact()) fail("written into the output world's row padding");
        const std::size_t channels = std::size_t(w.width()) * 4;
        for (int32_t y = 0; y < w.height(); ++y) {
            const uint8_t* row = w.row(y);
            // Unwritten pixels of an aborted frame hold the host's 0x5A filler, valid at every depth.
            if (w.depth() == 1) {
                for (std::size_t i = 0; i < channels; ++i) {
                    uint16_t v;
                    std::memcpy(&v, row + 2 * i, 2);
                    if (v > 32768) fail("16-bit output above 32768 at " + where(i, y));
                }
            } else if (w.depth() == 2 && !inputNaN_) {
                for (std::size_t i = 0; i < channels; ++i) {
                    float v;
                    std::memcpy(&v, row + 4 * i, 4);
                    if (std::isnan(v)) fail("NaN in a float output from an input without NaN at " + where(i, y));
                }
            }
        }
    }

    static std::string where(std::size_t channelIndex, int32_t y) {
        return std::to_string(channelIndex / 4) + "," + std::to_string(y);
    }

    void expect(const char* what, PF_Err err, std::initializer_list<PF_Err> allowed) {
        for (PF_Err a : allowed)
            if (err == a) return;
        fail(std::string(what) + " returned " + std::to_string(err) + " (message: " + host_.outData().return_msg + ")");
    }

    void balanced(const char* after) {
        const std::string imbalance = host_.ledger().imbalance();
        if (!imbalance.empty()) fail(std::string("ledger unbalanced after ") + after + ":\n" + imbalance);
    }

    ByteReader& in_;
    Host host_;
    int32_t depth_ = 0;
    std::optional<PF_LRect> request_;
    std::unique_ptr<World> input_, shape_;
    bool inputNaN_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    Session session(in);
    session.run();
    return 0;
}
