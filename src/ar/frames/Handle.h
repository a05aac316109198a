// Handle<Data>: the receiver-released reference behind the AR layer's frames, images and camera
// parameters. Whoever obtains a handle (from an event argument's accessor, a response, ...) owns it
// and calls Release() right after use; Share() gives a second, independently released handle to the
// same data for keeping longer. Handles are move-only, so ownership is always visible in the code.
//
// Misuse is caught: releasing twice, using a handle after releasing it, or using an empty
// (default-constructed or moved-from) one calls the misuse handler — in debug builds the default
// handler aborts with a message naming the fix; in optimised builds it logs an error and the call
// still reads the data, which stays valid until the handle object itself is destroyed. A handle
// destroyed without Release() is counted as leaked (its memory is freed all the same).
// HandleDiagnostics gives the counts, so tests can prove that code releases what it takes.
//
// Thread affinity: a handle belongs to one thread at a time; the data behind it is immutable and may
// be shared across threads. The counters are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Tessel::AR {

enum class HandleKind { OutputFrame, InputFrame, Image, CameraParameters };
inline constexpr int HandleKindCount = 4;
std::string_view ToString(HandleKind kind);

class HandleDiagnostics {
public:
    // Handles created and neither released nor destroyed yet.
    static std::int64_t Outstanding();
    static std::int64_t Outstanding(HandleKind kind);
    // Handles destroyed without Release(), since the process started.
    static std::int64_t Leaked();
    static std::int64_t Leaked(HandleKind kind);
    // Misuses reported since the process started.
    static std::int64_t Misuses();

    using MisuseHandler = std::function<void(HandleKind kind, std::string_view problem)>;
    // Replaces the misuse handler; returns the previous one. An empty handler restores the default.
    static MisuseHandler SetMisuseHandler(MisuseHandler handler);

    // Used by Handle.
    static void Created(HandleKind kind);
    static void Released(HandleKind kind);
    static void Dropped(HandleKind kind);
    static void Misuse(HandleKind kind, std::string_view problem);
};

template <typename Data, HandleKind Kind> class Handle {
public:
    Handle() = default;
    explicit Handle(std::shared_ptr<const Data> target) : data(std::move(target)), live(data != nullptr) {
        if (live) HandleDiagnostics::Created(Kind);
    }
    Handle(Handle&& other) noexcept
        : data(std::move(other.data)),
          live(std::exchange(other.live, false)),
          released(std::exchange(other.released, false)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (live) HandleDiagnostics::Dropped(Kind);
            data = std::move(other.data);
            live = std::exchange(other.live, false);
            released = std::exchange(other.released, false);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (live) HandleDiagnostics::Dropped(Kind);
    }

    // Gives the resource back. Releasing twice is a misuse.
    void Release() {
        if (!live) {
            HandleDiagnostics::Misuse(Kind, released ? "released twice" : "released while empty");
            return;
        }
        live = false;
        released = true;
        HandleDiagnostics::Released(Kind);
    }
    // True between creation and Release().
    bool isLive() const { return live; }
    explicit operator bool() const { return live; }

protected:
    // A new handle to the same data, released on its own.
    std::shared_ptr<const Data> ShareData(const char* operation) const {
        Check(operation);
        return data;
    }
    const Data& Get(const char* operation) const {
        Check(operation);
        return *data;
    }

private:
    void Check(const char* operation) const {
        if (live) [[likely]] {
            return;
        }
        HandleDiagnostics::Misuse(Kind, std::string(operation) + (released ? " after release" : " on an empty handle"));
        if (!data) throw std::logic_error(std::string(ToString(Kind)) + " handle is empty");
    }

    std::shared_ptr<const Data> data;
    bool live = false;
    bool released = false;
};

}  // namespace Tessel::AR
