#include "regress/HistoryLocation.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessel::Vela::Regress;

TEST(HistoryLocationTest, EveryPasswordOfAUrlIsMaskedAndAFileNameIsLeftAsItIs) {
    const struct {
        const char* location;
        const char* masked;
        const char* password;
    } cases[] = {
        {"postgresql://vela:s3cret@db.example:5432/history", "postgresql://vela:***@db.example:5432/history", "s3cret"},
        {"postgres://vela:p%40ss@db/h?sslmode=verify-full", "postgres://vela:***@db/h?sslmode=verify-full", "p%40ss"},
        {"postgresql://vela@db/h?password=x1&sslmode=require", "postgresql://vela@db/h?password=***&sslmode=require",
         "x1"},
        {"postgresql://u:a@db/h?application_name=x&password=b",
         "postgresql://u:***@db/h?application_name=x&password=***", "a"},
        {"postgresql://u@db/h?pass%77ord=k3y", "postgresql://u@db/h?pass%77ord=***", "k3y"},
        {"postgresql://u:p?x@db/h", "postgresql://u:***@db/h", "p?x"},
        {"postgresql://db.example/history", "postgresql://db.example/history", ""},
        {"postgresql:///history?host=/tmp/socket", "postgresql:///history?host=/tmp/socket", ""},
        {"history:with:colons@home.sqlite", "history:with:colons@home.sqlite", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskPassword(c.location), c.masked) << c.location;
        EXPECT_EQ(PasswordOf(c.location), c.password) << c.location;
    }
    EXPECT_TRUE(IsPostgresUrl("postgres://x/y"));
    EXPECT_TRUE(IsPostgresUrl("postgresql://x/y"));
    EXPECT_FALSE(IsPostgresUrl("runs/postgresql://x"));
    EXPECT_FALSE(IsPostgresUrl("history.sqlite"));
}

}  // namespace
