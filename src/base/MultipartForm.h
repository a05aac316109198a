// MultipartForm: a multipart/form-data body (RFC 7578) built part by part. Text parts carry a name
// and a value; file parts add a file name and their own content type. Encode() writes the body with a
// boundary the form chooses itself (random, and checked not to occur in any part), and ContentType()
// names that boundary, so the two belong together. A value type; not shared between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {

class MultipartForm {
public:
    struct Part {
        std::string name;
        std::string content;      // bytes
        std::string fileName;     // empty for a text part
        std::string contentType;  // written as the part's Content-Type
        bool isFile = false;
    };

    // The content type of text parts: UTF-8 text.
    static constexpr std::string_view TextContentType = "text/plain; charset=\"utf-8\"";

    void AddText(std::string name, std::string value, std::string contentType = std::string(TextContentType));
    void AddFile(std::string name, std::string bytes, std::string fileName, std::string contentType);

    const std::vector<Part>& parts() const { return partList; }

    // The encoded body. The boundary is fixed on the first call.
    const std::string& Encode();
    // "multipart/form-data; boundary=..." of the body that Encode() returns.
    std::string ContentType();
    const std::string& boundary();

    // Quotes a name or file name for a Content-Disposition parameter: '"', CR and LF are
    // percent-encoded as RFC 7578 section 2 recommends, so a name cannot break out of its quotes.
    static std::string EscapeParameter(std::string_view text);

private:
    void ChooseBoundary();

    std::vector<Part> partList;
    std::string chosenBoundary;
    std::string body;
    bool encoded = false;
};

}  // namespace Tessel::Engine
