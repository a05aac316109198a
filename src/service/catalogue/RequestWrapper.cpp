#include "service/catalogue/RequestWrapper.h"

#include "base/Log.h"
#include "service/blocks/BlocksPanoramaHDTable.h"
#include "service/versions/StudioVersionTable.h"
#include "service/versions/VelaPortal.h"

#include <memory>

namespace Tessel::Vela::Service {

void RequestWrapper::Run(std::array<Step, 3> steps, Done done) {
    struct State {
        std::array<Optional<bool>, 3> results;
        Done done;
        bool reported = false;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i]([state, i](bool ok) {
            if (state->results[i].OnSome() || state->reported) return;  // a step reports once
            state->results[i] = Optional<bool>::CreateSome(ok);
            bool all = true;
            for (const auto& result : state->results) {
                if (result.OnNone()) return;
                all = all && result.Value();
            }
            state->reported = true;
            if (state->done) state->done(all);
        });
    }
}

RequestWrapper::Step RequestWrapper::StudioTableStep(bool isStudio, ServiceKind kind, std::string versionString,
                                                     NetworkSettings settings) {
    return [isStudio, kind, versionString = std::move(versionString), settings = std::move(settings)](Done report) {
        if (!isStudio) {
            report(true);
            return;
        }
        auto check = [kind, versionString, report](bool ok) {
            auto& table = StudioVersionTable::Instance();
            if (ok && ((kind == ServiceKind::CLS && table.IsCLSBlocked(versionString)) ||
                       (kind == ServiceKind::Blocks && table.IsBlocksBlocked(versionString)))) {
                Engine::Log::Error("工具版本过低");
                ok = false;
            }
            report(ok);
        };
        auto& table = StudioVersionTable::Instance();
        if (table.LatestVersion.OnSome()) {
            table.Update(settings);
            check(true);
        } else {
            table.Get(settings, check);
        }
    };
}

namespace {

RequestWrapper::Step TableStep(Optional<VersionMapper>& (*holder)(),
                               void (*fetch)(const NetworkSettings&, VelaPortal::TableCallback),
                               NetworkSettings settings) {
    return [holder, fetch, settings = std::move(settings)](RequestWrapper::Done report) {
        if (holder().OnSome()) {
            report(true);
            return;
        }
        fetch(settings, [report](Optional<VersionMapper> mapper) { report(mapper.OnSome()); });
    };
}

}  // namespace

RequestWrapper::Step RequestWrapper::CLSTableStep(NetworkSettings settings) {
    return TableStep(&VelaPortal::CLSMapper, &VelaPortal::GetCLSTable, std::move(settings));
}

RequestWrapper::Step RequestWrapper::BlocksTableStep(NetworkSettings settings) {
    return TableStep(&VelaPortal::BlocksMapper, &VelaPortal::GetBlocksTable, std::move(settings));
}

RequestWrapper::Step RequestWrapper::BlockTableStep(NetworkSettings settings) {
    return TableStep(&VelaPortal::BlockMapper, &VelaPortal::GetBlockTable, std::move(settings));
}

RequestWrapper::Step RequestWrapper::PanoramaStep(bool isStudio, NetworkSettings settings) {
    return [isStudio, settings = std::move(settings)](Done report) {
        if (!isStudio) {
            report(true);
            return;
        }
        BlocksPanoramaHDTable::Instance().Get(settings, [report](bool) { report(true); });
    };
}

Network::PreparationStep RequestWrapper::ForDevCenter(bool isStudio, const NetworkSettings& settings) {
    return [isStudio, settings](Done done) {
        Run({StudioTableStep(isStudio, ServiceKind::None, {}, settings), CLSTableStep(settings),
             BlocksTableStep(settings)},
            std::move(done));
    };
}

Network::PreparationStep RequestWrapper::ForCLS(bool isStudio, std::string versionString,
                                                const NetworkSettings& settings) {
    return [isStudio, versionString = std::move(versionString), settings](Done done) {
        Run({StudioTableStep(isStudio, ServiceKind::CLS, versionString, settings), BlockTableStep(settings),
             PanoramaStep(isStudio, settings)},
            std::move(done));
    };
}

Network::PreparationStep RequestWrapper::ForBlocks(bool isStudio, std::string versionString,
                                                   const NetworkSettings& settings) {
    return [isStudio, versionString = std::move(versionString), settings](Done done) {
        Run({StudioTableStep(isStudio, ServiceKind::Blocks, versionString, settings), BlockTableStep(settings),
             PanoramaStep(isStudio, settings)},
            std::move(done));
    };
}

}  // namespace Tessel::Vela::Service
