// BlockAnswerCollector: counts the block information answers of one listed page and reports the
// collected records once every request has answered, good or failed. Records are appended in the
// order the answers arrive. A failed answer (none, non-zero status, or a block that cannot be
// described) adds nothing to the list; it is kept as a BlockLoss, handed to the optional loss
// callback just before the list, so a caller can say what is missing. Shared by the answers'
// callbacks. Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/blocks/BlockClusterData.h"
#include "service/Network/PageInfo.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

// A listed map left out of a block list: its block id and why.
struct BlockLoss {
    std::string blockId;
    std::string reason;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("blockId", self.blockId);
        visit("reason", self.reason);
    }
};
// The maps a page listed and those of them left out (called only when some were).
using BlockLossCallback = std::function<void(std::size_t listed, const std::vector<BlockLoss>& lost)>;

class BlockAnswerCollector {
public:
    // Why a block information answer is not usable; empty when it is.
    template <class Result> static std::string AnswerProblem(const std::shared_ptr<Result>& answer) {
        if (!answer) return "no answer";
        if (answer->StatusCode() != 0) return "status " + std::to_string(answer->StatusCode()) + ": " + answer->Msg();
        if (answer->result.OnNone()) return "an answer without a result";
        return {};
    }

    using Callback = std::function<void(Optional<std::vector<BlockClusterData>>, Optional<Network::PageInfo>)>;

    BlockAnswerCollector(std::size_t expected, Network::PageInfo page, Callback callback,
                         BlockLossCallback onLoss = nullptr)
        : expected(expected), page(page), callback(std::move(callback)), onLoss(std::move(onLoss)) {}

    void Add(BlockClusterData record) {
        records.push_back(std::move(record));
        Count();
    }
    void Failed(std::string blockId, std::string reason) {
        lost.push_back({std::move(blockId), std::move(reason)});
        Count();
    }

private:
    void Count() {
        if (++answered != expected) return;
        if (onLoss && !lost.empty()) onLoss(expected, lost);
        if (callback)
            callback(Optional<std::vector<BlockClusterData>>::CreateSome(std::move(records)),
                     Optional<Network::PageInfo>::CreateSome(page));
    }

    std::size_t expected;
    std::size_t answered = 0;
    Network::PageInfo page;
    Callback callback;
    BlockLossCallback onLoss;
    std::vector<BlockClusterData> records;
    std::vector<BlockLoss> lost;
};

}  // namespace Tessel::Vela::Service
