#include "service/Network/CloudServiceRequest.h"

#include "base/UrlText.h"
#include "service/Network/CloudServiceRequestHelper.h"

#include <cstring>

namespace Tessel::Vela::Service::Network {

// A table holding page=2 gives page=2&timestamp=...&signature=..., since new keys are appended.
// With a null table the query still holds the timestamp and signature.
std::string CloudServiceRequest::GenerateUrlParams(const std::string& secret, StringTable* urlParams) {
    StringTable empty;
    StringTable& table = urlParams != nullptr ? *urlParams : empty;
    table.Set("timestamp", CloudServiceRequestHelper::GetTimestamp());
    // Signed without "signature": a table used before keeps its old entry's place but not its value.
    std::string signature;
    if (table.Contains("signature")) {
        // The entry is removed from a copy, because erasing it from the caller's table would move
        // it to the end when it is set again and so change the query order.
        StringTable withoutSignature = table;
        withoutSignature.Remove("signature");
        signature = CloudServiceRequestHelper::GenerateSignature(withoutSignature, secret);
    } else {
        signature = CloudServiceRequestHelper::GenerateSignature(table, secret);
    }
    table.Set("signature", std::move(signature));
    std::string query;
    for (const auto& [key, value] : table) {
        if (!query.empty()) query += '&';
        query += Engine::PercentEncode(key);
        query += '=';
        query += Engine::PercentEncode(value);
    }
    return query;
}

void CloudServiceRequest::DescribeFilePart(const std::string& name, const std::string& bytes, std::string& fileName,
                                           std::string& contentType) {
    static constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first, so memcmp does not read past a short buffer. Exactly 8 bytes, a
    // bare signature, count as .dat.
    if (bytes.size() > 8 && std::memcmp(bytes.data(), pngSignature, sizeof pngSignature) == 0) {
        fileName = name + ".png";
        contentType = "image/png";
    } else {
        fileName = name + ".dat";
        contentType = "application/octet-stream";
    }
}

Engine::MultipartForm CloudServiceRequest::GenerateWebForm(const std::string& secret, StringTable* fields,
                                                           const BytesTable* data) {
    StringTable empty;
    StringTable& table = fields != nullptr ? *fields : empty;
    table.Set("timestamp", CloudServiceRequestHelper::GetTimestamp());
    Engine::MultipartForm form;
    for (const auto& [key, value] : table) form.AddText(key, value);
    // The signature goes into the form alone and is not written to the table, so a table used for
    // a second form does not carry the first form's signature.
    form.AddText("signature", CloudServiceRequestHelper::GenerateSignature(table, secret));
    if (data != nullptr) {
        for (const auto& [key, bytes] : *data) {
            std::string fileName, contentType;
            DescribeFilePart(key, bytes, fileName, contentType);
            form.AddFile(key, bytes, std::move(fileName), std::move(contentType));
        }
    }
    // Stands outside the null check, so a form without data still carries one file part.
    form.AddFile("---", std::string(), "---.dat", "application/octet-stream");
    return form;
}

std::string CloudServiceRequest::AddressWithQuery(std::string url, const std::string& secret, StringTable* urlParams) {
    // A url that already ends in '?' gets no second one; the url must not bring a query of its
    // own.
    if (url.empty() || url.back() != '?') url += '?';
    url += GenerateUrlParams(secret, urlParams);
    return url;
}

bool CloudServiceRequest::Get(std::string url, const std::string& secret, StringTable* urlParams,
                              FinishedCallback completed, ProgressCallback progress) {
    if (HasRunningExchange()) return false;
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Get, AddressWithQuery(std::move(url), secret, urlParams));
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

bool CloudServiceRequest::Delete(std::string url, const std::string& secret, StringTable* urlParams,
                                 FinishedCallback completed, ProgressCallback progress) {
    if (HasRunningExchange()) return false;
    // The client always buffers the answer, so the response text of a DELETE can be read.
    request =
        Engine::HttpRequest::Create(Engine::HttpMethod::Delete, AddressWithQuery(std::move(url), secret, urlParams));
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

bool CloudServiceRequest::Post(const std::string& url, const std::string& secret, StringTable* fields,
                               const BytesTable* data, FinishedCallback completed, ProgressCallback progress) {
    if (HasRunningExchange()) return false;
    Engine::MultipartForm form = GenerateWebForm(secret, fields, data);
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Post, url);
    const std::string contentType = form.ContentType();
    request->SetBody(form.Encode(), contentType);
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

bool CloudServiceRequest::Put(std::string url, const std::string& secret, StringTable* urlParams, StringTable* fields,
                              const BytesTable* data, FinishedCallback completed, ProgressCallback progress) {
    if (HasRunningExchange()) return false;
    const std::string address = AddressWithQuery(std::move(url), secret, urlParams);
    Engine::MultipartForm form = GenerateWebForm(secret, fields, data);
    Headers().Set("Content-Type", form.ContentType());
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Put, address);
    // The type is already in the header table, so SetBody is given an empty one; Post passes it
    // with the body instead.
    request->SetBody(form.Encode(), {});
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

}  // namespace Tessel::Vela::Service::Network
