#include "regress/detail/SqlConnection.h"

namespace Tessel::Vela::Regress::detail {

namespace {

[[noreturn]] void WrongType(std::size_t i, const char* wanted) {
    throw SqlError("history: column " + std::to_string(i) + " is not " + wanted);
}

}  // namespace

std::int64_t SqlRow::Integer(std::size_t i) const {
    if (const auto* value = std::get_if<std::int64_t>(&cells.at(i))) return *value;
    WrongType(i, "an integer");
}

double SqlRow::Number(std::size_t i) const {
    if (const auto* value = std::get_if<double>(&cells.at(i))) return *value;
    if (const auto* value = std::get_if<std::int64_t>(&cells.at(i))) return static_cast<double>(*value);
    WrongType(i, "a number");
}

std::optional<double> SqlRow::MaybeNumber(std::size_t i) const {
    if (IsNull(i)) return std::nullopt;
    return Number(i);
}

const std::string& SqlRow::Text(std::size_t i) const {
    if (const auto* value = std::get_if<std::string>(&cells.at(i))) return *value;
    WrongType(i, "a text");
}

WriteTransaction::~WriteTransaction() {
    if (!open) return;
    try {
        connection.Rollback();
    } catch (const SqlError&) {
        // The connection is gone; so is the transaction.
    }
}

void WriteTransaction::Commit() {
    connection.Commit();
    open = false;
}

}  // namespace Tessel::Vela::Regress::detail
