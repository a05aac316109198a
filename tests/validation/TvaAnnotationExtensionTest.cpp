// Extension declarations of 0.5 annotations and their entries in a document's "extensions" list.
#include "TvaTestHelpers.h"

#include "validation/tva/AnnotationExtension.h"
#include "validation/tva/TvaV0_5.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Tva {
namespace {

// An extension as a tool sharing this component would write one: its data is a JSON value.
class FloorExtension : public IAnnotationExtension {
public:
    JsonValue Export() const override { return JsonValue(static_cast<std::int64_t>(floor)); }
    void Import(const JsonValue& data) override { floor = static_cast<int>(*data.AsInteger()); }
    int floor = 0;
};

// Its declaration.
const AnnotationExtensionAttribute floorDeclaration{"tessel", "floor", Tva::Version(1, 2, 0), Tva::Version(1, 0),
                                                    typeid(FloorExtension)};

TEST(TvaAnnotationExtension, ListEntryIsProviderColonNameHashVersion) {
    EXPECT_EQ(floorDeclaration.ListEntry(), "tessel:floor#1.2.0");
    EXPECT_EQ(floorDeclaration.DataType, std::type_index(typeid(FloorExtension)));

    FloorExtension source;
    source.floor = -2;
    FloorExtension target;
    target.Import(source.Export());
    EXPECT_EQ(target.floor, -2);
}

TEST(TvaAnnotationExtension, DeclaredExtensionsTravelWithTheDocument) {
    auto created = TvaEncoder::Create(0, 5);
    auto& tva = dynamic_cast<v0_5::Tva&>(*created);
    tva.extensions = Optional<std::vector<std::string>>::CreateSome({floorDeclaration.ListEntry()});
    const std::string text = TvaEncoder::Encode(tva);
    EXPECT_NE(text.find(R"("extensions":["tessel:floor#1.2.0"],)"), std::string::npos) << text;
    EXPECT_EQ(Testing::DecodeAs<v0_5::Tva>(text)->extensions, tva.extensions);
}

}  // namespace
}  // namespace Tessel::Vela::Tva
