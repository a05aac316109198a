#include "service/versions/VelaPortal.h"

#include "base/Log.h"
#include "service/Network/DevCenterRequest.h"
#include "service/Network/WebResultExtension.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <memory>
#include <stdexcept>

namespace Tessel::Vela::Service {

using namespace Network;

Optional<VersionMapper>& VelaPortal::CLSMapper() {
    static Optional<VersionMapper> mapper;
    return mapper;
}

Optional<VersionMapper>& VelaPortal::BlocksMapper() {
    static Optional<VersionMapper> mapper;
    return mapper;
}

Optional<VersionMapper>& VelaPortal::BlockMapper() {
    static Optional<VersionMapper> mapper;
    return mapper;
}

void VelaPortal::Clear() {
    CLSMapper() = Optional<VersionMapper>::CreateNone();
    BlocksMapper() = Optional<VersionMapper>::CreateNone();
    BlockMapper() = Optional<VersionMapper>::CreateNone();
}

void VelaPortal::GetCLSTable(const NetworkSettings& settings, TableCallback callback) {
    GetTable(settings, "cls", "V", "", CLSMapper(), std::move(callback));
}

void VelaPortal::GetBlocksTable(const NetworkSettings& settings, TableCallback callback) {
    GetTable(settings, "armap", "V", "", BlocksMapper(), std::move(callback));
}

void VelaPortal::GetBlockTable(const NetworkSettings& settings, TableCallback callback) {
    GetTable(settings, "product", "", "esm2-", BlockMapper(), std::move(callback));
}

VersionMapper VelaPortal::DecodeTable(std::string_view text, std::string prefix, std::string unmapPrefix) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const auto error = parser.parse(text.data(), text.size()).get(root); error != simdjson::SUCCESS) {
        throw std::runtime_error(simdjson::error_message(error));
    }
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) throw std::runtime_error("the table is not a JSON object");
    std::map<std::string, std::string> table;
    for (auto member : object) {
        std::string_view value;
        if (member.value.get_string().get(value) != simdjson::SUCCESS) {
            throw std::runtime_error(fmt::format("the entry \"{}\" is not a string", std::string_view(member.key)));
        }
        table.emplace(std::string(member.key), std::string(value));
    }
    return VersionMapper(std::move(table), std::move(prefix), std::move(unmapPrefix));
}

void VelaPortal::GetTable(const NetworkSettings& settings, const char* name, const char* prefix,
                          const char* unmapPrefix, Optional<VersionMapper>& holder, TableCallback callback) {
    auto request = std::make_shared<GetVersionTableRequest>(name, settings);
    // The holders are function statics, so the reference stays valid until the answer arrives.
    Optional<VersionMapper>* slot = &holder;
    WebResultExtension::Send<WebResult>(
        request, [slot, prefix = std::string(prefix), unmapPrefix = std::string(unmapPrefix),
                  callback = std::move(callback)](std::shared_ptr<WebResult> result) {
            if (!result) {
                if (callback) callback(Optional<VersionMapper>::CreateNone());
                return;
            }
            Optional<VersionMapper> mapper;
            try {
                mapper = Optional<VersionMapper>::CreateSome(DecodeTable(result->RawText, prefix, unmapPrefix));
            } catch (const std::exception& error) {
                Engine::Log::Error("error decoding table: {}", error.what());
                if (callback) callback(Optional<VersionMapper>::CreateNone());
                return;
            }
            *slot = mapper;
            if (callback) callback(mapper);
        });
}

}  // namespace Tessel::Vela::Service
