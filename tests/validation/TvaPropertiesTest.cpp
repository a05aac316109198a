// The "properties" accessors of 0.5 annotations: GetProperty, SetProperty, GetPropertyString, Name,
// and the relationship's IsDirected and Category.
#include "TvaTestHelpers.h"

#include "validation/tva/TvaV0_5.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessel::Vela::Tva {
namespace {

using Testing::DecodeAs;
using Testing::ErrorOf;

// The relationship of a one-annotation 0.5 document whose "properties" is `properties`.
v0_5::Relationship WithProperties(const std::string& properties) {
    // The argument must be a complete JSON value, since the text added after it only closes the
    // annotation, the array and the document.
    const auto tva = DecodeAs<v0_5::Tva>(R"({"version":"0.5","annotations":[{"type":"relationship","properties":)" +
                                         properties + "}]}");
    // Returned by value, because the decoded document is destroyed when this function ends. A list
    // without annotations or an annotation of another kind throws here.
    return std::get<v0_5::Relationship>(tva->annotations.at(0));
}

// Encodes a document holding just this annotation and cuts off everything up to the opening
// bracket of the list. The closing "]}" of the list and the document stays, which is why the
// expected texts below end with it.
std::string Encoded(const v0_5::Annotation& annotation) {
    v0_5::Tva tva;
    tva.annotations.emplace_back(annotation);
    const std::string text = TvaEncoder::Encode(tva);
    const std::string start = R"("annotations":[)";
    return text.substr(text.find(start) + start.size());
}

TEST(TvaProperties, GetPropertyConvertsOrIsEmpty) {
    const auto r =
        WithProperties(R"({"name":"Route 1","weight":2,"ratio":2.5,"isDirected":false,"none":null,"list":[1]})");
    EXPECT_EQ(r.GetProperty<std::string>("name").Value(), "Route 1");
    EXPECT_EQ(r.GetProperty<double>("weight").Value(), 2.0);
    // The same JSON number 2 reads as double or as int; the caller's type decides the conversion,
    // not the way the number was stored.
    EXPECT_EQ(r.GetProperty<int>("weight").Value(), 2);
    EXPECT_EQ(r.GetProperty<float>("ratio").Value(), 2.5f);
    EXPECT_FALSE(r.GetProperty<bool>("isDirected").Value());
    EXPECT_TRUE(r.GetProperty<std::string>("absent").OnNone());
    // A JSON null reads as empty, just like a missing key. GetPropertyString tells the two apart:
    // it gives the text "null" for the one and nothing for the other.
    EXPECT_TRUE(r.GetProperty<std::string>("none").OnNone());
    EXPECT_EQ(r.GetProperty<JsonValue>("list").Value().ToJson(), "[1]");

    // A new relationship has no properties object at all, and the accessors must treat that like a
    // missing key.
    v0_5::Relationship bare;
    EXPECT_TRUE(bare.GetProperty<std::string>("name").OnNone());
    EXPECT_TRUE(bare.Name().OnNone());
}

TEST(TvaProperties, GetPropertyOfAnotherKindIsAnError) {
    // Each value is present but does not fit the type asked for. 3000000000 is above the int limit
    // of 2147483647 yet fits 64 bits, and "true" in quotes is a string that is not converted to
    // bool.
    const auto r = WithProperties(R"({"name":5,"ratio":2.5,"big":3000000000,"flag":"true"})");
    EXPECT_EQ(ErrorOf([&] { (void)r.GetProperty<std::string>("name"); }), "Property \"name\" is not a string");
    EXPECT_EQ(ErrorOf([&] { (void)r.GetProperty<int>("ratio"); }), "Property \"ratio\" is not a whole number in range");
    EXPECT_EQ(ErrorOf([&] { (void)r.GetProperty<int>("big"); }), "Property \"big\" is not a whole number in range");
    EXPECT_EQ(r.GetProperty<std::int64_t>("big").Value(), 3000000000);
    EXPECT_EQ(ErrorOf([&] { (void)r.GetProperty<bool>("flag"); }), "Property \"flag\" is not a truth value");
    // Name() reports a wrong kind with the same error as GetProperty, so it does not hide a number
    // stored under "name".
    EXPECT_EQ(ErrorOf([&] { (void)r.Name(); }), "Property \"name\" is not a string");
}

TEST(TvaProperties, SetPropertyAddsAndRemovesTheWholeObjectWithItsLastKey) {
    v0_5::Annotation annotation;
    annotation.SetProperty("name", Optional<std::string>::CreateSome("\u5165\u53e3"));
    // Must be written as a float: widened to double first, 0.1f would come out as
    // 0.10000000149011612 instead of 0.1.
    annotation.SetProperty("weight", Optional<float>::CreateSome(0.1f));
    annotation.SetProperty("count", Optional<int>::CreateSome(3));
    EXPECT_EQ(
        Encoded(annotation),
        R"({"id":"00000000-0000-0000-0000-000000000000","timestamp":"","properties":{"name":"\u5165\u53e3","weight":0.1,"count":3}}]})");

    // SetProperty refuses a key that already has a value; to change it, the key must first be
    // removed with an empty Optional. The refused call leaves the old value in place.
    EXPECT_EQ(ErrorOf([&] { annotation.SetProperty("name", Optional<std::string>::CreateSome("again")); }),
              "Property \"name\" is already set");
    EXPECT_EQ(annotation.Name().Value(), "\u5165\u53e3");

    // An empty Optional removes the key. Of the three keys "name" and "count" remain, hence the
    // size of 2.
    annotation.SetProperty("weight", Optional<float>::CreateNone());
    annotation.SetProperty("absent", Optional<float>::CreateNone());  // nothing to remove
    EXPECT_EQ(annotation.properties.Value().Size(), 2u);
    annotation.SetProperty("name", Optional<std::string>::CreateNone());
    annotation.SetProperty("count", Optional<int>::CreateNone());
    // Removing the last key also drops the object, so the encoder leaves out "properties" rather
    // than writing an empty one.
    EXPECT_TRUE(annotation.properties.OnNone());
    EXPECT_EQ(Encoded(annotation), R"({"id":"00000000-0000-0000-0000-000000000000","timestamp":""}]})");

    v0_5::Annotation bare;
    // Removing from an annotation without properties must not create an empty object as a side
    // effect.
    bare.SetProperty("name", Optional<std::string>::CreateNone());
    EXPECT_TRUE(bare.properties.OnNone());
}

TEST(TvaProperties, GetPropertyStringGivesTheValuesJsonText) {
    // The texts are rebuilt from the parsed values, not cut from the source: 2.50 comes back as
    // 2.5, while "b" stays ahead of "a" in the nested object.
    const auto r = WithProperties(R"({"category":"route","weight":2.50,"n":-7,"isDirected":false,"none":null,
        "nested":{"b":[1,"x"],"a":{}},"name":"\u5165\u53e3"})");
    EXPECT_EQ(r.GetPropertyString("category").Value(), "\"route\"");  // a string keeps its quotes
    EXPECT_EQ(r.GetPropertyString("weight").Value(), "2.5");
    EXPECT_EQ(r.GetPropertyString("n").Value(), "-7");
    EXPECT_EQ(r.GetPropertyString("isDirected").Value(), "false");
    EXPECT_EQ(r.GetPropertyString("none").Value(), "null");
    EXPECT_EQ(r.GetPropertyString("nested").Value(), R"({"b":[1,"x"],"a":{}})");
    EXPECT_EQ(r.GetPropertyString("name").Value(), R"("\u5165\u53e3")");
    EXPECT_TRUE(r.GetPropertyString("absent").OnNone());
    EXPECT_TRUE(v0_5::Node().GetPropertyString("name").OnNone());
}

