// Page descriptions of paged lists: PageInfo is the page a server answered with, StartPageInfo the
// page to fetch first. Plain values; a PageInfo is written as {"no", "size", "total", "pages"}.
#pragma once

#include <cstdint>

namespace Tessel::Vela::Service::Network {

struct PageInfo {
    std::int32_t No = 0;     // 1-based page number
    std::int32_t Size = 0;   // items per page
    std::int32_t Total = 0;  // items in all pages
    std::int32_t Pages = 0;  // number of pages

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("no", self.No);
        visit("size", self.Size);
        visit("total", self.Total);
        visit("pages", self.Pages);
    }
    bool operator==(const PageInfo&) const = default;
};

struct StartPageInfo {
    std::int32_t Start = 1;
    std::int32_t Size = 10;

    StartPageInfo() = default;
    StartPageInfo(std::int32_t start, std::int32_t size) : Start(start), Size(size) {}
    // Page number and size of an answered page.
    explicit StartPageInfo(const PageInfo& page) : Start(page.No), Size(page.Size) {}
    bool operator==(const StartPageInfo&) const = default;
};

}  // namespace Tessel::Vela::Service::Network
