// One instance of the effect in an OpenFX host: its geometry answers and its render
#pragma once

#include "ofxsImageEffect.h"

namespace vesk::ports {

// The clips' names: the standard source and output, and the optional picture
// whose luminance or alpha is the Custom Layer aperture (General context).
inline constexpr const char* kShapeClipName = "Shape";

class SolvaneEffect final : public OFX::ImageEffect {
public:
    SolvaneEffect(OfxImageEffectHandle handle, OFX::ContextEnum context);

    void render(const OFX::RenderArguments& args) override;
    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) override;
    bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override;
    void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& rois) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& paramName) override;

private:
    OFX::Clip* source_ = nullptr;
    OFX::Clip* shape_ = nullptr;  // null in the Filter context
    OFX::Clip* output_ = nullptr;
};

}  // namespace vesk::ports
