// The Lens plug-in tests' references: the Lens engine on the same pixels, through the ports' conversion of the same values
#include "lens_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ports/common/float_pixels.h"
#include "ports/common/lens_control_values.h"
#include "render/lens_frame.h"

namespace vesk::ofxtest {
namespace {

using ports::ControlKind;
using ports::LensControl;
using ports::lensControlInfo;

ports::FloatPixels alphaFirstCopy(const Picture& p) {
    ports::FloatPixels f(Rect{0, 0, p.width, p.height});
    std::memcpy(f.data(), p.rgba.data(), p.rgba.size() * sizeof(float));
    ports::alphaFirst(f.data(), f.pixelCount());
    return f;
}

}  // namespace

std::string lensParamName(LensControl c) {
    std::string n(lensControlInfo(c).name);
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

double lensChoice(LensControl c, std::string_view name) {
    const ports::LensControlInfo& info = lensControlInfo(c);
    for (std::size_t i = 0; i < info.choices.size(); ++i)
        if (info.choices[i] == name) return double(i + 1);
    ADD_FAILURE() << "no choice " << name << " for " << info.name;
    return 0.0;
}

void applyLens(Instance& instance, const std::vector<LensSetting>& settings) {
    for (const LensSetting& s : settings) {
        const std::string name = lensParamName(s.control);
        bool ok = false;
        switch (lensControlInfo(s.control).kind) {
            case ControlKind::Number:
            case ControlKind::Angle: ok = instance.setDouble(name, s.value); break;
            case ControlKind::Whole: ok = instance.setInt(name, int(s.value)); break;
            case ControlKind::Choice: ok = instance.setChoice(name, int(s.value) - 1); break;
            case ControlKind::Switch: ok = instance.setBool(name, s.value != 0.0); break;
        }
        EXPECT_TRUE(ok) << "no parameter " << name << " of the control's type";
    }
}

Picture paintedDepth(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float v = 1.0f - float((x * 6) / w) / 5.0f;
            float* px = p.at(x, y);
            px[0] = px[1] = px[2] = v;
            px[3] = 1.0f;
        }
    return p;
}

Picture zPass(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float d = 1.0f + 8.0f * float(y) / float(std::max(1, h - 1));
            float* px = p.at(x, y);
            px[0] = px[1] = px[2] = d;
            px[3] = 1.0f;
        }
    return p;
}

Picture lensEngineRender(const Picture& source, const std::vector<LensSetting>& settings, ports::LayerSize layer,
                         const Picture* shape, const Picture* depth) {
    ports::LensControlValues values;
    for (const LensSetting& s : settings) values.set(s.control, s.value);
    const LensSettings ls = values.lensSettings(layer.width, layer.height, depth != nullptr);
    const Rect result = ports::resultRect(layer, ls.base);
    ports::FloatPixels in = alphaFirstCopy(source);
    RenderInputs inputs;
    inputs.source = in.view();
    ports::FloatPixels shapePixels, depthPixels;
    if (shape != nullptr) {
        shapePixels = alphaFirstCopy(*shape);
        inputs.shapeLayer = shapePixels.view();
        inputs.shapeWidth = shape->width;
        inputs.shapeHeight = shape->height;
    }
    if (depth != nullptr) {
        depthPixels = alphaFirstCopy(*depth);
        inputs.depth = depthPixels.view();
        inputs.depthWidth = depth->width;
        inputs.depthHeight = depth->height;
    }
    ports::FloatPixels out(result);
    EXPECT_TRUE(renderLensFrame(inputs, out.view(), ls, ports::layerRenderContext(layer), nullptr));
    ports::alphaLast(out.data(), out.pixelCount());
    Picture p(result.width(), result.height(), result.left, result.top);
    std::memcpy(p.rgba.data(), out.data(), p.rgba.size() * sizeof(float));
    return p;
}

Picture storedAtDepth(const Picture& p, const std::string& depth) {
    if (depth == kOfxBitDepthFloat) return p;
    const float levels = depth == kOfxBitDepthByte ? 255.0f : 65535.0f;
    Picture out = p;
    for (float& v : out.rgba) v = float(std::lround(std::clamp(v, 0.0f, 1.0f) * levels)) / levels;
    return out;
}

}  // namespace vesk::ofxtest
