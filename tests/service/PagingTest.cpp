// The paged fetch driver and the three-step preparation.
#include "service/Network/PageRequestHelper.h"
#include "service/catalogue/RequestWrapper.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Service::Network {
namespace {

// A fake server with `pages` pages of `size` items; remembers each request.
struct FakePages {
    std::int32_t pages = 1;
    std::int32_t failAt = 0;  // page number that fails, 0: none
    std::vector<StartPageInfo> requests;

    // Answers before it returns, so a whole multi-page fetch runs inside the one Request call and
    // the tests can check results right after it.
    void Fetch(PageCallback<int> callback, StartPageInfo start) {
        requests.push_back(start);
        // The tests ask for pages from 1 on, so the default of 0 matches no request.
        if (start.Start == failAt) {
            callback(Optional<std::vector<int>>::CreateNone(), Optional<PageInfo>::CreateNone());
            return;
        }
        // Fills the page with its own page number. The parentheses choose the count-and-value
        // constructor; braces would mean a list of two items.
        std::vector<int> items(static_cast<std::size_t>(start.Size), start.Start);
        callback(Optional<std::vector<int>>::CreateSome(items),
                 Optional<PageInfo>::CreateSome(PageInfo{start.Start, start.Size, pages * start.Size, pages}));
    }
};

struct FinishRecord {
    int calls = 0;
    bool success = false;
    Optional<PageInfo> page;
    // The returned function holds a pointer to this record, so the record must stay in place until
    // the fetch has finished.
    PageFinish Callback() {
        return [this](bool ok, Optional<PageInfo> last) {
            // Counted, not just flagged, so that a second finish call shows up.
            ++calls;
            success = ok;
            page = last;
        };
    }
};

TEST(PageRequestHelperTest, OnePageAnswerFinishesAfterOneRequest) {
    FakePages server;
    FinishRecord finish;
    // The first null stands for no preparation and the second for no progress function; the fetch
    // must start at once and go on without asking.
    PageRequestHelper::Request<int>(
        nullptr, [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); }, nullptr,
        finish.Callback(), Optional<StartPageInfo>::CreateNone());
    ASSERT_EQ(server.requests.size(), 1u);
    // Without a start page the fetch begins at page 1 with 10 items per page.
    EXPECT_EQ(server.requests[0], StartPageInfo(1, 10));
    EXPECT_EQ(finish.calls, 1);
    EXPECT_TRUE(finish.success);
    EXPECT_EQ(finish.page.Value().Pages, 1);
}

TEST(PageRequestHelperTest, ProgressReturningFalseAfterPageTwoStopsTheFetch) {
    FakePages server;
    server.pages = 5;
    FinishRecord finish;
    std::vector<std::int32_t> seen;
    PageRequestHelper::Request<int>(
        nullptr, [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); },
        [&](std::vector<int> items, PageInfo page) {
            EXPECT_EQ(items.size(), 3u);
            seen.push_back(page.No);
            // True for page 1 and false for page 2, so two of the five pages are requested.
            return page.No < 2;
        },
        finish.Callback(), Optional<StartPageInfo>::CreateSome(StartPageInfo(1, 3)));
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));
    // Stopping through progress counts as success, and finish gets the info of the last page
    // delivered.
    EXPECT_TRUE(finish.success);
    EXPECT_EQ(finish.page.Value().No, 2);
}

TEST(PageRequestHelperTest, AllPagesAreFetchedInOrderFromTheStartPage) {
    FakePages server;
    server.pages = 4;
    FinishRecord finish;
    PageRequestHelper::Request<int>(
        nullptr, [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); }, nullptr,
        finish.Callback(), Optional<StartPageInfo>::CreateSome(StartPageInfo(2, 7)));
    // Pages 2, 3 and 4: the start page is kept and the fetch runs up to the page count the server
    // reports, with the size of 7 carried along.
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[0], StartPageInfo(2, 7));
    EXPECT_EQ(server.requests[2], StartPageInfo(4, 7));
    EXPECT_EQ(finish.calls, 1);
    EXPECT_TRUE(finish.success);
}

