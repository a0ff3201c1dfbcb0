// Property sets and the property suite: every call is checked for a live handle, a known name, the right type and index
#include "property_store.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "host_ledger.h"

namespace vesk::ofxtest {
namespace {

LiveHandles& liveSets() {
    static LiveHandles sets;
    return sets;
}

const char* typeName(PropertyType t) {
    switch (t) {
        case PropertyType::String: return "a string";
        case PropertyType::Int: return "an int";
        case PropertyType::Double: return "a double";
        case PropertyType::Pointer: return "a pointer";
    }
    return "?";
}

// What the suite's C types are stored as.
template <class T>
struct Stored;
template <>
struct Stored<int> {
    using Type = int;
    static constexpr PropertyType kind = PropertyType::Int;
};
template <>
struct Stored<double> {
    using Type = double;
    static constexpr PropertyType kind = PropertyType::Double;
};
template <>
struct Stored<void*> {
    using Type = void*;
    static constexpr PropertyType kind = PropertyType::Pointer;
};
template <>
struct Stored<char*> {
    using Type = std::string;
    static constexpr PropertyType kind = PropertyType::String;
};
template <>
struct Stored<const char*> {
    using Type = std::string;
    static constexpr PropertyType kind = PropertyType::String;
};

template <class T>
T handOut(const std::variant<std::string, int, double, void*>& v) {
    if constexpr (std::is_same_v<T, char*>)
        // The text stays where it is until the property is written again, as
        // the standard promises the plug-in.
        return const_cast<char*>(std::get<std::string>(v).c_str());
    else
        return std::get<T>(v);
}

template <class T>
typename Stored<T>::Type takeIn(T value) {
    if constexpr (std::is_same_v<T, const char*>)
        return value != nullptr ? std::string(value) : std::string();
    else
        return value;
}

}  // namespace

void LiveHandles::add(const void* p) {
    const std::lock_guard<std::mutex> lock(lock_);
    live_.insert(p);
}

void LiveHandles::remove(const void* p) {
    const std::lock_guard<std::mutex> lock(lock_);
    live_.erase(p);
}

bool LiveHandles::contains(const void* p) const {
    const std::lock_guard<std::mutex> lock(lock_);
    return live_.count(p) != 0;
}

bool mayProbe(const std::string& name) {
    // What exists only where a host renders on a GPU other than through
    // OpenGL (support flags, the switch for a render, the queue or stream
    // and the image memory it hands over) or manages colour: a plug-in can
    // only find out whether a host does by asking. The thumbnail flag is an
    // in-argument the standard calls optional.
    static const std::array<const char*, 16> kOptional = {
        "OfxImageEffectPropCudaRenderSupported",  "OfxImageEffectPropCudaStreamSupported",
        "OfxImageEffectPropMetalRenderSupported", "OfxImageEffectPropOpenCLRenderSupported",
        "OfxImageEffectPropOpenCLSupported",      "OfxImageEffectPropCudaEnabled",
        "OfxImageEffectPropMetalEnabled",         "OfxImageEffectPropOpenCLEnabled",
        "OfxImageEffectPropOpenGLEnabled",        "OfxImageEffectPropCudaStream",
        "OfxImageEffectPropMetalCommandQueue",    "OfxImageEffectPropOpenCLCommandQueue",
        "OfxImageEffectPropOpenCLImage",          "OfxImageEffectPropColourManagementStyle",
        "OfxImageEffectPropColourManagementAvailableConfigs", "OfxImageEffectPropThumbnailRender"};
    return std::find(kOptional.begin(), kOptional.end(), name) != kOptional.end();
}

PropertySet::PropertySet(std::string what) : what_(std::move(what)) { liveSets().add(this); }

PropertySet::~PropertySet() { liveSets().remove(this); }

OfxPropertySetHandle PropertySet::handle() const {
    return reinterpret_cast<OfxPropertySetHandle>(const_cast<PropertySet*>(this));
}

PropertySet* PropertySet::find(OfxPropertySetHandle handle, const char* call, const char* property) {
    if (handle != nullptr && liveSets().contains(handle)) return reinterpret_cast<PropertySet*>(handle);
    ledger().violation(std::string(call) + "(\"" + (property != nullptr ? property : "(null)") +
                       "\") on a handle that is not a live property set");
    return nullptr;
}

std::string PropertySet::what() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return what_;
}

