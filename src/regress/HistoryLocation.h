// Where a run history lives, as `regress --history` names it: a postgresql:// (or postgres://) URL
// for a PostgreSQL server, anything else a SQLite file. A URL may carry a password (as
// user:password@ or ?password=); what is shown of a URL never does. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Regress {

bool IsPostgresUrl(std::string_view location);
// The location with each password in it replaced by "***" (a file name is returned as it is).
std::string MaskPassword(std::string_view location);
// The URL's password as written in it ("" for none).
std::string PasswordOf(std::string_view location);

}  // namespace Tessel::Vela::Regress
