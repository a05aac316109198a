// StaleTemporaries: removes what a killed writer left beside its targets. A writer holds an exclusive
// lock (flock) on its temporary file for as long as it writes, so a temporary that nobody holds and
// that was not touched for a while belongs to a process that died mid-write. Such files are removed
// when the same kind of writer next starts in that folder: each folder is swept once per process and
// kind, at the first write there. Thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace Tessel::Engine {

// How long an unheld temporary must have been left alone before it counts as stale: a writer takes
// its lock right after creating the file, so this only guards that moment and clocks that disagree.
inline constexpr std::chrono::seconds StaleTemporaryAge{600};

// Takes the writer's lock on the temporary file open at `fd`; false when another holds it.
bool HoldTemporary(int fd);

// Once per (folder, kind) and process: removes the files of `folder` for which `isTemporary(name)`
// holds, that no writer holds and that are older than `age`. Returns how many it removed; failures
// to look or remove are ignored (the files stay for the next process).
std::size_t SweepStaleTemporaries(const std::filesystem::path& folder, std::string_view kind,
                                  bool (*isTemporary)(std::string_view name),
                                  std::chrono::seconds age = StaleTemporaryAge);

}  // namespace Tessel::Engine
