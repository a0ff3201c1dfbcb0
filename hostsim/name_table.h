// A small table of values by name, looked up without building a string
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::hostsim {

// Every host call and every checkout looks a name up, and a command uses a few
// dozen names at most: a flat list allocates once per name and never per
// lookup, where a tree or a hash table would allocate a node per name and
// a string per lookup of a longer literal.
template <class Value>
class NameTable {
public:
    NameTable() { entries_.reserve(64); }

    // The entry for name, made (value-initialized) on first use.
    Value& operator[](std::string_view name) {
        if (Value* found = find(name)) return *found;
        return entries_.emplace_back(std::string(name), Value{}).second;
    }
    Value* find(std::string_view name) {
        for (auto& [key, value] : entries_)
            if (key == name) return &value;
        return nullptr;
    }
    const Value* find(std::string_view name) const { return const_cast<NameTable*>(this)->find(name); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace vesk::hostsim
