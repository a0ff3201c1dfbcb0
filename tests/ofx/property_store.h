// The test host's property sets: typed, dimensioned values, and the property suite that checks every call the plug-in makes
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "ofxCore.h"
#include "ofxProperty.h"

namespace vesk::ofxtest {

// The handles the host hands out, so that a suite can tell a live one from a
// stale or made-up one before it looks behind it.
class LiveHandles {
public:
    void add(const void* p);
    void remove(const void* p);
    bool contains(const void* p) const;

private:
    mutable std::mutex lock_;
    std::unordered_set<const void*> live_;
};

enum class PropertyType { String, Int, Double, Pointer };

// What the plug-in may do with a property; the host may always write.
enum class Access { PluginWrites, PluginReads };

// One property set. The host defines every property a set has before the
// plug-in sees it, as the standard lists them for that kind of object, so a
// plug-in's call on any other name is a fault the suite records.
class PropertySet {
public:
    // `what` names the set in the ledger: "the plug-in descriptor", ...
    explicit PropertySet(std::string what);
    ~PropertySet();
    PropertySet(const PropertySet&) = delete;
    PropertySet& operator=(const PropertySet&) = delete;

    OfxPropertySetHandle handle() const;
    // The live set behind a handle; null, and a violation naming `call`, when
    // there is none.
    static PropertySet* find(OfxPropertySetHandle handle, const char* call, const char* property);

    std::string what() const;
    void setWhat(std::string what);

    // Defines a property with its values (which propReset restores), its
    // dimension (0: any number of values) and what the plug-in may do.
    void addStrings(const std::string& name, std::vector<std::string> values, int dimension,
                    Access access = Access::PluginReads);
    void addInts(const std::string& name, std::vector<int> values, int dimension, Access access = Access::PluginReads);
    void addDoubles(const std::string& name, std::vector<double> values, int dimension,
                    Access access = Access::PluginReads);
    void addString(const std::string& name, std::string value, Access access = Access::PluginReads);
    void addInt(const std::string& name, int value, Access access = Access::PluginReads);
    void addDouble(const std::string& name, double value, Access access = Access::PluginReads);
    void addPointer(const std::string& name, void* value, Access access = Access::PluginReads);
    // Every property of `from`, values included, with `access` for all.
    void copyFrom(const PropertySet& from, Access access);
    void setAccess(const std::string& name, Access access);

    // The host's own writes and reads: not checked against the plug-in's
    // rules, never recorded. A write to a name the set lacks is a fault of
    // the host, recorded as one.
    void setString(const std::string& name, const std::string& value, int index = 0);
    void setInt(const std::string& name, int value, int index = 0);
    void setDouble(const std::string& name, double value, int index = 0);
    void setPointer(const std::string& name, void* value, int index = 0);
    void setStrings(const std::string& name, const std::vector<std::string>& values);
    void setInts(const std::string& name, const std::vector<int>& values);
    void setDoubles(const std::string& name, const std::vector<double>& values);

    bool has(const std::string& name) const;
    int dimension(const std::string& name) const;  // -1 when there is no such property
    std::optional<PropertyType> type(const std::string& name) const;
    std::optional<std::string> string(const std::string& name, int index = 0) const;
    std::optional<int> integer(const std::string& name, int index = 0) const;
    std::optional<double> number(const std::string& name, int index = 0) const;
    std::optional<void*> pointer(const std::string& name, int index = 0) const;
    std::vector<std::string> strings(const std::string& name) const;
    std::vector<int> integers(const std::string& name) const;
    std::vector<double> numbers(const std::string& name) const;
    std::vector<std::string> names() const;

    // The plug-in's side, behind the suite's functions.
    template <class T>
    OfxStatus pluginGet(const char* call, const char* name, int index, T* value) const;
    template <class T>
    OfxStatus pluginGetN(const char* call, const char* name, int count, T* values) const;
    template <class T>
    OfxStatus pluginSet(const char* call, const char* name, int index, T value);
    template <class T>
    OfxStatus pluginSetN(const char* call, const char* name, int count, const T* values);
    OfxStatus pluginReset(const char* name);
    OfxStatus pluginDimension(const char* name, int* count) const;

private:
    using Value = std::variant<std::string, int, double, void*>;
    struct Property {
        std::string name;
        PropertyType type = PropertyType::Int;
        int dimension = 1;
        Access access = Access::PluginReads;
        std::vector<Value> values;
        std::vector<Value> initial;
    };

    void add(const std::string& name, PropertyType type, std::vector<Value> values, int dimension, Access access);
    Property* lookup(const std::string& name);
    const Property* lookup(const std::string& name) const;
    // The property a plug-in's call may read or write as a T, or null with
    // the status that refuses it, the fault recorded. Called with lock_ held.
    template <class T>
    const Property* readable(const char* call, const char* name, OfxStatus& refusal) const;
    template <class T>
    Property* writable(const char* call, const char* name, OfxStatus& refusal);
    template <class T>
    std::optional<T> read(const std::string& name, int index) const;
    template <class T>
    void write(const std::string& name, T value, int index);
    template <class T>
    std::vector<T> readAll(const std::string& name) const;
    template <class T>
    void writeAll(const std::string& name, const std::vector<T>& values);
    // Records a fault of the plug-in's call on this set.
    void fault(const char* call, const char* name, const std::string& what) const;

    mutable std::mutex lock_;
    std::string what_;
    std::vector<Property> properties_;  // few per set: a search is as quick as a map
};

// The property suite, version 1, over the host's sets.
const OfxPropertySuiteV1& propertySuite();

// Properties a plug-in may ask for only to learn whether the host has them:
// a miss on these is no fault. Kept to the few the standard makes optional.
bool mayProbe(const std::string& name);

}  // namespace vesk::ofxtest
