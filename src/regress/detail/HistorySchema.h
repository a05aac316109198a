// The tables of the run history and how an older history is brought up to date
// (docs/regression-history.md). The same SQL for both stores but for the row number's type.
#pragma once

#include "regress/detail/SqlConnection.h"

namespace Tessel::Vela::Regress::detail {

// Creates the tables in an empty store, or migrates an older schema step by step in one writing
// transaction. Throws SqlError for a store of a newer schema than `HistorySchemaVersion`.
void EnsureHistorySchema(SqlConnection& store);

}  // namespace Tessel::Vela::Regress::detail
