#include "ar/tfs/TfsFormat.h"

#include "ar/tfs/ByteCodec.h"
#include "ar/tfs/Crc32c.h"

#include <cmath>

namespace Tessel::AR::Tfs {

using Detail::ByteReader;
using Detail::ByteWriter;

namespace {

// A view of the caller's type bytes for the checksum, valid only while that type lives.
std::span<const std::uint8_t> TypeBytes(const ChunkType& type) {
    return {reinterpret_cast<const std::uint8_t*>(type.data()), type.size()};
}

void WriteLittleEndian32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ReadLittleEndian32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// False as soon as one of the seven components is NaN or infinite. It does not test whether the
// rotation has unit length.
bool Finite(const Pose& pose) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(pose.position[i])) return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(pose.rotation[i])) return false;
    }
    return true;
}

void RequireFinite(const Pose& pose, const char* what) {
    if (!Finite(pose)) throw TfsFormatError(fmt::format("{} holds a pose that is not a finite number", what));
    if (!IsUnitRotation(pose.rotation)) {
        throw TfsFormatError(
            fmt::format("{} holds a rotation whose length is not 1 (within {})", what, UnitRotationTolerance));
    }
}

}  // namespace

// Makes a chunk type printable for error messages, since a damaged file can hold any four bytes
// there. The bytes 'F', 'R', 0x0A, 'M' come out as FR\x0aM.
std::string ToString(const ChunkType& type) {
    std::string text;
    for (char c : type) {
        // Where char is signed, a byte such as 0x89 would be negative; the cast makes it print as
        // 89.
        const auto byte = static_cast<unsigned char>(c);
        text += (byte >= 32 && byte < 127) ? std::string(1, c) : fmt::format("\\x{:02x}", byte);
    }
    return text;
}

// Places the type at 0, the length at 4, the payload at 8 and the checksum right after it. A
// 5-byte payload gives a 17-byte chunk with its checksum at offset 13; the stored length is 5,
// without the 12 bytes of framing.
std::vector<std::uint8_t> EncodeChunk(const ChunkType& type, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> chunk(ChunkOverhead + payload.size());
    std::copy(type.begin(), type.end(), chunk.begin());
    WriteLittleEndian32(chunk.data() + 4, static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), chunk.begin() + 8);
    // Chains type and payload and leaves out the length field between them. EncodeFrame and
    // ChunkChecksumValid must cover exactly the same bytes.
    const std::uint32_t crc = Crc32c(payload, Crc32c(TypeBytes(type)));
    WriteLittleEndian32(chunk.data() + 8 + payload.size(), crc);
    return chunk;
}

std::vector<std::uint8_t> EncodeHeader(const StreamHeader& header) {
    ByteWriter writer;
    writer.Integer(header.formatVersion);
    // Reserved; DecodeHeader reads these two bytes and discards them.
    writer.Integer(std::uint16_t{0});
    writer.Integer(header.createdUnixMilliseconds);
    writer.String(header.producer);
    writer.String(header.frameSourceName);
    writer.String(header.imageCodec);
    return EncodeChunk(HeadChunk, writer.bytes());
}

std::vector<std::uint8_t> EncodeGroundTruthHeader(const GroundTruthHeader& header) {
    ByteWriter writer;
    writer.String(header.sceneName);
    writer.PoseValue(header.mapFromTracking);
    writer.Double(header.originLatitude);
    writer.Double(header.originLongitude);
    writer.Double(header.originAltitude);
    return EncodeChunk(GroundTruthHeaderChunk, writer.bytes());
}

