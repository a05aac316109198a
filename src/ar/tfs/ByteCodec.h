// Little-endian byte writing and bounds-checked reading for the frame-stream chunks. Internal to the
// frame-stream code. Reading past the end throws TfsFormatError naming the field.
#pragma once

#include "ar/tfs/TfsFormat.h"

#include <fmt/format.h>
#include <algorithm>
#include <bit>
#include <cstring>

namespace Tessel::AR::Tfs::Detail {

class ByteWriter {
public:
    // Hands out the buffer itself, not a copy, so EncodeFrame can move the bytes out. The writer
    // should not be used after such a move.
    std::vector<std::uint8_t>& bytes() { return out; }

    // Goes through the unsigned type so that negative values keep their two's complement bits and
    // the right shift brings in zeros. The 16-bit value 0x0102 becomes the bytes 02 01 whatever
    // the byte order of the host.
    template <typename T> void Integer(T value) {
        using Unsigned = std::make_unsigned_t<T>;
        auto bits = static_cast<Unsigned>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
            if constexpr (sizeof(T) > 1) bits = static_cast<Unsigned>(bits >> 8);
        }
    }
    void Float(float value) { Integer(std::bit_cast<std::uint32_t>(value)); }
    void Double(double value) { Integer(std::bit_cast<std::uint64_t>(value)); }
    // Stores a 16-bit byte count, then the text without a terminator. Text beyond 65535 bytes is
    // cut to that length, which keeps the count and the bytes in agreement.
    void String(std::string_view text) {
        const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
        Integer(size);
        out.insert(out.end(), text.begin(), text.begin() + size);
    }
    void Bytes(std::span<const std::uint8_t> data) { out.insert(out.end(), data.begin(), data.end()); }
    void PoseValue(const Pose& pose) {
        Float(pose.position.x);
        Float(pose.position.y);
        Float(pose.position.z);
        Float(pose.rotation.x);
        Float(pose.rotation.y);
        Float(pose.rotation.z);
        Float(pose.rotation.w);
    }

private:
    std::vector<std::uint8_t> out;
};

// Walks forward over a span it does not own, so the bytes must outlive the reader. Fields carry no
// tags: they have to be read with the types and in the order in which ByteWriter wrote them.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> data, const char* what) : data(data), what(what) {}

    template <typename T> T Integer(const char* field) {
        Need(sizeof(T), field);
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits = static_cast<std::make_unsigned_t<T>>(bits | static_cast<std::make_unsigned_t<T>>(data[position + i])
                                                                   << (8 * i));
        }
        position += sizeof(T);
        return static_cast<T>(bits);
    }
    float Float(const char* field) { return std::bit_cast<float>(Integer<std::uint32_t>(field)); }
    double Double(const char* field) { return std::bit_cast<double>(Integer<std::uint64_t>(field)); }
    std::string String(const char* field) {
        const auto size = Integer<std::uint16_t>(field);
        Need(size, field);
        std::string text(reinterpret_cast<const char*>(data.data() + position), size);
        position += size;
        return text;
    }
    // Returns a view into the source data, not a copy; it is valid only as long as that data.
    std::span<const std::uint8_t> Bytes(std::size_t size, const char* field) {
        Need(size, field);
        auto result = data.subspan(position, size);
        position += size;
        return result;
    }
    Pose PoseValue(const char* field) {
        Pose pose;
        pose.position.x = Float(field);
        pose.position.y = Float(field);
        pose.position.z = Float(field);
        pose.rotation.x = Float(field);
        pose.rotation.y = Float(field);
        pose.rotation.z = Float(field);
        pose.rotation.w = Float(field);
        return pose;
    }
    std::size_t remaining() const { return data.size() - position; }

private:
    // Each read calls this before touching the data, so position never passes the end and the
    // subtraction cannot wrap. Comparing against position + size instead could overflow for a huge
    // size.
    void Need(std::size_t size, const char* field) const {
        if (data.size() - position < size) {
            throw TfsFormatError(fmt::format("{} chunk ends inside its field '{}'", what, field));
        }
    }

    std::span<const std::uint8_t> data;
    const char* what;
    std::size_t position = 0;
};

}  // namespace Tessel::AR::Tfs::Detail
