#include "net/ConnectionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Tessel::Vela::LocalCloud::ConnectionPolicy;
using Tessel::Vela::LocalCloud::ConnectionTable;

// Sockets are not needed to decide who stays: -1 makes the shut of a replaced one a no-op.
constexpr int NoSocket = -1;

// A client that keeps a pool of connections (the toolbox keeps 8 per host) must keep them all on a
// server with a small limit: the reserve for newcomers is a share of the places, not nearly all.
TEST(ConnectionTableTest, APooledClientKeepsItsConnectionsUnderASmallLimit) {
    struct Case {
        ConnectionPolicy policy;
        int pooled;
    };
    const Case cases[] = {
        {{.MaxConnections = 16, .MaxPerAddress = 16, .Reserve = 32}, 8},
        {{.MaxConnections = 4, .MaxPerAddress = 4, .Reserve = 32}, 3},
        {{.MaxConnections = 1024, .MaxPerAddress = 512, .Reserve = 32}, 8},
    };
    for (const Case& c : cases) {
        ConnectionTable table(c.policy);
        for (int i = 0; i < c.pooled; ++i)
            EXPECT_TRUE(table.Admit(static_cast<std::uint64_t>(i), NoSocket, "127.0.0.1"));
        EXPECT_EQ(table.Replaced(), 0u) << c.policy.MaxConnections;
        EXPECT_EQ(table.Open(), static_cast<std::size_t>(c.pooled));
    }
}

// Past the places outside the reserve, an idle connection still makes way for each newcomer.
TEST(ConnectionTableTest, PastTheSharedPlacesIdleConnectionsMakeWay) {
    ConnectionTable table({.MaxConnections = 16, .MaxPerAddress = 16, .Reserve = 32});
    for (std::uint64_t i = 0; i < 12; ++i) ASSERT_TRUE(table.Admit(i, NoSocket, "10.0.0.1"));
    EXPECT_EQ(table.Replaced(), 0u);
    EXPECT_TRUE(table.Admit(12, NoSocket, "10.0.0.2"));
    EXPECT_EQ(table.Replaced(), 1u);
}

}  // namespace