// Builds everything of a frame chunk but the image, whose bytes only pass through the checksum.
// The fixed fields take 88 bytes, so the prefix is 96 bytes with type and length. The caller must
// write the same image bytes between prefix and suffix, or the checksum will not match.
FrameChunkParts EncodeFrame(const FrameRecord& frame) {
    // A frame without image bytes is encoded with an image size of 0.
    const std::size_t imageSize = frame.imageBytes ? frame.imageBytes->size() : 0;
    ByteWriter writer;
    // Type and length first; the payload follows.
    for (char c : FrameChunk) writer.Integer(static_cast<std::uint8_t>(c));
    writer.Integer(std::uint32_t{0});  // patched below
    writer.Integer(frame.frameIndex);
    writer.Double(frame.timestamp);
    // Only bit 0 of this flags byte is used; DecodeFrame ignores the others.
    writer.Integer(static_cast<std::uint8_t>(frame.hasSpatialInformation ? 1 : 0));
    writer.Integer(static_cast<std::uint8_t>(frame.trackingStatus));
    writer.Integer(std::uint16_t{0});
    writer.PoseValue(frame.cameraPose);
    const Intrinsics& camera = frame.intrinsics;
    writer.Integer(camera.width);
    writer.Integer(camera.height);
    writer.Float(camera.focalLengthX);
    writer.Float(camera.focalLengthY);
    writer.Float(camera.principalPointX);
    writer.Float(camera.principalPointY);
    writer.Integer(static_cast<std::uint8_t>(camera.cameraDeviceType));
    writer.Integer(std::uint8_t{0});
    writer.Integer(camera.cameraOrientation);
    writer.Integer(static_cast<std::uint8_t>(frame.imageEncoding));
    writer.Integer(std::uint8_t{0});
    writer.Integer(std::uint16_t{0});
    writer.Integer(frame.imageWidth);
    writer.Integer(frame.imageHeight);
    writer.Integer(static_cast<std::uint32_t>(imageSize));

    FrameChunkParts parts;
    parts.prefix = std::move(writer.bytes());
    // The 8 bytes of type and length are not payload. With a 1000-byte image this is 96 - 8 + 1000
    // = 1088, and the whole chunk takes 1100 bytes.
    const std::size_t payloadSize = parts.prefix.size() - 8 + imageSize;
    WriteLittleEndian32(parts.prefix.data() + 4, static_cast<std::uint32_t>(payloadSize));
    // Bytes 4 to 7, the length, are skipped to match EncodeChunk.
    std::uint32_t crc = Crc32c(std::span(parts.prefix).subspan(0, 4));
    crc = Crc32c(std::span(parts.prefix).subspan(8), crc);
    if (frame.imageBytes) crc = Crc32c(*frame.imageBytes, crc);
    WriteLittleEndian32(parts.suffix.data(), crc);
    return parts;
}

std::vector<std::uint8_t> EncodeGroundTruth(const GroundTruthRecord& record) {
    ByteWriter writer;
    writer.Integer(record.frameIndex);
    writer.PoseValue(record.mapPose);
    writer.PoseValue(record.trackingPose);
    return EncodeChunk(GroundTruthChunk, writer.bytes());
}

// Writes the entry count, then 24 bytes per entry, so two entries make a payload of 52 bytes.
// DecodeIndex relies on that entry size.
std::vector<std::uint8_t> EncodeIndex(std::span<const IndexEntry> entries) {
    ByteWriter writer;
    writer.Integer(static_cast<std::uint32_t>(entries.size()));
    for (const IndexEntry& entry : entries) {
        writer.Double(entry.timestamp);
        writer.Integer(entry.frameOffset);
        writer.Integer(entry.groundTruthOffset);
    }
    return EncodeChunk(IndexChunk, writer.bytes());
}

// The payload is fixed at 8 + 4 bytes, which makes the chunk the 24 bytes of TailChunkSize. A new
// field here would have to change that constant too.
std::vector<std::uint8_t> EncodeTail(const Tail& tail) {
    ByteWriter writer;
    writer.Integer(tail.indexOffset);
    writer.Integer(tail.frameCount);
    return EncodeChunk(TailChunk, writer.bytes());
}

// Looks only at the first 8 bytes and refuses an oversized length, so a caller can size a buffer
// from the result. An unknown type is passed through, leaving the caller to skip it.
ChunkHeader DecodeChunkHeader(std::span<const std::uint8_t> eightBytes) {
    if (eightBytes.size() < 8) throw TfsFormatError("chunk header cut short");
    ChunkHeader header;
    std::copy(eightBytes.begin(), eightBytes.begin() + 4, header.type.begin());
    header.payloadSize = ReadLittleEndian32(eightBytes.data() + 4);
    if (header.payloadSize > MaxPayloadSize) {
        throw TfsFormatError(fmt::format("chunk '{}' claims {} bytes, more than the {} a chunk may hold",
                                         ToString(header.type), header.payloadSize, MaxPayloadSize));
    }
    return header;
}

