// Authentication of the signed service API requests, shared by the annotation and map routes: the
// caller's "apiKey" names an account, the query (or the form's text parts) must carry a fresh
// "timestamp" and a "signature" made with that account's secret, and "appId" must name a service
// of that account served on the requested host. Each check gives the error reply a real service
// would give, or nothing when it passes. Stateless; thread-safe.
#pragma once

#include "routes/Exchange.h"
#include "routes/Routes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Tessel::Vela::LocalCloud {

struct SignedCaller {
    const Account* Caller = nullptr;
};

// Checks the query: no entry twice, a known "apiKey", a fresh timestamp and a valid signature.
std::optional<Reply> AuthenticateQuery(const ServiceContext& context, const Exchange& exchange, SignedCaller& caller);

// Checks the text parts of a multipart form. With `caller.Caller` already set (PUT, whose query
// was checked) the form needs no "apiKey"; otherwise the form's "apiKey" names the account.
std::optional<Reply> AuthenticateForm(const ServiceContext& context, const Exchange& exchange, SignedCaller& caller);

// The localization service named by "appId" (query or form), owned by the caller and served on
// the exchange's host.
std::optional<Reply> FindOwnedService(const ServiceContext& context, const Exchange& exchange,
                                      const SignedCaller& caller, const std::string& appId,
                                      const LocalizationService*& service);

// The block storage service named by `appId`, owned by the caller, on an "armap" API host of
// version 3 or more.
std::optional<Reply> FindOwnedBlockService(const ServiceContext& context, const Exchange& exchange,
                                           const SignedCaller& caller, const std::string& appId,
                                           const BlockStorageService*& service);

// A positive 32-bit integer from the query entry `key`; `value` is set when it passes.
std::optional<Reply> RequirePositiveQueryInt(const Exchange& exchange, const char* key, int64_t& value);

// Number of pages of `total` items in pages of `size` (0 for no items).
int64_t PageCount(int64_t total, int64_t size);

}  // namespace Tessel::Vela::LocalCloud
