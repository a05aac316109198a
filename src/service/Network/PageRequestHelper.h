// PageRequestHelper: drives a page fetcher through every page of a paged list, one page after the
// other. The page number and size of each next request come from the server's last answer.
//
// Request(prepare, fetcher, progress, finish, startPage, extra...) covers every form: `prepare` (the
// preparatory step) may be empty, and any number of extra arguments are passed through to the
// fetcher before its page callback and start page. The fetcher must call its page callback exactly
// once with (items or empty on failure, page). `progress` (optional) gets each page's items and page
// and returns true to go on; `finish` gets (true when no page failed, the last page).
//
// Every fetch ends: an answer whose page number is not above the one answered before (a server that
// repeats a page or moves back) stops the fetch as a failure, before its items reach `progress`, so a
// confused server can neither loop the client for ever nor hand it the same items twice. The pages are
// bounded by the first answer — its page count and, when it gives them, its item total over its page
// size — and by MaxPages in all: a server that still announces a next page past that bound ("page N of
// 2147483647") ends the fetch as a failure.
//
// Thread affinity: main thread (the callbacks run in the Invoker's walk).
#pragma once

#include "base/Log.h"
#include "primitives/Optional.h"
#include "service/Network/PageInfo.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Tessel::Vela::Service::Network {

template <class Item> using PageCallback = std::function<void(Optional<std::vector<Item>>, Optional<PageInfo>)>;
template <class Item> using PageProgress = std::function<bool(std::vector<Item>, PageInfo)>;
using PageFinish = std::function<void(bool, Optional<PageInfo>)>;
// Runs the preparation and reports whether the fetch may go on.
using PreparationStep = std::function<void(std::function<void(bool)>)>;
template <class Item, class... Extra> using RequestPage =
    std::function<void(Extra..., PageCallback<Item>, StartPageInfo)>;

class PageRequestHelper {
public:
    // Most pages one list is fetched in; far above any list of services, maps or annotation sets.
    static constexpr std::int32_t MaxPages = 1000;

    template <class Item, class... Extra> static void Request(PreparationStep prepare,
                                                              std::type_identity_t<RequestPage<Item, Extra...>> fetcher,
                                                              PageProgress<Item> progress, PageFinish finish,
                                                              Optional<StartPageInfo> startPage, Extra... extra) {
        auto fetch = std::make_shared<PagedFetch<Item, Extra...>>(
            std::move(fetcher), std::move(progress), std::move(finish), std::make_tuple(std::move(extra)...));
        const StartPageInfo first = startPage.ValueOrDefault(StartPageInfo());
        if (!prepare) {
            fetch->Fetch(first);
            return;
        }
        prepare([fetch, first](bool ready) {
            if (!ready) {
                fetch->Finish(false, Optional<PageInfo>::CreateNone());
                return;
            }
            fetch->Fetch(first);
        });
    }

private:
    template <class Item, class... Extra> struct PagedFetch : std::enable_shared_from_this<PagedFetch<Item, Extra...>> {
        PagedFetch(RequestPage<Item, Extra...> fetcher, PageProgress<Item> progress, PageFinish finish,
                   std::tuple<Extra...> extra)
            : fetcher(std::move(fetcher)),
              progress(std::move(progress)),
              finish(std::move(finish)),
              extra(std::move(extra)) {}

        void Fetch(StartPageInfo start) {
            auto self = this->shared_from_this();
            PageCallback<Item> onPage = [self](Optional<std::vector<Item>> items, Optional<PageInfo> page) {
                self->OnPage(std::move(items), std::move(page));
            };
            std::apply([&](const auto&... arguments) { fetcher(arguments..., onPage, start); }, extra);
        }

        void OnPage(Optional<std::vector<Item>> items, Optional<PageInfo> page) {
            if (items.OnNone()) {
                Finish(false, page);
                return;
            }
            if (page.OnSome()) {
                if (answeredNo.has_value() && page.Value().No <= *answeredNo) {
                    Engine::Log::Error("paged list: the server answered page {} after page {}; the list stops there",
                                       page.Value().No, *answeredNo);
                    Finish(false, page);
                    return;
                }
                answeredNo = page.Value().No;
                if (!pageLimit) pageLimit = LimitFrom(page.Value());
            }
            if (progress && !progress(items.Value(), page.ValueOrDefault(PageInfo()))) {
                Finish(true, page);
                return;
            }
            if (page.OnSome() && page.Value().No < page.Value().Pages) {
                if (page.Value().No >= *pageLimit) {
                    Engine::Log::Error(
                        "paged list: the server announces page {} of {} past the {} pages its first answer and the "
                        "limit allow; the list stops there",
                        page.Value().No + 1, page.Value().Pages, *pageLimit);
                    Finish(false, page);
                    return;
                }
                Fetch(StartPageInfo(page.Value().No + 1, page.Value().Size));
                return;
            }
            Finish(true, page);
        }

        // The last page number the first answer allows: its page count, its total over its page size.
        static std::int32_t LimitFrom(const PageInfo& first) {
            std::int64_t limit = MaxPages;
            if (first.Pages > 0) limit = std::min<std::int64_t>(limit, first.Pages);
            if (first.Total > 0 && first.Size > 0) {
                limit = std::min<std::int64_t>(limit, (std::int64_t{first.Total} + first.Size - 1) / first.Size);
            }
            return static_cast<std::int32_t>(std::max<std::int64_t>(limit, first.No));
        }

        void Finish(bool success, Optional<PageInfo> page) {
            if (finish) finish(success, page);
        }

        RequestPage<Item, Extra...> fetcher;
        PageProgress<Item> progress;
        PageFinish finish;
        std::tuple<Extra...> extra;
        std::optional<std::int32_t> answeredNo;  // page number of the last answer
        std::optional<std::int32_t> pageLimit;   // set by the first answer
    };
};

}  // namespace Tessel::Vela::Service::Network
