// A small table of values by name, looked up without building a string
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::hostsim {

// Every host call and every checkout looks a name up, and a command uses a few
// dozen names at most: a flat list allocates once per name and never per
// lookup, where a tree or a hash table would allocate a node per name and
// a string per lookup of a longer literal. Names are told apart by their hash
// first, so that a lookup compares text once: many names share a length
// ("param:1", "param:2"), and under the sanitizers and the fuzzer every text
// comparison goes through their checks.
template <class Value>
class NameTable {
public:
    struct Entry {
        std::size_t hash;
        std::string name;
        Value value;
    };

    NameTable() { entries_.reserve(64); }

    // The entry for name, made (value-initialized) on first use.
    Value& operator[](std::string_view name) {
        const std::size_t hash = hashOf(name);
        if (Value* found = find(name, hash)) return *found;
        return entries_.emplace_back(Entry{hash, std::string(name), Value{}}).value;
    }
    Value* find(std::string_view name) { return find(name, hashOf(name)); }
    const Value* find(std::string_view name) const { return const_cast<NameTable*>(this)->find(name); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() { entries_.clear(); }

private:
    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
    Value* find(std::string_view name, std::size_t hash) {
        for (Entry& entry : entries_)
            if (entry.hash == hash && entry.name == name) return &entry.value;
        return nullptr;
    }

    std::vector<Entry> entries_;
};

}  // namespace vesk::hostsim
