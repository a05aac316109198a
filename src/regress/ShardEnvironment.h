// The shard of a fleet's job from its scheduler's environment (`regress --shard-from-env`):
//   Kubernetes Indexed Job: JOB_COMPLETION_INDEX (0 .. completions-1); N is the Job's completions,
//     given as --shards N (the pod's environment does not carry it).
//   Slurm job array: SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT, with SLURM_ARRAY_TASK_MIN and
//     SLURM_ARRAY_TASK_STEP when set (an array 1-8 or 0-14:2 counts its tasks from its first id);
//     --shards, when given, must equal the task count.
// Throws std::invalid_argument with a message naming the variable and the fix for anything missing,
// malformed or inconsistent. Pure; thread-safe.
#pragma once

#include "regress/RegressionRunner.h"

#include <functional>
#include <optional>
#include <string>

namespace Tessel::Vela::Regress {

// `variable` reads one environment variable (nothing when it is not set).
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

Shard ShardFromEnvironment(const EnvironmentReader& variable, std::optional<int> shards);

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

}  // namespace Tessel::Vela::Regress
