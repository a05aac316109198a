// The server's open connections and who gets to keep one, so that no client can lock the others
// out: at most `MaxConnections` in all and `MaxPerAddress` per client address. A new connection
// that would pass a bound takes the place of the oldest idle one (connected, no request begun), or
// failing that of the oldest one still receiving a request (a slow sender); connections whose
// request is being answered are never taken. From `MaxConnections - Reserve` on, idle connections
// make way for each new one, so the last `Reserve` places stay for clients that come while the
// others are busy. A connection that finds no place is refused at once instead of waiting.
//
// Thread-safe: the accepting thread admits, each connection's loop reports its state and removes
// it; taking a place shuts the old connection's socket (its loop then ends it). A connection reports
// through its Place without the table's lock, so that loops never wait for each other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Tessel::Vela::LocalCloud {

struct ConnectionPolicy {
    std::size_t MaxConnections = 1024;
    std::size_t MaxPerAddress = 512;
    std::size_t Reserve = 32;
};

enum class ConnectionState { Idle, Receiving, Working };

class ConnectionTable {
public:
    // A connection's entry as its own loop reports to it.
    class Place {
    public:
        Place(std::atomic<std::uint64_t>& clock, std::uint64_t since) : clock(clock), since(since) {}
        // The connection is in `state` as of now (also when it stays in it: an idle connection that
        // has just been answered is younger than one that has sent nothing for long).
        void Report(ConnectionState now) {
            state.store(now, std::memory_order_relaxed);
            since.store(clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ConnectionState State() const { return state.load(std::memory_order_relaxed); }
        std::uint64_t Since() const { return since.load(std::memory_order_relaxed); }

    private:
        std::atomic<std::uint64_t>& clock;
        std::atomic<ConnectionState> state{ConnectionState::Idle};
        std::atomic<std::uint64_t> since;
    };

    explicit ConnectionTable(ConnectionPolicy policy);

    // Registers connection `id` (socket `fd`, client `address`) when it may stay, shutting the
    // sockets of those it replaces; false when it must be refused. A new connection starts Idle.
    bool Admit(std::uint64_t id, int fd, const std::string& address);
    void SetState(std::uint64_t id, ConnectionState state);
    // The place of an admitted connection, valid until Remove(id); nullptr when it is not there.
    Place* PlaceOf(std::uint64_t id);
    // Forgets the connection; call before its socket is closed.
    void Remove(std::uint64_t id);
    // Shuts every socket (the server stops) and refuses further connections.
    void ShutAll();

    std::size_t Open() const;
    // Connections replaced so far and connections refused so far.
    std::uint64_t Replaced() const;
    std::uint64_t Refused() const;

private:
    struct Entry {
        Entry(int fd, std::string address, std::atomic<std::uint64_t>& clock, std::uint64_t since)
            : Fd(fd), Address(std::move(address)), Reported(clock, since) {}
        int Fd;
        std::string Address;
        Place Reported;        // state and the order of its last report
        bool Leaving = false;  // socket shut; its loop has not removed it yet
    };
    // The oldest connection in `state` (of `address`, when given) that is not leaving, or nullptr.
    Entry* Oldest(ConnectionState state, const std::string* address);
    bool Replace(ConnectionState first, const std::string* address, bool alsoReceiving);
    void Forget(const std::string& address);  // one staying connection of `address` fewer

    ConnectionPolicy policy;
    mutable std::mutex lock;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::unordered_map<std::string, std::size_t> perAddress;  // staying connections per address
    std::size_t staying = 0;                                  // entries not leaving
    std::atomic<std::uint64_t> clock{0};
    std::uint64_t replaced = 0;
    std::uint64_t refused = 0;
    bool closed = false;
};

}  // namespace Tessel::Vela::LocalCloud
