// Map mesh tiles as .glb: a tile written and read back is the same mesh, the room tile faces inwards,
// and damaged or hostile files are refused with a reason.
#include "ar/synth/SyntheticRoomMesh.h"
#include "mapscene/TileMeshGlb.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>

namespace Tessel::MapScene {
namespace {

// The smallest mesh with something to lose in each array: positions off the z = 0 plane and one
// colour with an alpha of 0.5. The values are exact in binary floating point, so the round trip
// can be compared with plain equality.
TileMesh Triangle() {
    TileMesh mesh;
    mesh.positions = {{0, 0, 1}, {0, 1, 1}, {1, 0, 2}};
    mesh.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    mesh.triangles = {0, 1, 2};
    return mesh;
}

TEST(TileMeshGlb, WrittenAndReadBackIsTheSameMesh) {
    const TileMesh mesh = Triangle();
    const std::vector<std::uint8_t> glb = WriteGlbTile(mesh);
    // The header of a .glb file is 12 bytes. Asserting that more is there also makes the read of
    // the first four bytes valid.
    ASSERT_GT(glb.size(), 12u);
    EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");
    const TileMesh back = ReadGlbTile(glb);
    EXPECT_EQ(back.positions, mesh.positions);
    EXPECT_EQ(back.colors, mesh.colors);
    EXPECT_EQ(back.triangles, mesh.triangles);
}

TEST(TileMeshGlb, TheRoomTileCoversTheRoomAndFacesInwards) {
    AR::Synth::SyntheticRoom room;
    const TileMesh mesh = ReadGlbTile(WriteGlbTile(AR::Synth::BuildRoomMesh(room)));
    ASSERT_FALSE(mesh.triangles.empty());
    // Three indices in a row make one triangle.
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 3) {
        const glm::vec3 a = mesh.positions[mesh.triangles[t]], b = mesh.positions[mesh.triangles[t + 1]],
                        c = mesh.positions[mesh.triangles[t + 2]];
        EXPECT_LE(std::abs(a.x), room.halfWidth + 1e-4f);
        EXPECT_LE(std::abs(a.z), room.halfDepth + 1e-4f);
        // The front of every face looks at the room's centre.
        const glm::vec3 front = glm::cross(b - a, c - a);
        const glm::vec3 toCentre = glm::vec3(0, room.height / 2, 0) - (a + b + c) / 3.0f;
        // The cross product points out of the front of the face. A positive dot product means that
        // it leans towards the room's centre, so reversed winding fails here, and the triangle's
        // number is printed.
        EXPECT_GT(glm::dot(front, toCentre), 0.0f) << "triangle " << t / 3;
    }
}

TEST(TileMeshGlb, RefusesWhatIsNotAWellFormedTile) {
    std::vector<std::uint8_t> glb = WriteGlbTile(Triangle());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases{
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"cut", std::vector<std::uint8_t>(glb.begin(), glb.begin() + static_cast<long>(glb.size() / 2))},
    };
    // An index past the vertices: the last index byte of the binary chunk.
    std::vector<std::uint8_t> badIndex = glb;
    // Indices are stored with the low byte first, so this turns the last index from 2 into 7 while
    // the mesh has only vertices 0 to 2.
    badIndex[badIndex.size() - 4] = 7;
    cases.push_back({"index past the vertices", badIndex});
    for (const auto& c : cases) {
        EXPECT_THROW(ReadGlbTile(c.bytes), TileMeshError) << c.name;
    }
}

TEST(TileMeshGlb, ATileCannotReachOutsideItself) {
    // The buffer names a path as its source instead of data carried in the tile. The reader must
    // refuse that rather than open the path.
    const std::string json =
        R"({"asset":{"version":"2.0"},"buffers":[{"uri":"/etc/passwd","byteLength":12}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":12}],"accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"VEC3"}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}]})";
    // A chunk's length has to be a multiple of 4, and JSON is filled up with blanks, which do not
    // change its meaning.
    std::string padded = json;
    while (padded.size() % 4) padded += ' ';
    std::vector<std::uint8_t> glb;
    // Writes the low byte first, as the format requires: 0x46546C67 becomes 67 6C 54 46, the
    // letters "glTF".
    auto put32 = [&glb](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) glb.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(0x46546C67);
    put32(2);
    // The total length counts the 12 byte header, the 8 bytes of chunk length and type, and the
    // padded JSON. No binary chunk follows, so the path is the buffer's only source.
    put32(static_cast<std::uint32_t>(12 + 8 + padded.size()));
    put32(static_cast<std::uint32_t>(padded.size()));
    put32(0x4E4F534A);
    glb.insert(glb.end(), padded.begin(), padded.end());
    EXPECT_THROW(ReadGlbTile(glb), TileMeshError);
}

}  // namespace
}  // namespace Tessel::MapScene
