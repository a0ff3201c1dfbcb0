// The property suite's calls behind types, with the host's status turned into a failure that names the property
#include "ports/ofx/property_set.h"

#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {
namespace {

// Every property call goes through here: the words are put together only
// when the host refused.
void check(OfxStatus status, const char* verb, const char* name) {
    if (status != kOfxStatOK) checkHostCall(status, std::string(verb) + " the property", name);
}

}  // namespace

void PropertySet::setString(const char* name, const std::string& value, int index) const {
    check(suite_->propSetString(handle_, name, index, value.c_str()), "set", name);
}
void PropertySet::setInt(const char* name, int value, int index) const {
    check(suite_->propSetInt(handle_, name, index, value), "set", name);
}
void PropertySet::setDouble(const char* name, double value, int index) const {
    check(suite_->propSetDouble(handle_, name, index, value), "set", name);
}
void PropertySet::setPointer(const char* name, void* value, int index) const {
    check(suite_->propSetPointer(handle_, name, index, value), "set", name);
}
void PropertySet::setDoubles(const char* name, const double* values, int count) const {
    check(suite_->propSetDoubleN(handle_, name, count, values), "set", name);
}
void PropertySet::setInts(const char* name, const int* values, int count) const {
    check(suite_->propSetIntN(handle_, name, count, values), "set", name);
}

std::string PropertySet::getString(const char* name, int index) const {
    char* value = nullptr;
    check(suite_->propGetString(handle_, name, index, &value), "read", name);
    return value != nullptr ? std::string(value) : std::string();
}
int PropertySet::getInt(const char* name, int index) const {
    int value = 0;
    check(suite_->propGetInt(handle_, name, index, &value), "read", name);
    return value;
}
double PropertySet::getDouble(const char* name, int index) const {
    double value = 0.0;
    check(suite_->propGetDouble(handle_, name, index, &value), "read", name);
    return value;
}
void* PropertySet::getPointer(const char* name, int index) const {
    void* value = nullptr;
    check(suite_->propGetPointer(handle_, name, index, &value), "read", name);
    return value;
}
OfxPointD PropertySet::getPointD(const char* name) const {
    OfxPointD p{};
    check(suite_->propGetDoubleN(handle_, name, 2, &p.x), "read", name);
    return p;
}
OfxRectD PropertySet::getRectD(const char* name) const {
    OfxRectD r{};
    check(suite_->propGetDoubleN(handle_, name, 4, &r.x1), "read", name);
    return r;
}
OfxRectI PropertySet::getRectI(const char* name) const {
    OfxRectI r{};
    check(suite_->propGetIntN(handle_, name, 4, &r.x1), "read", name);
    return r;
}

std::optional<std::string> PropertySet::optionalString(const char* name, int index) const {
    char* value = nullptr;
    if (suite_->propGetString(handle_, name, index, &value) != kOfxStatOK || value == nullptr) return std::nullopt;
    return std::string(value);
}
std::optional<int> PropertySet::optionalInt(const char* name, int index) const {
    int value = 0;
    if (suite_->propGetInt(handle_, name, index, &value) != kOfxStatOK) return std::nullopt;
    return value;
}
std::optional<double> PropertySet::optionalDouble(const char* name, int index) const {
    double value = 0.0;
    if (suite_->propGetDouble(handle_, name, index, &value) != kOfxStatOK) return std::nullopt;
    return value;
}
std::optional<void*> PropertySet::optionalPointer(const char* name, int index) const {
    void* value = nullptr;
    if (suite_->propGetPointer(handle_, name, index, &value) != kOfxStatOK) return std::nullopt;
    return value;
}
int PropertySet::dimension(const char* name) const {
    int count = 0;
    check(suite_->propGetDimension(handle_, name, &count), "count", name);
    return count;
}

PropertySet effectProperties(const HostSuites& suites, OfxImageEffectHandle effect) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = suites.effect->getPropertySet(effect, &props);
    return PropertySet(*suites.property, handedBack(status, props));
}

OfxParamSetHandle effectParams(const HostSuites& suites, OfxImageEffectHandle effect) {
    OfxParamSetHandle params = nullptr;
    const OfxStatus status = suites.effect->getParamSet(effect, &params);
    return handedBack(status, params);
}

}  // namespace vesk::ports