TEST(PageRequestHelperTest, AFailedPageFinishesWithFalse) {
    FakePages server;
    server.pages = 4;
    server.failAt = 2;
    FinishRecord finish;
    PageRequestHelper::Request<int>(
        nullptr, [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); }, nullptr,
        finish.Callback(), Optional<StartPageInfo>::CreateNone());
    // Page 1 succeeds and page 2 fails; pages 3 and 4 are not tried.
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(finish.calls, 1);
    EXPECT_FALSE(finish.success);
    // The info of page 1 is not handed over in its place, although that page arrived.
    EXPECT_TRUE(finish.page.OnNone());
}

TEST(PageRequestHelperTest, AServerThatRepeatsOrMovesBackAPageEndsTheFetchAsAFailure) {
    // The server answers with the page numbers of `answered`, whatever was asked, and claims 9 pages.
    struct Case {
        const char* name;
        std::vector<std::int32_t> answered;
        std::size_t requests;       // requests sent before the fetch stops
        std::size_t itemsReported;  // pages handed to progress
    };
    // The answered number has to be higher than the one before. In "a page back" pages 1, 2 and 3
    // are reported and the following 2 is not above 3, which gives four requests and three
    // reports. Gaps are accepted: "the same later page" goes from 1 to 4 and fails only at the
    // second 4, and "back to page 0" accepts 3 as its first answer.
    const Case cases[] = {
        {"the first page again", {1, 1, 1, 1}, 2, 1},
        {"a page back", {1, 2, 3, 2, 5}, 4, 3},
        {"the same later page", {1, 4, 4}, 3, 2},
        {"back to page 0", {3, 0}, 2, 1},
    };
    for (const Case& test : cases) {
        std::vector<StartPageInfo> requests;
        std::size_t reported = 0;
        FinishRecord finish;
        PageRequestHelper::Request<int>(
            nullptr,
            [&](PageCallback<int> cb, StartPageInfo start) {
                requests.push_back(start);
                // FAIL returns from the closure without calling cb, which ends a runaway fetch
                // before the next line reads past the end of answered.
                if (requests.size() > test.answered.size()) FAIL() << test.name << ": the fetch did not stop";
                const std::int32_t no = test.answered[requests.size() - 1];
                // Claims nine pages each time, so more always seem to be left and the page number
                // is what has to end the fetch.
                cb(Optional<std::vector<int>>::CreateSome({no}), Optional<PageInfo>::CreateSome(PageInfo{no, 1, 9, 9}));
            },
            [&](std::vector<int>, PageInfo) {
                ++reported;
                // Progress keeps asking for more, so it cannot be the reason for the stop.
                return true;
            },
            finish.Callback(), Optional<StartPageInfo>::CreateNone());
        EXPECT_EQ(requests.size(), test.requests) << test.name;
        EXPECT_EQ(reported, test.itemsReported) << test.name << ": a repeated page's items are not reported";
        EXPECT_EQ(finish.calls, 1) << test.name;
        EXPECT_FALSE(finish.success) << test.name;
    }
}

// Paging ends: a server that answers every page as one of very many is held to what its first answer
// said (the page count, the total over the page size) and to the overall limit, then fails.
TEST(PageRequestHelperTest, AServerThatAnnouncesEndlessPagesIsHeldToItsFirstAnswerAndTheLimit) {
    constexpr std::int32_t endless = 2147483647;
    struct Case {
        const char* name;
        PageInfo first;  // what the first answer says; each later page N says "page N of 2147483647"
        std::size_t requests;
    };
    const Case cases[] = {
        {"a first total of 25 items in pages of 10", {1, 10, 25, endless}, 3},
        {"a first count of 4 pages", {1, 10, 0, 4}, 4},
        {"no total, endless pages", {1, 10, 0, endless}, static_cast<std::size_t>(PageRequestHelper::MaxPages)},
        {"an endless total", {1, 10, endless, endless}, static_cast<std::size_t>(PageRequestHelper::MaxPages)},
    };
    for (const Case& test : cases) {
        std::vector<StartPageInfo> requests;
        FinishRecord finish;
        PageRequestHelper::Request<int>(
            nullptr,
            [&](PageCallback<int> cb, StartPageInfo start) {
                requests.push_back(start);
                if (requests.size() > static_cast<std::size_t>(PageRequestHelper::MaxPages) + 1) return;
                PageInfo page = requests.size() == 1 ? test.first : PageInfo{start.Start, start.Size, endless, endless};
                cb(Optional<std::vector<int>>::CreateSome({start.Start}), Optional<PageInfo>::CreateSome(page));
            },
            nullptr, finish.Callback(), Optional<StartPageInfo>::CreateNone());
        EXPECT_EQ(requests.size(), test.requests) << test.name;
        EXPECT_EQ(finish.calls, 1) << test.name;
        EXPECT_FALSE(finish.success) << test.name;
    }
    // A server that keeps to its first answer is read to the end.
    FakePages server;
    server.pages = 7;
    FinishRecord finish;
    PageRequestHelper::Request<int>(
        nullptr, [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); }, nullptr,
        finish.Callback(), Optional<StartPageInfo>::CreateNone());
    EXPECT_EQ(server.requests.size(), 7u);
    EXPECT_TRUE(finish.success);
}