TEST(TvaProperties, NameReplacesInPlaceKeepingTheOrder) {
    auto r = WithProperties(R"({"name":"a","category":"route"})");
    // Unlike SetProperty, SetName overwrites an existing value without an error.
    r.SetName(Optional<std::string>::CreateSome("b"));
    r.SetName(Optional<std::string>::CreateSome("c"));
    EXPECT_EQ(r.GetPropertyString("name").Value(), "\"c\"");
    // Removing and re-adding the key would have moved it behind "category"; staying first shows
    // that the value was replaced where it stood.
    EXPECT_EQ(r.properties.Value().Members().front().first, "name");
    r.SetName(Optional<std::string>::CreateNone());
    EXPECT_TRUE(r.Name().OnNone());
    EXPECT_EQ(r.Category().Value(), "route");
}

TEST(TvaProperties, RelationshipDirectionAndCategory) {
    EXPECT_TRUE(WithProperties("{}").IsDirected());  // true when absent
    EXPECT_TRUE(v0_5::Relationship().IsDirected());
    EXPECT_FALSE(WithProperties(R"({"isDirected":false})").IsDirected());
    EXPECT_TRUE(WithProperties(R"({"isDirected":true})").IsDirected());
    EXPECT_EQ(WithProperties(R"({"category":"network"})").Category().Value(), "network");
    EXPECT_TRUE(WithProperties(R"({"weight":1})").Category().OnNone());

    v0_5::Relationship r;
    r.SetIsDirected(false);
    r.SetIsDirected(true);  // writable again and again
    EXPECT_TRUE(r.IsDirected());
    // True is stored explicitly even though an absent key reads as true as well.
    EXPECT_EQ(r.GetPropertyString("isDirected").Value(), "true");
    r.SetCategory(Optional<std::string>::CreateSome("route"));
    r.SetCategory(Optional<std::string>::CreateSome("network"));
    EXPECT_EQ(r.Category().Value(), "network");
    r.SetCategory(Optional<std::string>::CreateNone());
    EXPECT_TRUE(r.Category().OnNone());
    // Clearing the category removes just that key, so "isDirected" is the one left and the object
    // survives.
    EXPECT_EQ(r.properties.Value().Size(), 1u);
}

}  // namespace
}  // namespace Tessel::Vela::Tva