bool ChunkChecksumValid(std::span<const std::uint8_t> chunk) {
    // Keeps the subtraction below from wrapping around for a span shorter than the framing.
    if (chunk.size() < ChunkOverhead) return false;
    const std::size_t payloadSize = chunk.size() - ChunkOverhead;
    // The stored length must fit the span exactly, so a chunk with bytes missing or added fails
    // before the checksum is computed.
    if (ReadLittleEndian32(chunk.data() + 4) != payloadSize) return false;
    std::uint32_t crc = Crc32c(chunk.subspan(0, 4));
    crc = Crc32c(chunk.subspan(8, payloadSize), crc);
    return crc == ReadLittleEndian32(chunk.data() + 8 + payloadSize);
}

StreamHeader DecodeHeader(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "HEAD");
    StreamHeader header;
    header.formatVersion = reader.Integer<std::uint16_t>("formatVersion");
    // Tested before any further field is read, because another version may lay out the rest
    // differently.
    if (header.formatVersion != FormatVersion) {
        throw TfsFormatError(fmt::format("frame-stream format version {} is not supported (this reader knows {})",
                                         header.formatVersion, FormatVersion));
    }
    reader.Integer<std::uint16_t>("reserved");
    header.createdUnixMilliseconds = reader.Integer<std::int64_t>("created");
    header.producer = reader.String("producer");
    header.frameSourceName = reader.String("frameSource");
    header.imageCodec = reader.String("imageCodec");
    if (header.imageCodec != "jpeg") {
        throw TfsFormatError(fmt::format("image codec '{}' is not supported", header.imageCodec));
    }
    return header;
}

// Reads all fields first and then checks the pose, so a payload that is too short is reported by
// field name before any complaint about its values.
GroundTruthHeader DecodeGroundTruthHeader(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "GTHD");
    GroundTruthHeader header;
    header.sceneName = reader.String("sceneName");
    header.mapFromTracking = reader.PoseValue("mapFromTracking");
    header.originLatitude = reader.Double("originLatitude");
    header.originLongitude = reader.Double("originLongitude");
    header.originAltitude = reader.Double("originAltitude");
    RequireFinite(header.mapFromTracking, "GTHD");
    return header;
}

std::optional<std::string> FrameValueProblem(const FrameRecord& frame) {
    if (!std::isfinite(frame.timestamp)) return "timestamp is not a finite number";
    if (!Finite(frame.cameraPose)) return "camera pose is not a finite number";
    if (!IsUnitRotation(frame.cameraPose.rotation)) {
        return fmt::format("camera rotation is not of length 1 (within {})", UnitRotationTolerance);
    }
    const Intrinsics& camera = frame.intrinsics;
    if (!std::isfinite(camera.focalLengthX) || !std::isfinite(camera.focalLengthY) || camera.focalLengthX < 0 ||
        camera.focalLengthY < 0) {
        return fmt::format("focal length {}, {} is not a finite number of 0 or more", camera.focalLengthX,
                           camera.focalLengthY);
    }
    if (!std::isfinite(camera.principalPointX) || !std::isfinite(camera.principalPointY)) {
        return fmt::format("principal point {}, {} is not a finite number", camera.principalPointX,
                           camera.principalPointY);
    }
    if (camera.cameraOrientation < 0 || camera.cameraOrientation > 270 || camera.cameraOrientation % 90 != 0) {
        return fmt::format("camera orientation {} is not 0, 90, 180 or 270 degrees", camera.cameraOrientation);
    }
    if (frame.imageWidth <= 0 || frame.imageHeight <= 0 || frame.imageWidth > MaxImageSide ||
        frame.imageHeight > MaxImageSide || camera.width < 0 || camera.height < 0 || camera.width > MaxImageSide ||
        camera.height > MaxImageSide) {
        return fmt::format("image size {}x{} (camera {}x{}) is out of range", frame.imageWidth, frame.imageHeight,
                           camera.width, camera.height);
    }
    return std::nullopt;
}

