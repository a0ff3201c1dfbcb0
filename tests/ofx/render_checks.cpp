// The OpenFX tests' fixture and references: the render core and `solvane render` beside the plug-in
#include "render_checks.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "ports/common/control_values.h"
#include "ports/common/float_pixels.h"
#ifdef SOLVANE_PATH
#include "tests/cli/cli_support.h"
#endif

namespace vesk::ofxtest {
namespace {

using ports::Control;
using ports::controlInfo;

::testing::AssertionResult nothingIn(const std::vector<std::string>& found, const char* what) {
    if (found.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << found.size() << " " << what << ":";
    for (const std::string& f : found) failure << "\n  " << f;
    return failure;
}

// The plug-in is unloaded once, after the last test, and must then hold
// nothing of the host's.
class UnloadAfterTheLastTest final : public ::testing::Environment {
public:
    void TearDown() override {
        ledger().clearRecords();
        Host::finish();
        EXPECT_TRUE(nothingIn(ledger().violations(), "faults at unload"));
        EXPECT_EQ(ledger().liveImages.load(), 0);
    }
};

[[maybe_unused]] ::testing::Environment* const unloadAfterTheLastTest =
    ::testing::AddGlobalTestEnvironment(new UnloadAfterTheLastTest);

#ifdef SOLVANE_PATH
clitest::Exr toExr(const Picture& p) {
    clitest::Exr e;
    e.width = p.width;
    e.height = p.height;
    e.rgba = p.rgba;
    return e;
}

Picture fromExr(const clitest::Exr& e) {
    Picture p(e.width, e.height, e.dataX - e.displayX, e.dataY - e.displayY);
    p.rgba = e.rgba;
    return p;
}

std::vector<std::string> cliArguments(const std::vector<Setting>& settings) {
    std::vector<std::string> args;
    for (const Setting& s : settings) {
        const ports::ControlInfo& info = controlInfo(s.control);
        const std::string name(info.name);
        std::ostringstream v;
        v.precision(17);
        switch (info.kind) {
            case ports::ControlKind::Switch: args.push_back((s.value != 0.0 ? "--" : "--no-") + name); continue;
            case ports::ControlKind::Choice: v << info.choices[std::size_t(s.value) - 1]; break;
            default: v << s.value; break;
        }
        args.push_back("--" + name);
        args.push_back(v.str());
    }
    return args;
}
#endif

}  // namespace

void OfxHostTest::SetUp() {
    ledger().clearRecords();
    ledger().refuseMemory = false;
    // The first test of a process loads and describes the plug-in; what that
    // leaves allocated is the plug-in's until it is unloaded.
    const Host& host = Host::shared();
    firstBlock_ = ledger().nextBlock();
    ASSERT_EQ(host.problem(), "");
}

void OfxHostTest::TearDown() {
    ledger().refuseMemory = false;
    EXPECT_TRUE(nothingIn(ledger().violations(), "faults of the plug-in"));
    EXPECT_EQ(ledger().liveImages.load(), 0) << "images the plug-in fetched and never released";
    EXPECT_TRUE(nothingIn(ledger().liveBlocksSince(firstBlock_), "memory blocks never freed"));
    ledger().clearRecords();
}

std::string paramName(Control c) {
    std::string n(controlInfo(c).name);
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
}

double choice(Control c, std::string_view name) { return ports::choiceByName(controlInfo(c), name); }

std::unique_ptr<Instance> newInstance(const std::string& context) {
    OfxStatus status = kOfxStatOK;
    auto instance = Host::shared().create(context, &status);
    if (!instance)
        ADD_FAILURE() << "no instance of " << VESK_OFX_PLUGIN_ID << " in context " << context << " (status " << status
                      << "): " << lastError();
    return instance;
}

Picture sourcePicture(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            float* px = p.at(x, y);
            const float a = (x + y) % 7 == 0 ? 0.5f : 1.0f;
            const bool speck = (x * 7 + y * 3) % 23 == 0;
            px[0] = a * (speck ? 4.0f : 0.1f + 0.02f * float(x % 9));
            px[1] = a * (speck ? 3.0f : 0.15f + 0.01f * float(y % 11));
            px[2] = a * (speck ? 0.5f : 0.2f);
            px[3] = a;
        }
    return p;
}

Picture letterF() {
    static const char* rows[] = {"#######", "#......", "#......", "#####..", "#......", "#......", "#......"};
    Picture p(7, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const float v = rows[y][x] == '#' ? 1.0f : 0.0f;
            float* px = p.at(x, y);
            px[0] = px[1] = px[2] = v;
            px[3] = 1.0f;
        }
    return p;
}

Picture halved(const Picture& p) {
    Picture h(p.width / 2, p.height / 2);
    for (int32_t y = 0; y < h.height; ++y)
        for (int32_t x = 0; x < h.width; ++x)
            for (int c = 0; c < 4; ++c)
                h.at(x, y)[c] = (p.at(2 * x, 2 * y)[c] + p.at(2 * x + 1, 2 * y)[c] + p.at(2 * x, 2 * y + 1)[c] +
                                 p.at(2 * x + 1, 2 * y + 1)[c]) /
                                4.0f;
    return h;
}

void apply(Instance& instance, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        const std::string name = paramName(s.control);
        bool ok = false;
        switch (controlInfo(s.control).kind) {
            case ports::ControlKind::Number:
            case ports::ControlKind::Angle: ok = instance.setDouble(name, s.value); break;
            case ports::ControlKind::Whole: ok = instance.setInt(name, int(s.value)); break;
            case ports::ControlKind::Choice: ok = instance.setChoice(name, int(s.value) - 1); break;
            case ports::ControlKind::Switch: ok = instance.setBool(name, s.value != 0.0); break;
        }
        EXPECT_TRUE(ok) << "no parameter " << name << " of the control's type";
    }
}

