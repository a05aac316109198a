#include "net/ConnectionTable.h"

#include <sys/socket.h>

#include <tuple>

namespace Tessel::Vela::LocalCloud {

ConnectionTable::ConnectionTable(ConnectionPolicy givenPolicy) : policy(givenPolicy) {
    if (policy.MaxConnections < 1) policy.MaxConnections = 1;
    // The reserve is a share of the places, never most of them: with a small limit (16 workers) a
    // reserve of 15 would make every second connection of a pooled client replace the first.
    if (policy.Reserve > policy.MaxConnections / 4) policy.Reserve = policy.MaxConnections / 4;
    if (policy.MaxPerAddress < 1) policy.MaxPerAddress = 1;
}

ConnectionTable::Entry* ConnectionTable::Oldest(ConnectionState state, const std::string* address) {
    Entry* oldest = nullptr;
    for (auto& [id, entry] : entries) {
        if (entry.Leaving || entry.Reported.State() != state) continue;
        if (address != nullptr && entry.Address != *address) continue;
        if (oldest == nullptr || entry.Reported.Since() < oldest->Reported.Since()) oldest = &entry;
    }
    return oldest;
}

void ConnectionTable::Forget(const std::string& address) {
    auto count = perAddress.find(address);
    if (count != perAddress.end() && --count->second == 0) perAddress.erase(count);
}

bool ConnectionTable::Replace(ConnectionState first, const std::string* address, bool alsoReceiving) {
    Entry* victim = Oldest(first, address);
    if (victim == nullptr && alsoReceiving) victim = Oldest(ConnectionState::Receiving, address);
    if (victim == nullptr) return false;
    victim->Leaving = true;
    --staying;
    Forget(victim->Address);
    ::shutdown(victim->Fd, SHUT_RDWR);
    ++replaced;
    return true;
}

bool ConnectionTable::Admit(std::uint64_t id, int fd, const std::string& address) {
    std::lock_guard guard(lock);
    auto refuse = [&] {
        ++refused;
        return false;
    };
    if (closed) return refuse();
    const auto held = perAddress.find(address);
    if (held != perAddress.end() && held->second >= policy.MaxPerAddress &&
        !Replace(ConnectionState::Idle, &address, true))
        return refuse();
    if (staying >= policy.MaxConnections - policy.Reserve) {
        const bool full = staying >= policy.MaxConnections;
        if (!Replace(ConnectionState::Idle, nullptr, full) && full) return refuse();
    }
    entries.emplace(std::piecewise_construct, std::forward_as_tuple(id),
                    std::forward_as_tuple(fd, address, clock, clock.fetch_add(1, std::memory_order_relaxed) + 1));
    ++staying;
    ++perAddress[address];
    return true;
}

void ConnectionTable::SetState(std::uint64_t id, ConnectionState state) {
    std::lock_guard guard(lock);
    auto it = entries.find(id);
    if (it == entries.end() || it->second.Reported.State() == state) return;
    it->second.Reported.Report(state);
}

ConnectionTable::Place* ConnectionTable::PlaceOf(std::uint64_t id) {
    std::lock_guard guard(lock);
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second.Reported;
}

void ConnectionTable::Remove(std::uint64_t id) {
    std::lock_guard guard(lock);
    auto it = entries.find(id);
    if (it == entries.end()) return;
    if (!it->second.Leaving) {
        --staying;
        Forget(it->second.Address);
    }
    entries.erase(it);
}

void ConnectionTable::ShutAll() {
    std::lock_guard guard(lock);
    closed = true;
    for (auto& [id, entry] : entries) ::shutdown(entry.Fd, SHUT_RDWR);
}

std::size_t ConnectionTable::Open() const {
    std::lock_guard guard(lock);
    return staying;
}

std::uint64_t ConnectionTable::Replaced() const {
    std::lock_guard guard(lock);
    return replaced;
}

std::uint64_t ConnectionTable::Refused() const {
    std::lock_guard guard(lock);
    return refused;
}

}  // namespace Tessel::Vela::LocalCloud