TEST(PageRequestHelperTest, FailedPreparationFinishesWithoutAnyRequest) {
    FakePages server;
    FinishRecord finish;
    // The preparation reports through done; false skips the fetcher altogether, yet finish is
    // still called once.
    PageRequestHelper::Request<int>([](std::function<void(bool)> done) { done(false); },
                                    [&](PageCallback<int> cb, StartPageInfo start) { server.Fetch(cb, start); },
                                    nullptr, finish.Callback(), Optional<StartPageInfo>::CreateNone());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(finish.calls, 1);
    EXPECT_FALSE(finish.success);
}

TEST(PageRequestHelperTest, ExtraArgumentsReachTheFetcher) {
    FakePages server;
    FinishRecord finish;
    std::vector<std::string> received;
    std::function<void(bool)> resume;
    PageRequestHelper::Request<int, std::string, int>(
        [&](std::function<void(bool)> done) { resume = done; },
        [&](std::string a, int b, PageCallback<int> cb, StartPageInfo start) {
            // The extra values arrive ahead of the callback and the start page, in the order they
            // were given: "x" and 4 make "x4".
            received.push_back(a + std::to_string(b));
            server.Fetch(cb, start);
        },
        nullptr, finish.Callback(), Optional<StartPageInfo>::CreateNone(), std::string("x"), 4);
    EXPECT_TRUE(received.empty()) << "nothing is fetched before the preparation reports";
    // The fake server answers at once, so the fetch is complete when this call returns.
    resume(true);
    EXPECT_EQ(received, std::vector<std::string>{"x4"});
    EXPECT_TRUE(finish.success);
}

TEST(RequestWrapperTest, ReportsOnceAfterTheLastStepWithTheirConjunction) {
    struct Case {
        bool a, b, c, expected;
    };
    for (const Case& test :
         {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, false, false, false}}) {
        // Run fills the three slots before it returns. A step that waited for the one before it
        // would leave its slot empty, and calling an empty std::function throws.
        std::vector<std::function<void(bool)>> pending(3);
        int reports = 0;
        // Starts as the opposite of the expected value, so a report that never arrives cannot pass
        // for a correct one.
        bool result = !test.expected;
        Service::RequestWrapper::Run({[&](auto done) { pending[0] = done; }, [&](auto done) { pending[1] = done; },
                                      [&](auto done) { pending[2] = done; }},
                                     [&](bool ok) {
                                         ++reports;
                                         result = ok;
                                     });
        // Reported in the order 2, 0, 1: completion depends on how many steps have reported, not
        // on which one comes last.
        pending[2](test.c);
        pending[0](test.a);
        EXPECT_EQ(reports, 0);
        pending[1](test.b);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(result, test.expected);
        pending[1](true);  // a second report of a step changes nothing
        EXPECT_EQ(reports, 1);
    }
}

TEST(RequestWrapperTest, StepsThatReportAtOnce) {
    int reports = 0;
    // A step here reports while Run is still starting the steps, so the final report must wait for
    // the full number of steps and not just for those started so far.
    Service::RequestWrapper::Run(
        {[](auto done) { done(true); }, [](auto done) { done(true); }, [](auto done) { done(true); }},
        [&](bool ok) { reports += ok ? 1 : 100; });
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace Tessel::Vela::Service::Network