void PropertySet::setWhat(std::string what) {
    const std::lock_guard<std::mutex> lock(lock_);
    what_ = std::move(what);
}

void PropertySet::add(const std::string& name, PropertyType type, std::vector<Value> values, int dimension,
                      Access access) {
    const std::lock_guard<std::mutex> lock(lock_);
    Property* p = lookup(name);
    if (p == nullptr) {
        properties_.push_back(Property{name});
        p = &properties_.back();
    }
    p->type = type;
    p->dimension = dimension;
    p->access = access;
    p->initial = values;
    p->values = std::move(values);
}

void PropertySet::addStrings(const std::string& name, std::vector<std::string> values, int dimension, Access access) {
    add(name, PropertyType::String, std::vector<Value>(values.begin(), values.end()), dimension, access);
}
void PropertySet::addInts(const std::string& name, std::vector<int> values, int dimension, Access access) {
    add(name, PropertyType::Int, std::vector<Value>(values.begin(), values.end()), dimension, access);
}
void PropertySet::addDoubles(const std::string& name, std::vector<double> values, int dimension, Access access) {
    add(name, PropertyType::Double, std::vector<Value>(values.begin(), values.end()), dimension, access);
}
void PropertySet::addString(const std::string& name, std::string value, Access access) {
    addStrings(name, {std::move(value)}, 1, access);
}
void PropertySet::addInt(const std::string& name, int value, Access access) { addInts(name, {value}, 1, access); }
void PropertySet::addDouble(const std::string& name, double value, Access access) {
    addDoubles(name, {value}, 1, access);
}
void PropertySet::addPointer(const std::string& name, void* value, Access access) {
    add(name, PropertyType::Pointer, {Value(value)}, 1, access);
}

void PropertySet::copyFrom(const PropertySet& from, Access access) {
    std::vector<Property> copied;
    {
        const std::lock_guard<std::mutex> lock(from.lock_);
        copied = from.properties_;
    }
    for (Property& p : copied) add(p.name, p.type, std::move(p.values), p.dimension, access);
}

void PropertySet::setAccess(const std::string& name, Access access) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (Property* p = lookup(name)) p->access = access;
}

