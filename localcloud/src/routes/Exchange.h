// The request and reply model of vela-localcloud's handlers, independent of the HTTP library: one
// incoming request with its query in wire order, headers, and its form (URL-encoded or multipart,
// parts in wire order), and the reply a handler gives. Plain values, except that the headers and the
// raw body are views of the request as it arrived, which outlives its exchange; each request is
// handled on one server thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Vela::LocalCloud {

using NameValue = std::pair<std::string, std::string>;
using NameValueList = std::vector<NameValue>;

struct FormPart {
    std::string Name;
    std::string FileName;  // empty for a text part
    std::string ContentType;
    std::string Content;
    bool IsFile() const { return !FileName.empty(); }
};

struct Exchange {
    std::string Method;
    std::string Host;                    // lower case, without the port
    std::string Path;                    // percent-decoded path without the query
    NameValueList Query;                 // in wire order, percent-decoded
    std::span<const NameValue> Headers;  // in wire order
    std::string ContentType;
    std::string_view Body;  // raw body (empty for multipart, whose parts are in Form)
    bool IsMultipart = false;
    std::vector<FormPart> Form;               // multipart parts, or the fields of a URL-encoded body as text parts
    std::vector<std::string> PathParameters;  // captures of the matched route
    std::uint64_t Connection = 0;             // the number of the connection it came over

    // First value of a query entry, or nullptr.
    const std::string* QueryValue(std::string_view key) const;
    // First value of a header, matched without regard to case, or nullptr.
    const std::string* HeaderValue(std::string_view name) const;
    // First part of that name, or nullptr.
    const FormPart* FormValue(std::string_view name) const;
    // Number of query entries with that key.
    size_t QueryCount(std::string_view key) const;
};

struct Reply {
    int Status = 200;
    std::string Body;
    std::string_view ContentType = "application/json";  // a constant: replies outlive their handlers
    std::string Localizer;  // for the request log: which localizer answered a localization request
};

// Percent-decodes `text`; with `plusIsSpace` a '+' becomes a space (URL-encoded form bodies).
// Malformed escapes are kept as they stand.
std::string PercentDecode(std::string_view text, bool plusIsSpace);
// The same into `out`, which keeps its room.
void PercentDecodeInto(std::string& out, std::string_view text, bool plusIsSpace);

// Splits "a=1&b=2" into decoded pairs in order; an entry without '=' has an empty value.
NameValueList ParseUrlEncoded(std::string_view text, bool plusIsSpace);

}  // namespace Tessel::Vela::LocalCloud
