// Feeds arbitrary bytes to the readers of a regression run's inputs: report.json (a baseline, or a
// shard's report to merge), a recording's expectation file, and a replay's output lines. Each must
// refuse with std::runtime_error or read; a report that reads must write back to a text that reads to
// the same report (the format is stable).
#include "regress/RegressionGates.h"
#include "regress/RegressionRunner.h"
#include "regress/ReportJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Tessel::Vela::Regress;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string written = ReportToJson(ParseReport(text, "fuzz.json"));
        if (ReportToJson(ParseReport(written, "again.json")) != written) std::abort();
    } catch (const std::runtime_error&) {}
    try {
        ParseExpectation(text, "fuzz.expect.json");
    } catch (const std::runtime_error&) {}
    const RecordingResult replay = ReadReplay("fuzz.tfs", {0, text, ""});
    if (replay.found > replay.examined || replay.examined > replay.answers.size()) std::abort();
    return 0;
}