Picture coreRender(const Picture& source, const std::vector<Setting>& settings, ports::LayerSize layer,
                   const Picture* shape) {
    ports::ControlValues values;
    for (const Setting& s : settings) values.set(s.control, s.value);
    RenderSettings rs = values.renderSettings();
    // The plug-in renders on the processor path; so must its reference, also
    // where a Direct3D 11 device is there (Windows, Wine with a display).
    rs.cpuOnly = 1;
    const Rect result = ports::resultRect(layer, rs);
    ports::FloatPixels in(Rect{0, 0, source.width, source.height});
    std::memcpy(in.data(), source.rgba.data(), source.rgba.size() * sizeof(float));
    ports::alphaFirst(in.data(), in.pixelCount());
    ports::FloatPixels shapePixels;
    if (shape != nullptr) {
        shapePixels = ports::FloatPixels(Rect{0, 0, shape->width, shape->height});
        std::memcpy(shapePixels.data(), shape->rgba.data(), shape->rgba.size() * sizeof(float));
        ports::alphaFirst(shapePixels.data(), shapePixels.pixelCount());
    }
    ports::FloatPixels out(result);
    ports::renderLayer(layer, in.view(), shapePixels.view(), out.view(), rs);
    ports::alphaLast(out.data(), out.pixelCount());
    Picture p(result.width(), result.height(), result.left, result.top);
    std::memcpy(p.rgba.data(), out.data(), p.rgba.size() * sizeof(float));
    return p;
}

Picture referenceRender(const Picture& source, const std::vector<Setting>& settings, const Picture* shape) {
#ifndef SOLVANE_PATH
    return coreRender(source, settings, ports::LayerSize{source.width, source.height}, shape);
#else
    clitest::TempDir dir;
    clitest::writeExr(dir.file("in.exr"), toExr(source), false);
    std::vector<std::string> args{"render", dir.file("in.exr"), dir.file("out.exr"), "--quiet"};
    if (shape != nullptr) {
        clitest::writeExr(dir.file("shape.exr"), toExr(*shape), false);
        args.insert(args.end(), {"--shape-layer", dir.file("shape.exr")});
    }
    for (const std::string& a : cliArguments(settings)) args.push_back(a);
    const clitest::RunResult r = clitest::runSolvane(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return {};
    return fromExr(clitest::readExr(dir.file("out.exr")));
#endif
}

OfxStatus renderAll(Instance& instance, OfxPointD scale, Picture& out) {
    OfxRectI rod{};
    const OfxStatus s = instance.regionOfDefinitionPixels(scale, rod);
    if (s != kOfxStatOK && s != kOfxStatReplyDefault) return s;
    return instance.render(rod, scale, out);
}

::testing::AssertionResult samePixels(const Picture& got, const Picture& want, double levels) {
    if (got.width != want.width || got.height != want.height || got.left != want.left || got.top != want.top)
        return ::testing::AssertionFailure() << "picture " << got.width << "x" << got.height << " at (" << got.left
                                             << ", " << got.top << "), expected " << want.width << "x" << want.height
                                             << " at (" << want.left << ", " << want.top << ")";
    for (std::size_t i = 0; i < got.rgba.size(); ++i) {
        const float g = got.rgba[i], w = want.rgba[i];
        const bool same = levels == 0.0 ? std::memcmp(&g, &w, sizeof g) == 0 : std::abs(g - w) * levels <= 1.0 + 1e-3;
        if (!same) {
            const std::size_t p = i / 4;
            return ::testing::AssertionFailure() << "pixel (" << int(p % std::size_t(got.width)) + got.left << ", "
                                                 << int(p / std::size_t(got.width)) + got.top << ") channel " << i % 4
                                                 << ": " << g << ", expected " << w;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string lastError() { return ledger().lastError(); }

}  // namespace vesk::ofxtest
