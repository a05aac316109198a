// Fuzzes the decoding of HTTP answers of the service client: every result record through
// ParseWebResult (as the HTTP client hands them over), the version-name tables, the authoring tool's
// version table, the cluster member text and the network settings file. The first byte picks the
// decoder; the rest is the answer text.
#include "base/Log.h"
#include "base/HttpRequest.h"
#include "service/blocks/BlockClusterBuilder.h"
#include "service/blocks/BlockResults.h"
#include "service/catalogue/CatalogueResults.h"
#include "service/Network/WebResultExtension.h"
#include "service/NetworkSettings.h"
#include "service/versions/StudioVersionTable.h"
#include "service/versions/VelaPortal.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Tessel::Vela::Service;
using Network::WebResultExtension;

namespace {

template <class T> void Parse(const std::string& text) {
    auto finished = Tessel::Engine::HttpRequest::CreateCompleted(Tessel::Engine::HttpMethod::Get, "https://h.example/",
                                                                 Tessel::Engine::HttpResult::Success, 200, text);
    if (auto record = WebResultExtension::ParseWebResult<T>(*finished)) {
        // What was decoded must write back and decode again.
        (void)WebResultExtension::ParseWebResult<T>(
            *Tessel::Engine::HttpRequest::CreateCompleted(Tessel::Engine::HttpMethod::Get, "https://h.example/",
                                                          Tessel::Engine::HttpResult::Success, 200, record->ToJson()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Tessel::Engine::Log::SetEchoToStandardError(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 16) {
        case 0: Parse<Network::CloudServiceResult>(text); break;
        case 1: Parse<Network::LoginResult>(text); break;
        case 2: Parse<VelaCLSResult>(text); break;
        case 3: Parse<VelaBlocksListResult>(text); break;
        case 4: Parse<GetAnonymousServiceInfoResult>(text); break;
        case 5: Parse<GetARAnnotationListResult>(text); break;
        case 6: Parse<GetARAnnotationResult>(text); break;
        case 7: Parse<GetCLSBlockListResult>(text); break;
        case 8: Parse<GetCLSMapListResultV3>(text); break;
        case 9: Parse<GetBlockListResult>(text); break;
        case 10: Parse<GetBlockInfoResult>(text); break;
        case 11: Parse<BlocksPanoramaHDResult>(text); break;
        case 12: (void)VelaPortal::DecodeTable(text, "V", ""); break;
        case 13: StudioVersionTable::Instance().Decode(text); break;
        case 14: (void)BlockClusterBuilder::ClusterIds(text); break;
        case 15: (void)NetworkSettings::Parse(text); break;
        }
    } catch (const std::exception&) {
        // Rejected with an error: the expected outcome for bad input.
    }
    return 0;
}
