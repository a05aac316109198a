// OrderedTable<V>: a string-keyed table that keeps its entries in insertion order. Setting a key
// again replaces the value and keeps the entry's place. Used for request headers, query tables and
// form tables, whose order is what goes on the wire. A value type; not thread-safe.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Vela::Service::Network {

template <class V> class OrderedTable {
public:
    using Entry = std::pair<std::string, V>;

    OrderedTable() = default;
    OrderedTable(std::initializer_list<Entry> entries) {
        for (const auto& [key, value] : entries) Set(key, value);
    }

    // Adds the entry at the end, or replaces the value of an existing key in place.
    void Set(std::string_view key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
        } else {
            items.emplace_back(std::string(key), std::move(value));
        }
    }
    bool Remove(std::string_view key) {
        auto it = std::find_if(items.begin(), items.end(), [&](const Entry& entry) { return entry.first == key; });
        if (it == items.end()) return false;
        items.erase(it);
        return true;
    }
    V* Find(std::string_view key) {
        for (auto& entry : items) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    const V* Find(std::string_view key) const { return const_cast<OrderedTable*>(this)->Find(key); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    const std::vector<Entry>& entries() const { return items; }

    bool operator==(const OrderedTable&) const = default;

private:
    std::vector<Entry> items;
};

using StringTable = OrderedTable<std::string>;
// Binary parts of a form: part name -> bytes.
using BytesTable = OrderedTable<std::string>;

}  // namespace Tessel::Vela::Service::Network