// Reads the 88 bytes of fixed fields in the order of EncodeFrame, then the image. Enum bytes are
// checked before they are cast, so the record never holds a value outside the accepted range.
FrameRecord DecodeFrame(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "FRAM");
    FrameRecord frame;
    frame.frameIndex = reader.Integer<std::uint32_t>("frameIndex");
    frame.timestamp = reader.Double("timestamp");
    const auto flags = reader.Integer<std::uint8_t>("flags");
    frame.hasSpatialInformation = (flags & 1u) != 0;
    const auto status = reader.Integer<std::uint8_t>("trackingStatus");
    // Accepts everything up to Tracking, so a status numbered above it would be refused until this
    // bound is raised.
    if (status > static_cast<std::uint8_t>(MotionTrackingStatus::Tracking)) {
        throw TfsFormatError(fmt::format("FRAM tracking status {} is unknown", status));
    }
    frame.trackingStatus = static_cast<MotionTrackingStatus>(status);
    reader.Integer<std::uint16_t>("reserved");
    frame.cameraPose = reader.PoseValue("cameraPose");
    Intrinsics& camera = frame.intrinsics;
    camera.width = reader.Integer<std::int32_t>("width");
    camera.height = reader.Integer<std::int32_t>("height");
    camera.focalLengthX = reader.Float("focalLengthX");
    camera.focalLengthY = reader.Float("focalLengthY");
    camera.principalPointX = reader.Float("principalPointX");
    camera.principalPointY = reader.Float("principalPointY");
    const auto deviceType = reader.Integer<std::uint8_t>("cameraDeviceType");
    if (deviceType > static_cast<std::uint8_t>(CameraDeviceType::Front)) {
        throw TfsFormatError(fmt::format("FRAM camera device type {} is unknown", deviceType));
    }
    camera.cameraDeviceType = static_cast<CameraDeviceType>(deviceType);
    reader.Integer<std::uint8_t>("reserved");
    camera.cameraOrientation = reader.Integer<std::int16_t>("cameraOrientation");
    const auto encoding = reader.Integer<std::uint8_t>("imageEncoding");
    if (encoding != static_cast<std::uint8_t>(ImageEncoding::Jpeg)) {
        throw TfsFormatError(fmt::format("FRAM image encoding {} is unknown", encoding));
    }
    reader.Integer<std::uint8_t>("reserved");
    reader.Integer<std::uint16_t>("reserved");
    frame.imageWidth = reader.Integer<std::int32_t>("imageWidth");
    frame.imageHeight = reader.Integer<std::int32_t>("imageHeight");
    // Runs before the image is copied, so a frame with bad values costs no large allocation.
    if (const std::optional<std::string> problem = FrameValueProblem(frame)) throw TfsFormatError("FRAM " + *problem);
    const auto imageSize = reader.Integer<std::uint32_t>("imageByteCount");
    // Checks the claimed size against the bytes left, so the copy below is never larger than the
    // payload.
    const auto image = reader.Bytes(imageSize, "image");
    // Copies the image so that the record outlives the payload buffer. A size of 0 gives an empty
    // vector, not a null pointer.
    frame.imageBytes = std::make_shared<const std::vector<std::uint8_t>>(image.begin(), image.end());
    return frame;
}

GroundTruthRecord DecodeGroundTruth(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "GTRU");
    GroundTruthRecord record;
    record.frameIndex = reader.Integer<std::uint32_t>("frameIndex");
    record.mapPose = reader.PoseValue("mapPose");
    record.trackingPose = reader.PoseValue("trackingPose");
    RequireFinite(record.mapPose, "GTRU");
    RequireFinite(record.trackingPose, "GTRU");
    return record;
}

// Returns the entries in stored order. The payload alone cannot show whether an offset lies inside
// the file, so offsets are handed on as read.
std::vector<IndexEntry> DecodeIndex(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "INDX");
    const auto count = reader.Integer<std::uint32_t>("count");
    // Refuses a false count before memory is reserved for it: with 100 bytes left, 100 / 24 = 4,
    // so a count of 5 throws. Dividing avoids the overflow that count * 24 could cause in 32 bits.
    if (reader.remaining() / 24 < count) throw TfsFormatError("INDX chunk is shorter than its entry count");
    std::vector<IndexEntry> entries(count);
    for (IndexEntry& entry : entries) {
        entry.timestamp = reader.Double("timestamp");
        if (!std::isfinite(entry.timestamp)) throw TfsFormatError("INDX holds a timestamp that is not a finite number");
        entry.frameOffset = reader.Integer<std::uint64_t>("frameOffset");
        entry.groundTruthOffset = reader.Integer<std::uint64_t>("groundTruthOffset");
    }
    return entries;
}

// Hands on both values as read; comparing the frame count with the index is left to the caller.
Tail DecodeTail(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload, "TAIL");
    Tail tail;
    tail.indexOffset = reader.Integer<std::uint64_t>("indexOffset");
    tail.frameCount = reader.Integer<std::uint32_t>("frameCount");
    return tail;
}

}  // namespace Tessel::AR::Tfs
