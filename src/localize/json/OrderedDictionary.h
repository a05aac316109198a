// OrderedDictionary<T>: a dictionary from string keys to values that keeps insertion order.
//
// The record JSON form writes a dictionary's members in the order the keys were first added, and the
// timing table of a localization answer relies on a key keeping its first place when its value is
// replaced later. The dictionaries of records are small (a handful of timings), so lookup is a linear
// scan over a vector: cheaper than hashing at these sizes, and the order comes for free.
//
// Ownership: owns its keys and values. Thread affinity: none (a plain value).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Vela::Validation::Data {

template <class T> class OrderedDictionary {
public:
    using Entry = std::pair<std::string, T>;

    // Sets the value of `key`: a new key goes to the end, an existing key keeps its place.
    void Set(std::string_view key, T value) {
        if (T* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        entries.emplace_back(std::string(key), std::move(value));
    }

    // The value of `key`, or null when the key is not in the dictionary.
    T* Find(std::string_view key) {
        for (auto& entry : entries) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    const T* Find(std::string_view key) const { return const_cast<OrderedDictionary*>(this)->Find(key); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear() { entries.clear(); }

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

    bool operator==(const OrderedDictionary&) const = default;

private:
    std::vector<Entry> entries;
};

}  // namespace Tessel::Vela::Validation::Data
