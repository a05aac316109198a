// A fixture folder made once per build and shared by the test processes of a suite (ctest runs each
// test in a process of its own, so a suite's SetUpTestSuite runs once per test): made again when one
// of its inputs (the toolbox, a script, a data folder) changed after it was made. An exclusive lock
// keeps parallel processes from making it twice or reading it half made. Tests that change what they
// were given copy it first (CopyFixture).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Tessel::Testing {

// The folder `name` beside the toolbox of this build, made by `make` (which gets the empty folder and
// throws on failure) unless it is newer than every file of `inputs` (files or folders, walked).
std::filesystem::path SharedBuildFixture(const std::string& name, const std::vector<std::filesystem::path>& inputs,
                                         const std::function<void(const std::filesystem::path&)>& make);

// Copies a fixture folder's files (recursively) into `target`, a missing or empty folder.
void CopyFixture(const std::filesystem::path& fixture, const std::filesystem::path& target);

}  // namespace Tessel::Testing
