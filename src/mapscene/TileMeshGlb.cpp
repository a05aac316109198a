/*
 * Converts tiles between glTF binary bytes and TileMesh, mirroring z and turning the triangles in
 * both directions because glTF is right-handed and the scene is not. Reading parses with a loader
 * cut off from the file system, has Access check each accessor's layout against its buffer, and
 * copies elements out through Read. Writing packs positions, colours and indices into one buffer
 * and describes them with views and accessors. Failed checks end in a TileMeshError, so no partly
 * filled mesh is returned.
 */
#include "mapscene/TileMeshGlb.h"

#include <tiny_gltf.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cstring>
#include <sstream>

namespace Tessel::MapScene {
namespace {

// A tile is self-contained: no file is read or written on its behalf, and no image is decoded.
bool NoFile(const std::string&, void*) { return false; }
std::string SamePath(const std::string& path, void*) { return path; }
bool NoRead(std::vector<unsigned char>*, std::string* error, const std::string& path, void*) {
    if (error) *error = "a tile may not refer to the file " + path;
    return false;
}
bool NoWrite(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
    if (error) *error = "tiles write no files";
    return false;
}
bool NoImage(tinygltf::Image*, const int, std::string* error, std::string*, int, int, const unsigned char*, int,
             void*) {
    if (error) *error = "tiles carry no images";
    return false;
}

// Reading and writing both take their loader from here, so the same refusals hold in both
// directions.
tinygltf::TinyGLTF SealedLoader() {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&NoFile, &SamePath, &NoRead, &NoWrite, nullptr});
    loader.SetImageLoader(&NoImage, nullptr);
    return loader;
}

// The bytes of accessor `index`, checked against its buffer view and buffer: `count` elements of
// `elementSize` bytes each, `stride` apart.
struct AccessorBytes {
    // Points into the model's buffer and owns nothing, so the model must outlive it and its
    // buffers must not change.
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0;
    int componentType = 0;
};

// Follows accessor, view and buffer by index, checking each index before using it, then proves
// that the last element still ends inside the view. The type and component type are the caller's
// demand, which lets Read be called with a fixed T.
AccessorBytes Access(const tinygltf::Model& model, int index, int type, std::initializer_list<int> componentTypes) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) throw TileMeshError("accessor missing");
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
    if (accessor.type != type) throw TileMeshError("accessor " + std::to_string(index) + " has the wrong type");
    bool known = false;
    for (int c : componentTypes) known = known || accessor.componentType == c;
    if (!known) throw TileMeshError("accessor " + std::to_string(index) + " has the wrong component type");
    // Sparse accessors keep replacement values in separate views, which a plain strided read would
    // miss.
    if (accessor.sparse.isSparse) throw TileMeshError("sparse accessors are not supported");
    if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        throw TileMeshError("accessor " + std::to_string(index) + " has no buffer view");
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
        throw TileMeshError("buffer missing");
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    const std::size_t elementSize = static_cast<std::size_t>(componentSize) * static_cast<std::size_t>(components);
    // A stride of 0 means tightly packed, so float triples then lie 12 bytes apart.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
    if (stride < elementSize) throw TileMeshError("buffer view stride shorter than its elements");
    // Comparing the length with what remains after the offset avoids adding the two, a sum that
    // could wrap around for huge values.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
        throw TileMeshError("buffer view outside its buffer");
    }
    AccessorBytes bytes;
    bytes.count = accessor.count;
    bytes.stride = stride;
    bytes.componentType = accessor.componentType;
    if (bytes.count > 0) {
        if (accessor.byteOffset > view.byteLength) throw TileMeshError("accessor outside its buffer view");
        const std::size_t room = view.byteLength - accessor.byteOffset;
        // The last element needs its own size but not a full stride. With 12-byte elements, a
        // stride of 16 and 44 bytes of room, (44 - 12) / 16 = 2 allows three elements and a fourth
        // fails. The first test keeps the subtraction from wrapping, and dividing avoids an
        // overflowing product.
        if (elementSize > room || (bytes.count - 1) > (room - elementSize) / stride) {
            throw TileMeshError("accessor " + std::to_string(index) + " runs past its buffer view");
        }
    }
    bytes.data = buffer.data() + view.byteOffset + accessor.byteOffset;
    return bytes;
}