PropertySet::Property* PropertySet::lookup(const std::string& name) {
    for (Property& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

const PropertySet::Property* PropertySet::lookup(const std::string& name) const {
    for (const Property& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

template <class T>
void PropertySet::write(const std::string& name, T value, int index) {
    const std::lock_guard<std::mutex> lock(lock_);
    Property* p = lookup(name);
    if (p == nullptr || index < 0 || (p->dimension != 0 && index >= p->dimension) ||
        std::size_t(index) > p->values.size()) {
        ledger().violation("test host: writes \"" + name + "\" [" + std::to_string(index) + "] of " + what_ +
                           ", which has no such value");
        return;
    }
    if (std::size_t(index) == p->values.size()) p->values.emplace_back();
    p->values[std::size_t(index)] = std::move(value);
}

void PropertySet::setString(const std::string& name, const std::string& value, int index) {
    write<std::string>(name, value, index);
}
void PropertySet::setInt(const std::string& name, int value, int index) { write<int>(name, value, index); }
void PropertySet::setDouble(const std::string& name, double value, int index) { write<double>(name, value, index); }
void PropertySet::setPointer(const std::string& name, void* value, int index) { write<void*>(name, value, index); }

template <class T>
void PropertySet::writeAll(const std::string& name, const std::vector<T>& values) {
    const std::lock_guard<std::mutex> lock(lock_);
    Property* p = lookup(name);
    if (p == nullptr || (p->dimension != 0 && int(values.size()) != p->dimension)) {
        ledger().violation("test host: writes " + std::to_string(values.size()) + " values of \"" + name + "\" of " +
                           what_);
        return;
    }
    p->values.assign(values.begin(), values.end());
}

void PropertySet::setStrings(const std::string& name, const std::vector<std::string>& values) { writeAll(name, values); }
void PropertySet::setInts(const std::string& name, const std::vector<int>& values) { writeAll(name, values); }
void PropertySet::setDoubles(const std::string& name, const std::vector<double>& values) { writeAll(name, values); }

bool PropertySet::has(const std::string& name) const {
    const std::lock_guard<std::mutex> lock(lock_);
    return lookup(name) != nullptr;
}

int PropertySet::dimension(const std::string& name) const {
    const std::lock_guard<std::mutex> lock(lock_);
    const Property* p = lookup(name);
    return p != nullptr ? int(p->values.size()) : -1;
}

std::optional<PropertyType> PropertySet::type(const std::string& name) const {
    const std::lock_guard<std::mutex> lock(lock_);
    const Property* p = lookup(name);
    if (p == nullptr) return std::nullopt;
    return p->type;
}

template <class T>
std::optional<T> PropertySet::read(const std::string& name, int index) const {
    const std::lock_guard<std::mutex> lock(lock_);
    const Property* p = lookup(name);
    if (p == nullptr || index < 0 || std::size_t(index) >= p->values.size()) return std::nullopt;
    if (const T* v = std::get_if<T>(&p->values[std::size_t(index)])) return *v;
    return std::nullopt;
}

std::optional<std::string> PropertySet::string(const std::string& name, int index) const {
    return read<std::string>(name, index);
}
std::optional<int> PropertySet::integer(const std::string& name, int index) const { return read<int>(name, index); }
std::optional<double> PropertySet::number(const std::string& name, int index) const {
    return read<double>(name, index);
}
std::optional<void*> PropertySet::pointer(const std::string& name, int index) const {
    return read<void*>(name, index);
}

template <class T>
std::vector<T> PropertySet::readAll(const std::string& name) const {
    const std::lock_guard<std::mutex> lock(lock_);
    std::vector<T> all;
    if (const Property* p = lookup(name))
        for (const Value& v : p->values)
            if (const T* t = std::get_if<T>(&v)) all.push_back(*t);
    return all;
}

std::vector<std::string> PropertySet::strings(const std::string& name) const { return readAll<std::string>(name); }
std::vector<int> PropertySet::integers(const std::string& name) const { return readAll<int>(name); }
std::vector<double> PropertySet::numbers(const std::string& name) const { return readAll<double>(name); }

std::vector<std::string> PropertySet::names() const {
    const std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::string> all;
    for (const Property& p : properties_) all.push_back(p.name);
    return all;
}

void PropertySet::fault(const char* call, const char* name, const std::string& what) const {
    // Called with lock_ held: what_ is read directly.
    ledger().violation(std::string(call) + "(\"" + name + "\") on " + what_ + ": " + what);
}

template <class T>
const PropertySet::Property* PropertySet::readable(const char* call, const char* name, OfxStatus& refusal) const {
    const Property* p = lookup(name);
    if (p == nullptr) {
        if (!mayProbe(name)) fault(call, name, "no such property on this set");
        refusal = kOfxStatErrUnknown;
    } else if (p->type != Stored<T>::kind) {
        fault(call, name, std::string("the property is ") + typeName(p->type));
        refusal = kOfxStatErrValue;
        p = nullptr;
    }
    return p;
}

template <class T>
PropertySet::Property* PropertySet::writable(const char* call, const char* name, OfxStatus& refusal) {
    Property* p = lookup(name);
    if (p == nullptr) {
        fault(call, name, "no such property on this set");
        refusal = kOfxStatErrUnknown;
    } else if (p->type != Stored<T>::kind) {
        fault(call, name, std::string("the property is ") + typeName(p->type));
        refusal = kOfxStatErrValue;
        p = nullptr;
    } else if (p->access == Access::PluginReads) {
        fault(call, name, "the plug-in may only read this property here");
        refusal = kOfxStatErrValue;
        p = nullptr;
    }
    return p;
}

template <class T>
OfxStatus PropertySet::pluginGet(const char* call, const char* name, int index, T* value) const {
    if (name == nullptr || value == nullptr) {
        ledger().violation(std::string(call) + " with a null name or a null place for the value");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    OfxStatus refusal = kOfxStatOK;
    const Property* p = readable<T>(call, name, refusal);
    if (p == nullptr) return refusal;
    if (index < 0 || std::size_t(index) >= p->values.size()) {
        fault(call, name, "index " + std::to_string(index) + " of " + std::to_string(p->values.size()) + " values");
        return kOfxStatErrBadIndex;
    }
    *value = handOut<T>(p->values[std::size_t(index)]);
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::pluginGetN(const char* call, const char* name, int count, T* values) const {
    if (name == nullptr || values == nullptr) {
        ledger().violation(std::string(call) + " with a null name or a null place for the values");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    OfxStatus refusal = kOfxStatOK;
    const Property* p = readable<T>(call, name, refusal);
    if (p == nullptr) return refusal;
    if (count < 0 || std::size_t(count) > p->values.size()) {
        fault(call, name, std::to_string(count) + " values asked for, " + std::to_string(p->values.size()) + " there");
        return kOfxStatErrBadIndex;
    }
    for (int i = 0; i < count; ++i) values[i] = handOut<T>(p->values[std::size_t(i)]);
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::pluginSet(const char* call, const char* name, int index, T value) {
    if (name == nullptr) {
        ledger().violation(std::string(call) + " with a null name");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    OfxStatus refusal = kOfxStatOK;
    Property* p = writable<T>(call, name, refusal);
    if (p == nullptr) return refusal;
    // A property of any dimension grows by one value at a time, as choice
    // options and supported contexts are appended.
    const bool fits = index >= 0 && (p->dimension == 0 ? std::size_t(index) <= p->values.size() : index < p->dimension);
    if (!fits) {
        fault(call, name,
              "index " + std::to_string(index) + " of " +
                  (p->dimension == 0 ? std::to_string(p->values.size()) + " values (growing one at a time)"
                                     : std::to_string(p->dimension) + " values"));
        return kOfxStatErrBadIndex;
    }
    if (std::size_t(index) == p->values.size()) p->values.emplace_back();
    p->values[std::size_t(index)] = takeIn<T>(value);
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::pluginSetN(const char* call, const char* name, int count, const T* values) {
    if (name == nullptr || (values == nullptr && count > 0)) {
        ledger().violation(std::string(call) + " with a null name or null values");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    OfxStatus refusal = kOfxStatOK;
    Property* p = writable<T>(call, name, refusal);
    if (p == nullptr) return refusal;
    if (count < 0 || (p->dimension != 0 && count > p->dimension)) {
        fault(call, name, std::to_string(count) + " values for a property of " + std::to_string(p->dimension));
        return kOfxStatErrBadIndex;
    }
    if (p->dimension == 0) p->values.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) p->values[std::size_t(i)] = takeIn<T>(values[i]);
    return kOfxStatOK;
}

OfxStatus PropertySet::pluginReset(const char* name) {
    if (name == nullptr) {
        ledger().violation("propReset with a null name");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    Property* p = lookup(name);
    if (p == nullptr) {
        fault("propReset", name, "no such property on this set");
        return kOfxStatErrUnknown;
    }
    if (p->access == Access::PluginReads) {
        fault("propReset", name, "the plug-in may only read this property here");
        return kOfxStatErrValue;
    }
    p->values = p->initial;
    return kOfxStatOK;
}

OfxStatus PropertySet::pluginDimension(const char* name, int* count) const {
    if (name == nullptr || count == nullptr) {
        ledger().violation("propGetDimension with a null name or a null place for the count");
        return kOfxStatErrValue;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    const Property* p = lookup(name);
    if (p == nullptr) {
        if (!mayProbe(name)) fault("propGetDimension", name, "no such property on this set");
        return kOfxStatErrUnknown;
    }
    *count = int(p->values.size());
    return kOfxStatOK;
}

namespace {

// The suite: find the live set, then let it check the rest.
template <class T>
OfxStatus getOne(const char* call, OfxPropertySetHandle h, const char* name, int index, T* value) {
    PropertySet* set = PropertySet::find(h, call, name);
    return set != nullptr ? set->pluginGet(call, name, index, value) : kOfxStatErrBadHandle;
}

template <class T>
OfxStatus getMany(const char* call, OfxPropertySetHandle h, const char* name, int count, T* values) {
    PropertySet* set = PropertySet::find(h, call, name);
    return set != nullptr ? set->pluginGetN(call, name, count, values) : kOfxStatErrBadHandle;
}

template <class T>
OfxStatus setOne(const char* call, OfxPropertySetHandle h, const char* name, int index, T value) {
    PropertySet* set = PropertySet::find(h, call, name);
    return set != nullptr ? set->pluginSet(call, name, index, value) : kOfxStatErrBadHandle;
}

template <class T>
OfxStatus setMany(const char* call, OfxPropertySetHandle h, const char* name, int count, const T* values) {
    PropertySet* set = PropertySet::find(h, call, name);
    return set != nullptr ? set->pluginSetN(call, name, count, values) : kOfxStatErrBadHandle;
}

OfxStatus propSetPointer(OfxPropertySetHandle h, const char* name, int index, void* value) {
    return setOne<void*>("propSetPointer", h, name, index, value);
}
OfxStatus propSetString(OfxPropertySetHandle h, const char* name, int index, const char* value) {
    return setOne<const char*>("propSetString", h, name, index, value);
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char* name, int index, double value) {
    return setOne<double>("propSetDouble", h, name, index, value);
}
OfxStatus propSetInt(OfxPropertySetHandle h, const char* name, int index, int value) {
    return setOne<int>("propSetInt", h, name, index, value);
}
OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* name, int count, void* const* values) {
    return setMany<void*>("propSetPointerN", h, name, count, values);
}
OfxStatus propSetStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* values) {
    return setMany<const char*>("propSetStringN", h, name, count, values);
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* name, int count, const double* values) {
    return setMany<double>("propSetDoubleN", h, name, count, values);
}
OfxStatus propSetIntN(OfxPropertySetHandle h, const char* name, int count, const int* values) {
    return setMany<int>("propSetIntN", h, name, count, values);
}
OfxStatus propGetPointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
    return getOne<void*>("propGetPointer", h, name, index, value);
}
OfxStatus propGetString(OfxPropertySetHandle h, const char* name, int index, char** value) {
    return getOne<char*>("propGetString", h, name, index, value);
}
OfxStatus propGetDouble(OfxPropertySetHandle h, const char* name, int index, double* value) {
    return getOne<double>("propGetDouble", h, name, index, value);
}
OfxStatus propGetInt(OfxPropertySetHandle h, const char* name, int index, int* value) {
    return getOne<int>("propGetInt", h, name, index, value);
}
OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* name, int count, void** values) {
    return getMany<void*>("propGetPointerN", h, name, count, values);
}
OfxStatus propGetStringN(OfxPropertySetHandle h, const char* name, int count, char** values) {
    return getMany<char*>("propGetStringN", h, name, count, values);
}
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* name, int count, double* values) {
    return getMany<double>("propGetDoubleN", h, name, count, values);
}
OfxStatus propGetIntN(OfxPropertySetHandle h, const char* name, int count, int* values) {
    return getMany<int>("propGetIntN", h, name, count, values);
}
OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
    PropertySet* set = PropertySet::find(h, "propReset", name);
    return set != nullptr ? set->pluginReset(name) : kOfxStatErrBadHandle;
}
OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
    PropertySet* set = PropertySet::find(h, "propGetDimension", name);
    return set != nullptr ? set->pluginDimension(name, count) : kOfxStatErrBadHandle;
}

const OfxPropertySuiteV1 kPropertySuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,      propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString,   propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,     propReset,       propGetDimension};

}  // namespace

const OfxPropertySuiteV1& propertySuite() { return kPropertySuite; }

}  // namespace vesk::ofxtest
