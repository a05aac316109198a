#include "regress/ShardEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Tessel::Vela::Regress;

EnvironmentReader Environment(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(ShardEnvironmentTest, TheShardComesFromAKubernetesIndexOrASlurmArrayTask) {
    const struct {
        std::map<std::string, std::string> variables;
        std::optional<int> shards;
        const char* shard;
    } cases[] = {
        {{{"JOB_COMPLETION_INDEX", "0"}}, 3, "1/3"},
        {{{"JOB_COMPLETION_INDEX", "2"}}, 3, "3/3"},
        {{{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, std::nullopt, "1/4"},
        // --array=1-4: counted from the array's first task.
        {{{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, 4, "4/4"},
        // --array=10-16:3 has the tasks 10, 13 and 16.
        {{{"SLURM_ARRAY_TASK_ID", "13"},
          {"SLURM_ARRAY_TASK_COUNT", "3"},
          {"SLURM_ARRAY_TASK_MIN", "10"},
          {"SLURM_ARRAY_TASK_STEP", "3"}},
         std::nullopt,
         "2/3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShardFromEnvironment(Environment(c.variables), c.shards).Text(), c.shard) << c.shard;
    }
}

TEST(ShardEnvironmentTest, AMissingOrInconsistentEnvironmentIsRefusedNamingTheVariable) {
    const struct {
        std::map<std::string, std::string> variables;
        std::optional<int> shards;
        const char* names;
    } cases[] = {
        {{}, 3, "neither JOB_COMPLETION_INDEX"},
        {{{"JOB_COMPLETION_INDEX", "1"}}, std::nullopt, "--shards N"},
        {{{"JOB_COMPLETION_INDEX", "3"}}, 3, "JOB_COMPLETION_INDEX=3 is not below --shards 3"},
        {{{"JOB_COMPLETION_INDEX", "-1"}}, 3, "JOB_COMPLETION_INDEX=\"-1\" is not a whole number"},
        {{{"JOB_COMPLETION_INDEX", "one"}}, 3, "JOB_COMPLETION_INDEX=\"one\""},
        {{{"SLURM_ARRAY_TASK_ID", "2"}}, std::nullopt, "SLURM_ARRAY_TASK_COUNT is not set"},
        {{{"SLURM_ARRAY_TASK_COUNT", "2"}}, std::nullopt, "SLURM_ARRAY_TASK_ID is not set"},
        {{{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
         std::nullopt,
         "SLURM_ARRAY_TASK_ID=5 is not one of the 4 tasks"},
        {{{"SLURM_ARRAY_TASK_ID", "11"},
          {"SLURM_ARRAY_TASK_COUNT", "3"},
          {"SLURM_ARRAY_TASK_MIN", "10"},
          {"SLURM_ARRAY_TASK_STEP", "3"}},
         std::nullopt,
         "SLURM_ARRAY_TASK_ID=11 is not one of the 3 tasks from 10 in steps of 3"},
        {{{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
         3,
         "--shards 3 differs from SLURM_ARRAY_TASK_COUNT=4"},
        {{{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "0"}}, std::nullopt, "SLURM_ARRAY_TASK_COUNT=0"},
        {{{"JOB_COMPLETION_INDEX", "0"}, {"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
         2,
         "both JOB_COMPLETION_INDEX"},
    };
    for (const auto& c : cases) {
        try {
            const Shard shard = ShardFromEnvironment(Environment(c.variables), c.shards);
            ADD_FAILURE() << c.names << ": gave " << shard.Text();
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("--shard-from-env: ", 0), 0u) << error.what();
        }
    }
}

}  // namespace
