// BlockAnswerCollector: counts the block information answers of one listed page and reports the
// collected records once every request has answered, good or failed. Records are appended in the
// order the answers arrive. A failed answer (none, non-zero status, or a block that cannot be
// described) adds nothing. Shared by the answers' callbacks. Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/BlockClusterData.h"
#include "service/Network/PageInfo.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Tessel::Vela::Service {

class BlockAnswerCollector {
public:
    using Callback = std::function<void(Optional<std::vector<BlockClusterData>>, Optional<Network::PageInfo>)>;

    BlockAnswerCollector(std::size_t expected, Network::PageInfo page, Callback callback)
        : expected(expected), page(page), callback(std::move(callback)) {}

    void Add(BlockClusterData record) {
        records.push_back(std::move(record));
        Count();
    }
    void Failed() { Count(); }

private:
    void Count() {
        if (++answered != expected) return;
        if (callback) callback(Optional<std::vector<BlockClusterData>>::CreateSome(std::move(records)),
                               Optional<Network::PageInfo>::CreateSome(page));
    }

    std::size_t expected;
    std::size_t answered = 0;
    Network::PageInfo page;
    Callback callback;
    std::vector<BlockClusterData> records;
};

}  // namespace Tessel::Vela::Service
