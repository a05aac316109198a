// HttpClientSettings: how the engine's HTTP client connects — the extra certificate authority to
// trust, host redirections, time-outs, the overall deadline, the connection budget per host and the
// network threads. A plain value; the client copies it (HttpClient::Configure) and applies it to
// every exchange started afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tessel::Engine {

struct HttpClientSettings {
    // A PEM file of certificate authorities trusted in addition to the system's; empty: system only.
    // Certificates are always verified; there is deliberately no switch to turn verification off.
    std::string caFile;
    // Redirections in curl's CONNECT_TO form "host:port:address:port": a request for host:port is
    // connected to address:port while the URL, the Host header and the certificate name stay unchanged.
    std::vector<std::string> connectTo;
    // Seconds allowed for opening a connection (TCP and TLS); 0 means curl's own default.
    long connectTimeoutSeconds = 15;
    // An exchange that moves no byte for this many seconds fails; 0 disables the check.
    long stallTimeoutSeconds = 60;
    // Seconds an exchange may take from start to end (connection, request and the whole answer), so
    // that a server dripping a few bytes now and then cannot hold it for ever; 0 disables the check.
    long deadlineSeconds = 600;
    // Largest answer body kept in memory; a larger one ends the exchange as a connection error
    // (announced lengths are refused before the body comes). 0: no limit.
    std::uint64_t maxAnswerBytes = 256ull * 1024 * 1024;
    // At most this many connections per host; further exchanges wait for a free one (HTTP/2 servers
    // multiplex many exchanges over one connection anyway). 0: unlimited.
    long maxConnectionsPerHost = 8;
    // Network threads, each with its own share of the connection budget per host (together they never
    // open more than maxConnectionsPerHost); more threads than connections get nothing to do. Read
    // once, when the client starts with its first exchange; at least 1, at most 8.
    long networkThreads = 3;
    // Sent as User-Agent.
    std::string userAgent = "VelaToolbox";
};

}  // namespace Tessel::Engine
