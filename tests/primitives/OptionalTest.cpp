/*
 * Pins down how an Optional behaves for numbers, text, enums, vectors, pointers and records: its
 * tag and payload, its text, equality, hash and conversions. The tag decides whether a value is
 * held, so an empty Optional differs from one holding zero although their payloads and hashes
 * agree. Pointers follow two routes, since converting a null pointer gives an empty Optional while
 * CreateSome keeps the null as a held value. Reading an empty Optional ends the process, and
 * ValueOrDefault is the way to read without testing first.
 */
#include "primitives/Optional.h"

#include <gtest/gtest.h>
#include <glm/vec3.hpp>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

using Tessel::Optional;
using Tessel::OptionalTag;

enum class Colour : std::int32_t { Red = 0, Green = 1 };
// Stands in the enum's own namespace so that argument-dependent lookup finds it from inside the
// Optional template.
std::string ToString(Colour c) { return c == Colour::Red ? "Red" : "Green"; }

// Compares by value and has its own text, so two records with the same id are equal while their
// addresses differ; the identity test depends on that.
struct Record {
    int id = 0;
    bool operator==(const Record&) const = default;
    std::string ToString() const { return "Record " + std::to_string(id); }
};

TEST(Optional, DefaultIsEmptyWithZeroPayload) {
    Optional<int> none;
    EXPECT_TRUE(none.OnNone());
    EXPECT_FALSE(none.OnSome());
    EXPECT_EQ(none.Tag, OptionalTag::None);
    EXPECT_EQ(none.Some, 0);
    EXPECT_EQ(static_cast<std::int32_t>(OptionalTag::Some), 1);
    EXPECT_TRUE(Optional<int>::Empty() == none);
    EXPECT_TRUE(Optional<int>::CreateNone() == none);
}

// The hyphen must come from the tag alone: a zero, false or empty payload would otherwise print as
// a real value.
TEST(Optional, TextOfEmptyIsHyphenForEveryKind) {
    EXPECT_EQ(Optional<bool>().ToString(), "-");
    EXPECT_EQ(Optional<std::int16_t>().ToString(), "-");
    EXPECT_EQ(Optional<std::uint64_t>().ToString(), "-");
    EXPECT_EQ(Optional<double>().ToString(), "-");
    EXPECT_EQ(Optional<std::string>().ToString(), "-");
    EXPECT_EQ(Optional<Colour>().ToString(), "-");
    EXPECT_EQ(Optional<glm::vec3>().ToString(), "-");
    EXPECT_EQ(Optional<Record*>().ToString(), "-");
}

TEST(Optional, TextOfHoldingIsTheElementText) {
    // A held empty string prints as nothing, not as the hyphen, which keeps it apart from an empty
    // Optional.
    EXPECT_EQ(Optional<std::string>::CreateSome("").ToString(), "");
    EXPECT_EQ(Optional<std::string>("abc").ToString(), "abc");
    EXPECT_EQ(Optional<bool>(false).ToString(), "False");
    EXPECT_EQ(Optional<int>(-5).ToString(), "-5");
    // The text is the short form of the float itself; widening it to double first would bring out
    // digits such as 0.10000000149.
    EXPECT_EQ(Optional<float>(0.1f).ToString(), "0.1");
    EXPECT_EQ(Optional<double>(1e-5).ToString(), "1E-05");
    EXPECT_EQ(Optional<Colour>(Colour::Green).ToString(), "Green");
    EXPECT_EQ(Optional<Record>(Record{7}).ToString(), "Record 7");
    EXPECT_EQ(Optional<glm::vec3>(glm::vec3(1, 2.5f, -3)).ToString(), "(1.00, 2.50, -3.00)");
}

TEST(Optional, EqualityRules) {
    EXPECT_TRUE(Optional<int>() == Optional<int>());
    // The payloads are equal here, false on both sides, so a comparison that skipped the tag would
    // wrongly answer true.
    EXPECT_FALSE(Optional<bool>() == Optional<bool>(false));
    EXPECT_FALSE(Optional<int>() == Optional<int>(0));
    EXPECT_TRUE(Optional<int>(0) != Optional<int>());
    EXPECT_TRUE(Optional<int>(3) == Optional<int>(3));
    EXPECT_TRUE(Optional<std::string>("a") == Optional<std::string>(std::string("a")));
    glm::vec3 v(1, 2, 3);
    glm::vec3 w = v;
    // Near 2 a float moves in steps of about 2.4e-7, so adding 1e-6 really changes y, by four
    // steps. The vectors must then differ, which means equality has no tolerance.
    w.y += 1e-6f;
    EXPECT_TRUE(Optional<glm::vec3>(v) == Optional<glm::vec3>(v));
    EXPECT_FALSE(Optional<glm::vec3>(v) == Optional<glm::vec3>(w));
}

