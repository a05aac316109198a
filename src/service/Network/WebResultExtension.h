// WebResultExtension: sending a request and decoding its answer into a result record.
//
// ParseWebResult<T> turns a finished exchange into a T (or null) and logs why when it cannot:
// the client's error text for a network failure, "data error" for an empty or undecodable answer (a
// text that is not a JSON object first logs the reader's message, "\nRaw data: " and the text), and
// "<status>: <message>" for a decoded answer whose status code is not 0 (that record is still
// returned). The HTTP status is not consulted: an error answer with a JSON body decodes like a success
// and carries its own codes. Answers of records marked RawTextHoldsSecrets are never logged.
//
// Thread affinity: main thread (completions run in the Invoker's walk).
#pragma once

#include "base/Log.h"
#include "service/Network/WebRequest.h"
#include "service/Network/WebResult.h"

#include <concepts>
#include <functional>
#include <memory>

namespace Tessel::Vela::Service::Network {

class WebResultExtension {
public:
    template <std::derived_from<WebResult> T>
    static std::shared_ptr<T> ParseWebResult(const Engine::HttpRequest& finished) {
        if (finished.result() == Engine::HttpResult::ConnectionError) {
            Engine::Log::Error("{}", finished.error());
            return nullptr;
        }
        const std::string& text = finished.text();
        try {
            std::shared_ptr<T> record = WebResult::FromJson<T>(text);
            if (!record) {
                Engine::Log::Error("data error");
                return nullptr;
            }
            record->RawText = text;
            if (record->StatusCode() != 0) Engine::Log::Error("{}: {}", record->StatusCode(), record->Msg());
            return record;
        } catch (const Json::JsonArgumentError& error) {
            if constexpr (T::RawTextHoldsSecrets) {
                Engine::Log::Error("{}\nRaw data: (withheld, {} bytes)", error.what(), text.size());
            } else {
                Engine::Log::Error("{}\nRaw data: {}", error.what(), text);
            }
            Engine::Log::Error("data error");
            return nullptr;
        } catch (const std::exception& error) {
            Engine::Log::Error("{}", error.what());
            Engine::Log::Error("data error");
            return nullptr;
        }
    }

    // Sends `request` with its own Send and, when the exchange has ended, calls `completed` with the
    // decoded record (or null). Returns what request->Send returned.
    template <std::derived_from<WebResult> T> static bool Send(const std::shared_ptr<WebRequest>& request,
                                                               std::function<void(std::shared_ptr<T>)> completed,
                                                               ProgressCallback progress = nullptr) {
        return request->Send(
            [completed = std::move(completed)](const Engine::HttpRequest& finished) {
                std::shared_ptr<T> record;
                try {
                    record = ParseWebResult<T>(finished);
                } catch (const std::exception& error) {
                    Engine::Log::Error("{}", error.what());
                }
                if (!completed) return;
                try {
                    completed(std::move(record));
                } catch (const std::exception& error) {
                    Engine::Log::Error("{}", error.what());
                } catch (...) {
                    Engine::Log::Error("unknown exception in a completion callback");
                }
            },
            std::move(progress));
    }
};

}  // namespace Tessel::Vela::Service::Network
