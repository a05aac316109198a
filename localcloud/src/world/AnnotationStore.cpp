#include "world/AnnotationStore.h"

#include "world/AtomicFile.h"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

std::string NewUuid() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for an id");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

AnnotationStore::AnnotationStore(const std::vector<AnnotationSeed>& seeds, std::filesystem::path writeBackFolder)
    : writeBackFolder(std::move(writeBackFolder)) {
    for (const auto& seed : seeds) sets.push_back({seed.AppId, seed.Id, seed.Name, seed.Document, seed.Meta});
}

AnnotationPage AnnotationStore::Page(const std::string& appId, int64_t pageNum, int64_t pageSize) const {
    std::lock_guard guard(lock);
    AnnotationPage page;
    int64_t first = (pageNum - 1) * pageSize;  // callers check pageNum, pageSize >= 1
    int64_t index = 0;
    for (const auto& set : sets) {
        if (set.AppId != appId) continue;
        if (index >= first && index - first < pageSize) page.Items.push_back(set);
        ++index;
    }
    page.Total = index;
    return page;
}

std::optional<AnnotationSet> AnnotationStore::Find(const std::string& id) const {
    std::lock_guard guard(lock);
    for (const auto& set : sets)
        if (set.Id == id) return set;
    return std::nullopt;
}

AnnotationSet AnnotationStore::Create(const std::string& appId, const std::string& name, std::string document,
                                      std::optional<std::string> meta) {
    std::lock_guard guard(lock);
    sets.push_back({appId, NewUuid(), name, std::move(document), std::move(meta)});
    AnnotationSet created = sets.back();
    WriteBack();
    return created;
}

std::optional<AnnotationSet> AnnotationStore::Update(const std::string& id, const std::optional<std::string>& name,
                                                     const std::optional<std::string>& document,
                                                     const std::optional<std::string>& meta, bool removeMeta) {
    std::lock_guard guard(lock);
    for (auto& set : sets) {
        if (set.Id != id) continue;
        if (name) set.Name = *name;
        if (document) set.Document = *document;
        if (removeMeta)
            set.Meta.reset();
        else if (meta)
            set.Meta = *meta;
        AnnotationSet updated = set;
        WriteBack();
        return updated;
    }
    return std::nullopt;
}

bool AnnotationStore::Delete(const std::string& id) {
    std::lock_guard guard(lock);
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        if (it->Id != id) continue;
        sets.erase(it);
        WriteBack();
        return true;
    }
    return false;
}

void AnnotationStore::WriteBack() const {
    if (writeBackFolder.empty()) return;
    // Documents first, then the index that names them: a crash in between leaves the old index
    // pointing at files that still exist.
    auto documents = writeBackFolder / "documents";
    std::filesystem::create_directories(documents);
    nlohmann::ordered_json index = nlohmann::ordered_json::array();
    for (const auto& set : sets) {
        auto documentName = "documents/" + set.Id + ".tva.json";
        WriteFileAtomically(writeBackFolder / documentName, set.Document);
        nlohmann::ordered_json entry;
        entry["appId"] = set.AppId;
        entry["arannotationId"] = set.Id;
        entry["name"] = set.Name;
        entry["document"] = documentName;
        if (set.Meta) {
            auto metaName = "documents/" + set.Id + ".meta";
            WriteFileAtomically(writeBackFolder / metaName, *set.Meta);
            entry["meta"] = metaName;
        }
        index.push_back(entry);
    }
    WriteFileAtomically(writeBackFolder / "annotations.json",
                        index.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

}  // namespace Tessel::Vela::LocalCloud