// Both records have id 1 and are equal by value, so only a comparison of addresses tells them
// apart.
TEST(Optional, ReferencesCompareByIdentity) {
    Record a{1}, b{1};
    EXPECT_TRUE(Optional<Record*>(&a) == Optional<Record*>(&a));
    EXPECT_FALSE(Optional<Record*>(&a) == Optional<Record*>(&b));
}

TEST(Optional, PossiblyAbsentCountsAbsentAsEmpty) {
    using Maybe = std::optional<Optional<int>>;
    // The standard comparison of std::optional would call an absent value and a present but empty
    // one different; here they count as equal in either order.
    EXPECT_TRUE(Maybe() == Maybe(Optional<int>()));
    EXPECT_TRUE(Maybe(Optional<int>()) == Maybe());
    EXPECT_TRUE(Maybe() == Maybe());
    EXPECT_FALSE(Maybe() == Maybe(Optional<int>(0)));
    EXPECT_TRUE(Maybe() != Maybe(Optional<int>(0)));
    EXPECT_TRUE(Maybe(Optional<int>(4)) == Maybe(Optional<int>(4)));
    EXPECT_TRUE(Optional<int>::Equals(Maybe(), Maybe(Optional<int>::CreateNone())));
}

TEST(Optional, ComparisonWithArbitraryObject) {
    EXPECT_TRUE(Optional<int>().Equals(std::any()));
    EXPECT_TRUE(Optional<int>().Equals(std::any(nullptr)));
    EXPECT_FALSE(Optional<int>(5).Equals(std::any()));
    EXPECT_FALSE(Optional<int>(5).Equals(std::any(5)));
    // The held type has to match exactly: an Optional of long with the same 5 is not equal, and
    // neither is the bare int 5 above.
    EXPECT_FALSE(Optional<int>(5).Equals(std::any(Optional<long>(5))));
    EXPECT_TRUE(Optional<int>(5).Equals(std::any(Optional<int>(5))));
    EXPECT_FALSE(Optional<int>(5).Equals(std::any(Optional<int>(6))));
    EXPECT_TRUE(Optional<int>().Equals(std::any(Optional<int>())));
}

TEST(Optional, HashOfEmptyIsZeroAndMatchesZeroValues) {
    EXPECT_EQ(Optional<int>().GetHashCode(), 0);
    // A hash shared with the empty Optional is allowed, because equal hashes do not imply
    // equality; the two still compare as different.
    EXPECT_EQ(Optional<int>(0).GetHashCode(), 0);
    EXPECT_EQ(Optional<bool>(false).GetHashCode(), 0);
    EXPECT_EQ(Optional<int>(42).GetHashCode(), 42);
    EXPECT_EQ(Optional<bool>(true).GetHashCode(), 1);
    EXPECT_NE(Optional<double>(1.5).GetHashCode(), 0);
    EXPECT_EQ(Optional<std::string>("x").GetHashCode(), Optional<std::string>("x").GetHashCode());
    EXPECT_EQ(std::hash<Optional<int>>{}(Optional<int>(42)), 42u);
}

TEST(Optional, NullReferenceConversionIsEmptyButCreateSomeHolds) {
    Record* null = nullptr;
    Optional<Record*> converted = null;
    EXPECT_FALSE(converted.OnSome());
    Optional<std::shared_ptr<Record>> fromShared = std::shared_ptr<Record>();
    EXPECT_FALSE(fromShared.OnSome());
    // Unlike the conversions above, CreateSome does not look at the pointer, so this Optional
    // holds null. Its hash is 0 as for an empty one, but its text is blank instead of a hyphen and
    // the two are not equal.
    auto held = Optional<Record*>::CreateSome(nullptr);
    EXPECT_TRUE(held.OnSome());
    EXPECT_EQ(held.Value(), nullptr);
    EXPECT_EQ(held.GetHashCode(), 0);
    EXPECT_EQ(held.ToString(), "");
    EXPECT_FALSE(held == converted);
}

TEST(Optional, ReadingAnEmptyValueIsAContractViolationAndValueOrDefaultNever) {
    Optional<int> none;
    // The death check runs the read in a child process and matches the text against its error
    // output, so this process carries on and can still use the empty Optional below.
    EXPECT_DEATH((void)none.Value(), "contract violated: the value of an empty Optional was read; test OnSome");
    EXPECT_DEATH((void)static_cast<int>(none), "empty Optional");
    EXPECT_EQ(none.ValueOrDefault(9), 9);
    Optional<int> some(3);
    EXPECT_EQ(some.Value(), 3);
    EXPECT_EQ(static_cast<int>(some), 3);
    EXPECT_EQ(some.ValueOrDefault(9), 3);
}

}  // namespace
