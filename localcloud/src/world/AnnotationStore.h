// The annotation sets of every localization service, seeded from the world and changed in memory
// by create, rename/replace and delete. With write-back on, every change is also written to the
// world folder (annotations.json and the documents under documents/), each file atomically, so the
// next start serves the changed sets.
//
// Thread-safe: every method takes the store's lock.
#pragma once

#include "world/World.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct AnnotationSet {
    std::string AppId;
    std::string Id;
    std::string Name;
    std::string Document;
    std::optional<std::string> Meta;
};

struct AnnotationPage {
    std::vector<AnnotationSet> Items;
    int64_t Total = 0;
};

class AnnotationStore {
public:
    // `writeBackFolder` empty: changes stay in memory.
    AnnotationStore(const std::vector<AnnotationSeed>& seeds, std::filesystem::path writeBackFolder);

    // Sets of `appId` in creation order; page numbers start at 1.
    AnnotationPage Page(const std::string& appId, int64_t pageNum, int64_t pageSize) const;
    std::optional<AnnotationSet> Find(const std::string& id) const;
    AnnotationSet Create(const std::string& appId, const std::string& name, std::string document,
                         std::optional<std::string> meta);
    // Applies the given changes; `removeMeta` drops the companion file. Empty result: unknown id.
    std::optional<AnnotationSet> Update(const std::string& id, const std::optional<std::string>& name,
                                        const std::optional<std::string>& document,
                                        const std::optional<std::string>& meta, bool removeMeta);
    bool Delete(const std::string& id);

private:
    void WriteBack() const;  // with `lock` held

    mutable std::mutex lock;
    std::vector<AnnotationSet> sets;
    std::filesystem::path writeBackFolder;
};

// A new random id in the 8-4-4-4-12 lower-case hexadecimal form.
std::string NewUuid();

}  // namespace Tessel::Vela::LocalCloud
