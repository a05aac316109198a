#include "regress/ShardEnvironment.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace Tessel::Vela::Regress {

namespace {

[[noreturn]] void Refuse(const std::string& message) { throw std::invalid_argument("--shard-from-env: " + message); }

// A whole number of at most nine digits, or a refusal naming the variable.
int WholeNumber(const std::string& name, const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.size() > 9 || error != std::errc() || stop != end || value < 0)
        Refuse(name + "=\"" + text + "\" is not a whole number");
    return value;
}

int Required(const EnvironmentReader& variable, const std::string& name, const std::string& why) {
    const std::optional<std::string> text = variable(name);
    if (!text) Refuse(name + " is not set (" + why + ")");
    return WholeNumber(name, *text);
}

Shard Kubernetes(const EnvironmentReader& variable, std::optional<int> shards) {
    const int index = Required(variable, "JOB_COMPLETION_INDEX", "the pod of a Kubernetes Indexed Job has it");
    if (!shards)
        Refuse("JOB_COMPLETION_INDEX is set (a Kubernetes Indexed Job): give the Job's completions as --shards N");
    if (index >= *shards) {
        Refuse("JOB_COMPLETION_INDEX=" + std::to_string(index) + " is not below --shards " + std::to_string(*shards) +
               ": --shards must be the Job's completions");
    }
    return {index + 1, *shards};
}

Shard Slurm(const EnvironmentReader& variable, std::optional<int> shards) {
    const int id = Required(variable, "SLURM_ARRAY_TASK_ID", "a task of a Slurm job array has it");
    const int count = Required(variable, "SLURM_ARRAY_TASK_COUNT", "a task of a Slurm job array has it");
    const std::optional<std::string> minText = variable("SLURM_ARRAY_TASK_MIN");
    const std::optional<std::string> stepText = variable("SLURM_ARRAY_TASK_STEP");
    const int first = minText ? WholeNumber("SLURM_ARRAY_TASK_MIN", *minText) : 0;
    const int step = stepText ? WholeNumber("SLURM_ARRAY_TASK_STEP", *stepText) : 1;
    if (count < 1) Refuse("SLURM_ARRAY_TASK_COUNT=" + std::to_string(count) + ": an array has at least one task");
    if (step < 1) Refuse("SLURM_ARRAY_TASK_STEP=" + std::to_string(step) + ": the step is at least 1");
    if (id < first || (id - first) % step != 0 || (id - first) / step >= count) {
        Refuse("SLURM_ARRAY_TASK_ID=" + std::to_string(id) + " is not one of the " + std::to_string(count) +
               " tasks from " + std::to_string(first) + " in steps of " + std::to_string(step) +
               ": run it as a task of a plain array (--array=0-" + std::to_string(count - 1) + ")");
    }
    if (shards && *shards != count) {
        Refuse("--shards " + std::to_string(*shards) + " differs from SLURM_ARRAY_TASK_COUNT=" + std::to_string(count) +
               ": leave --shards out or make them equal");
    }
    return {(id - first) / step + 1, count};
}

}  // namespace

Shard ShardFromEnvironment(const EnvironmentReader& variable, std::optional<int> shards) {
    if (shards && *shards < 1) Refuse("--shards must be at least 1");
    const bool kubernetes = variable("JOB_COMPLETION_INDEX").has_value();
    const bool slurm = variable("SLURM_ARRAY_TASK_ID").has_value() || variable("SLURM_ARRAY_TASK_COUNT").has_value();
    if (kubernetes && slurm) {
        Refuse(
            "both JOB_COMPLETION_INDEX (Kubernetes) and SLURM_ARRAY_TASK_* (Slurm) are set: unset the one that "
            "does not belong to this job");
    }
    if (kubernetes) return Kubernetes(variable, shards);
    if (slurm) return Slurm(variable, shards);
    Refuse(
        "neither JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) nor SLURM_ARRAY_TASK_ID (a Slurm job array) is "
        "set: run it under one of them, or give the shard as --shard I/N");
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace Tessel::Vela::Regress
