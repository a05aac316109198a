// CloudServiceRequest: a signed request to a cloud service (a localization service or a map block
// storage service). Query and form tables get a "timestamp" and a "signature" entry (see
// CloudServiceRequestHelper); the signature is over the raw values, while the address carries keys and
// values percent-encoded, which is what the server decodes before it checks the signature.
//
// Each of Get, Delete, Post and Put refuses (returns false, sends nothing) while an exchange of this
// object still runs. The tables passed in may be null; a non-null table is changed: "timestamp" and
// "signature" stay in it. Thread affinity: main thread.
#pragma once

#include "base/MultipartForm.h"
#include "service/Network/WebRequest.h"

#include <string>

namespace Tessel::Vela::Service::Network {

class CloudServiceRequest : public WebRequest {
public:
    // The query string: urlParams entries in insertion order as key=value joined by "&", with
    // "timestamp" and "signature" set (keys and values percent-encoded).
    virtual std::string GenerateUrlParams(const std::string& secret, StringTable* urlParams);
    // The multipart form: one text part per field, "signature" (over the fields), one file part per
    // data entry, and a last empty file part "---".
    virtual Engine::MultipartForm GenerateWebForm(const std::string& secret, StringTable* fields,
                                                  const BytesTable* data);

    bool Get(std::string url, const std::string& secret, StringTable* urlParams, FinishedCallback completed,
             ProgressCallback progress = nullptr);
    bool Delete(std::string url, const std::string& secret, StringTable* urlParams, FinishedCallback completed,
                ProgressCallback progress = nullptr);
    bool Post(const std::string& url, const std::string& secret, StringTable* fields, const BytesTable* data,
              FinishedCallback completed, ProgressCallback progress = nullptr);
    bool Put(std::string url, const std::string& secret, StringTable* urlParams, StringTable* fields,
             const BytesTable* data, FinishedCallback completed, ProgressCallback progress = nullptr);

    // File name and content type of a file part: "<name>.png" / image/png for bytes longer than 8 that
    // begin with the PNG signature, else "<name>.dat" / application/octet-stream.
    static void DescribeFilePart(const std::string& name, const std::string& bytes, std::string& fileName,
                                 std::string& contentType);

private:
    std::string AddressWithQuery(std::string url, const std::string& secret, StringTable* urlParams);
};

}  // namespace Tessel::Vela::Service::Network