// Does no checking of its own: element must be below count, and T must match the component type
// Access accepted. The copy through memcpy allows for values that are not aligned for T.
template <class T> T Read(const AccessorBytes& bytes, std::size_t element, std::size_t component) {
    T value;
    std::memcpy(&value, bytes.data + element * bytes.stride + component * sizeof(T), sizeof(T));
    return value;
}

glm::mat4 NodeMatrix(const tinygltf::Node& node) {
    // A full matrix takes precedence over separate parts. Both glTF and glm store it by columns,
    // so the 16 values copy straight across.
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    // Built as translation times rotation times scale, so a vertex is scaled first, then rotated,
    // then moved; a part that is absent leaves the matrix unchanged.
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3) {
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    }
    if (node.rotation.size() == 4) {
        // glTF stores a quaternion as x, y, z, w, while this constructor takes w first.
        m *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    }
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// The transform of the first node that shows mesh 0 (identity when none does).
glm::mat4 MeshTransform(const tinygltf::Model& model) {
    for (const auto& node : model.nodes) {
        if (node.mesh == 0) return NodeMatrix(node);
    }
    return glm::mat4(1.0f);
}

}  // namespace

// Reads the first primitive of the first mesh and ignores others. Positions come first, because
// the colour count and the index range are checked against their number.
TileMesh ReadGlbTile(std::span<const std::uint8_t> bytes) {
    // The loader takes a 32-bit length, and the cast below would silently cut off a larger one.
    if (bytes.size() > 0xFFFFFFFFu) throw TileMeshError("tile larger than 4 GiB");
    tinygltf::TinyGLTF loader = SealedLoader();
    tinygltf::Model model;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), static_cast<unsigned>(bytes.size()))) {
        throw TileMeshError("not a glTF binary tile: " + (error.empty() ? std::string("unreadable") : error));
    }
    if (model.meshes.empty() || model.meshes[0].primitives.empty()) throw TileMeshError("the tile has no mesh");
    const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES) throw TileMeshError("the tile's primitive is not a triangle list");
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) throw TileMeshError("the tile has no POSITION");

    const AccessorBytes positions =
        Access(model, position->second, TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT});
    // Checked before the reserve, so an oversized tile is refused before memory is set aside for
    // its vertices.
    if (positions.count > MaxTileVertices) throw TileMeshError("the tile has more vertices than a tile may");
    const glm::mat4 transform = MeshTransform(model);
    TileMesh mesh;
    mesh.positions.reserve(positions.count);
    for (std::size_t i = 0; i < positions.count; ++i) {
        const glm::vec4 p = transform * glm::vec4(Read<float>(positions, i, 0), Read<float>(positions, i, 1),
                                                  Read<float>(positions, i, 2), 1.0f);
        // The node's transform belongs to glTF's axes, so it is applied before the flip: a
        // transformed (1, 2, 3) is stored as (1, 2, -3).
        mesh.positions.emplace_back(p.x, p.y, -p.z);
    }
    if (auto color = primitive.attributes.find("COLOR_0"); color != primitive.attributes.end()) {
        const AccessorBytes colors = Access(model, color->second, TINYGLTF_TYPE_VEC4, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        // Colours are optional, but when present they must pair one to one with positions, as
        // TileMesh promises its users.
        if (colors.count != positions.count) throw TileMeshError("COLOR_0 and POSITION differ in count");
        mesh.colors.reserve(colors.count);
        for (std::size_t i = 0; i < colors.count; ++i) {
            mesh.colors.emplace_back(Read<float>(colors, i, 0), Read<float>(colors, i, 1), Read<float>(colors, i, 2),
                                     Read<float>(colors, i, 3));
        }
    }
    if (primitive.indices < 0) throw TileMeshError("the tile has no indices");
    const AccessorBytes indices =
        Access(model, primitive.indices, TINYGLTF_TYPE_SCALAR,
               {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
    // An empty index list is refused along with leftovers, so a tile that was read has at least
    // one triangle.
    if (indices.count % 3 != 0 || indices.count == 0)
        throw TileMeshError("index count is not a whole number of triangles");
    if (indices.count > 3 * MaxTileVertices) throw TileMeshError("the tile has more triangles than a tile may");
    mesh.triangles.resize(indices.count);
    for (std::size_t i = 0; i < indices.count; ++i) {
        // Indices may be 16 or 32 bits wide in the tile and are widened to 32 here.
        const std::uint32_t index = indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT
                                        ? Read<std::uint32_t>(indices, i, 0)
                                        : Read<std::uint16_t>(indices, i, 0);
        // With four vertices, 3 is the highest index accepted; users of the mesh can then index
        // positions directly.
        if (index >= positions.count) throw TileMeshError("index " + std::to_string(index) + " past the vertices");
        mesh.triangles[i] = index;
    }
    // Negating z mirrors the mesh: turn every triangle so its front stays its front.
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        std::swap(mesh.triangles[t + 1], mesh.triangles[t + 2]);
    return mesh;
}

// Lays out positions, colours and indices back to back in one buffer and notes where each part
// begins. Three coloured vertices and one triangle give colours at 36, indices at 84 and 96 bytes
// in total. Every value is 4 bytes wide, so each part starts on a multiple of 4. Index values are
// not compared with the vertex count here; ReadGlbTile would refuse such a tile.
std::vector<std::uint8_t> WriteGlbTile(const TileMesh& mesh) {
    if (!mesh.colors.empty() && mesh.colors.size() != mesh.positions.size()) {
        throw TileMeshError("a colour per position or none");
    }
    std::vector<unsigned char> data;
    auto append = [&data](const void* bytes, std::size_t size) {
        const auto* begin = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), begin, begin + size);
    };
    glm::vec3 low(0.0f), high(0.0f);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 p(mesh.positions[i].x, mesh.positions[i].y, -mesh.positions[i].z);
        // The first position replaces the zeros; otherwise the origin would count towards the
        // bounds, and a mesh lying between x = 5 and x = 9 would report a minimum of 0.
        low = i == 0 ? p : glm::min(low, p);
        high = i == 0 ? p : glm::max(high, p);
        append(&p, sizeof p);
    }
    const std::size_t colorsAt = data.size();
    for (const auto& c : mesh.colors) append(&c, sizeof c);
    const std::size_t indicesAt = data.size();
    // Undoes the turn made on reading, so (0, 1, 2) is written as (0, 2, 1). One or two leftover
    // indices are dropped.
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const std::uint32_t turned[3] = {mesh.triangles[t], mesh.triangles[t + 2], mesh.triangles[t + 1]};
        append(turned, sizeof turned);
    }

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Vela Toolbox";
    tinygltf::Buffer buffer;
    buffer.data = std::move(data);
    // Taken before the buffer is moved into the model, which would leave this one without its
    // bytes.
    const std::size_t total = buffer.data.size();
    model.buffers.push_back(std::move(buffer));
    // Returns the new view's position in the model, since glTF objects refer to each other by
    // index.
    auto addView = [&](std::size_t offset, std::size_t length, int target) {
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = offset;
        view.byteLength = length;
        view.target = target;
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size() - 1);
    };
    auto addAccessor = [&](int view, int componentType, int type, std::size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model.accessors.push_back(accessor);
        return static_cast<int>(model.accessors.size() - 1);
    };
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    const int positions = addAccessor(addView(0, colorsAt, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                      TINYGLTF_TYPE_VEC3, mesh.positions.size());
    // glTF requires bounds on the position accessor, and they must describe the values as written,
    // with z already negated.
    model.accessors[static_cast<std::size_t>(positions)].minValues = {low.x, low.y, low.z};
    model.accessors[static_cast<std::size_t>(positions)].maxValues = {high.x, high.y, high.z};
    primitive.attributes["POSITION"] = positions;
    // Without colours the attribute is left out altogether, and the reader then leaves its colour
    // list empty.
    if (!mesh.colors.empty()) {
        primitive.attributes["COLOR_0"] =
            addAccessor(addView(colorsAt, indicesAt - colorsAt, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, mesh.colors.size());
    }
    // Dividing and multiplying by 3 matches the leftovers dropped above: 7 indices are declared as
    // 6.
    primitive.indices =
        addAccessor(addView(indicesAt, total - indicesAt, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, mesh.triangles.size() / 3 * 3);
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = "tile";
    gltfMesh.primitives.push_back(std::move(primitive));
    model.meshes.push_back(std::move(gltfMesh));
    tinygltf::Node node;
    // The node has no transform, so MeshTransform yields the identity when the tile is read back
    // and the positions keep their values.
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    std::ostringstream out;
    tinygltf::TinyGLTF writer = SealedLoader();
    // The two flags ask for compact JSON and for the binary container, the form ReadGlbTile
    // expects.
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) throw TileMeshError("the tile could not be encoded");
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace Tessel::MapScene
