#include "base/MultipartForm.h"

#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace Tessel::Engine {

void MultipartForm::AddText(std::string name, std::string value, std::string contentType) {
    partList.push_back(Part{std::move(name), std::move(value), {}, std::move(contentType), false});
    encoded = false;
}

void MultipartForm::AddFile(std::string name, std::string bytes, std::string fileName, std::string contentType) {
    partList.push_back(Part{std::move(name), std::move(bytes), std::move(fileName), std::move(contentType), true});
    encoded = false;
}

std::string MultipartForm::EscapeParameter(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

void MultipartForm::ChooseBoundary() {
    static constexpr char digits[] = "0123456789abcdef";
    for (;;) {
        unsigned char random[20];
        if (RAND_bytes(random, sizeof random) != 1) {
            std::random_device device;
            for (auto& byte : random) byte = static_cast<unsigned char>(device());
        }
        std::string candidate = "----VelaFormBoundary";
        for (unsigned char byte : random) {
            candidate.push_back(digits[byte >> 4]);
            candidate.push_back(digits[byte & 0x0F]);
        }
        bool clashes = false;
        for (const auto& part : partList) {
            if (part.content.find(candidate) != std::string::npos) clashes = true;
        }
        if (!clashes) {
            chosenBoundary = std::move(candidate);
            return;
        }
    }
}

const std::string& MultipartForm::boundary() {
    if (chosenBoundary.empty()) ChooseBoundary();
    return chosenBoundary;
}

const std::string& MultipartForm::Encode() {
    if (encoded) return body;
    const std::string& mark = boundary();
    for (const auto& part : partList) {
        if (part.content.find(mark) != std::string::npos) {
            // A part added after the boundary was chosen contains it: choose again.
            chosenBoundary.clear();
            return Encode();
        }
    }
    body.clear();
    for (const auto& part : partList) {
        body += "--";
        body += mark;
        body += "\r\nContent-Disposition: form-data; name=\"";
        body += EscapeParameter(part.name);
        body += '"';
        if (part.isFile) {
            body += "; filename=\"";
            body += EscapeParameter(part.fileName);
            body += '"';
        }
        body += "\r\nContent-Type: ";
        body += part.contentType;
        body += "\r\n\r\n";
        body += part.content;
        body += "\r\n";
    }
    body += "--";
    body += mark;
    body += "--\r\n";
    encoded = true;
    return body;
}

std::string MultipartForm::ContentType() {
    Encode();  // fixes the boundary that the body uses
    return "multipart/form-data; boundary=" + chosenBoundary;
}

}  // namespace Tessel::Engine
