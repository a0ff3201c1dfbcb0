// Typed access to one of the host's property sets, failing as an action does when the host refuses
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ports/ofx/host_suites.h"

namespace vesk::ports {

// A property set and the suite that reads it. Every getter that does not say
// "optional" throws OfxFailure when the host refuses, naming the property.
class PropertySet {
public:
    PropertySet(const OfxPropertySuiteV1& suite, OfxPropertySetHandle handle) : suite_(&suite), handle_(handle) {}

    OfxPropertySetHandle handle() const { return handle_; }

    void setString(const char* name, const std::string& value, int index = 0) const;
    void setInt(const char* name, int value, int index = 0) const;
    void setDouble(const char* name, double value, int index = 0) const;
    void setPointer(const char* name, void* value, int index = 0) const;
    void setDoubles(const char* name, const double* values, int count) const;
    void setInts(const char* name, const int* values, int count) const;

    std::string getString(const char* name, int index = 0) const;
    int getInt(const char* name, int index = 0) const;
    double getDouble(const char* name, int index = 0) const;
    void* getPointer(const char* name, int index = 0) const;
    OfxPointD getPointD(const char* name) const;
    OfxRectD getRectD(const char* name) const;
    OfxRectI getRectI(const char* name) const;

    // For properties a host may leave out: nothing when it does.
    std::optional<std::string> optionalString(const char* name, int index = 0) const;
    std::optional<int> optionalInt(const char* name, int index = 0) const;
    std::optional<double> optionalDouble(const char* name, int index = 0) const;
    std::optional<void*> optionalPointer(const char* name, int index = 0) const;
    int dimension(const char* name) const;

private:
    const OfxPropertySuiteV1* suite_;
    OfxPropertySetHandle handle_;
};

// The property set and the parameter set of an effect descriptor or instance.
PropertySet effectProperties(const HostSuites& suites, OfxImageEffectHandle effect);
OfxParamSetHandle effectParams(const HostSuites& suites, OfxImageEffectHandle effect);

}  // namespace vesk::ports
