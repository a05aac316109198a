// The records of a frame-stream file (".tfs") and their binary form. docs/tfs-format.md is the
// description of the file; this header is its code. A file is the 8-byte signature followed by
// chunks, each `type[4] length:u32 payload crc32c:u32` (little-endian; the checksum covers the type
// and the payload):
//
//   HEAD     stream header (once, first)
//   GTHD     ground-truth header (optional, once, before the first frame)
//   FRAM     one camera frame: timestamp, pose, tracking status, intrinsics and its JPEG image
//   GTRU     ground truth of the frame just before it (optional)
//   INDX     index of all frames (once, at the end of a properly closed file)
//   TAIL     where the index is (the last 24 bytes of a properly closed file)
//
// Unknown chunk types are skipped, so later versions can add chunks. The Encode functions build a
// whole chunk; the Decode functions read a payload and throw TfsFormatError for anything malformed.
// Pure functions; thread-safe.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/frames/Pose.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::AR::Tfs {

// The file or a part of it is not a valid frame stream; what() says what and where.
class TfsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::array<std::uint8_t, 8> Signature{0x89, 'T', 'F', 'S', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::uint16_t FormatVersion = 1;

// Bytes of a chunk around its payload: type, length, checksum.
inline constexpr std::size_t ChunkOverhead = 12;
// Largest payload a reader accepts; a frame of 16384 x 16384 pixels fits easily.
inline constexpr std::uint32_t MaxPayloadSize = 256u * 1024u * 1024u;
// Largest image side a reader accepts.
inline constexpr std::int32_t MaxImageSide = 16384;
// Longest span from the first frame's timestamp to a later one's. A frame beyond it is malformed: a
// recording plays in real time, and the recorder's advice is minutes, not a day.
inline constexpr double MaxStreamSeconds = 24.0 * 3600.0;
inline constexpr std::size_t TailChunkSize = ChunkOverhead + 12;

using ChunkType = std::array<char, 4>;
inline constexpr ChunkType HeadChunk{'H', 'E', 'A', 'D'};
inline constexpr ChunkType GroundTruthHeaderChunk{'G', 'T', 'H', 'D'};
inline constexpr ChunkType FrameChunk{'F', 'R', 'A', 'M'};
inline constexpr ChunkType GroundTruthChunk{'G', 'T', 'R', 'U'};
inline constexpr ChunkType IndexChunk{'I', 'N', 'D', 'X'};
inline constexpr ChunkType TailChunk{'T', 'A', 'I', 'L'};

std::string ToString(const ChunkType& type);

// Which way the camera faces; front cameras give mirrored images.
enum class CameraDeviceType : std::uint8_t { Unknown = 0, Back = 1, Front = 2 };

enum class ImageEncoding : std::uint8_t { Jpeg = 1 };

struct StreamHeader {
    std::uint16_t formatVersion = FormatVersion;
    std::int64_t createdUnixMilliseconds = 0;
    std::string producer;         // engine name and version that wrote the file
    std::string frameSourceName;  // the frame source recorded, e.g. "CameraDevice"
    std::string imageCodec = "jpeg";
};

struct Intrinsics {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float focalLengthX = 0;
    float focalLengthY = 0;
    float principalPointX = 0;
    float principalPointY = 0;
    CameraDeviceType cameraDeviceType = CameraDeviceType::Back;
    std::int16_t cameraOrientation = 0;  // degrees the sensor image is turned from the device's natural way up

    bool operator==(const Intrinsics&) const = default;
};

// One recorded frame. The image bytes are shared so that a frame can be handed on without copying.
struct FrameRecord {
    std::uint32_t frameIndex = 0;
    double timestamp = 0;  // seconds on the frame clock
    bool hasSpatialInformation = false;
    MotionTrackingStatus trackingStatus = MotionTrackingStatus::NotTracking;
    Pose cameraPose;  // camera to motion-tracking world
    Intrinsics intrinsics;
    ImageEncoding imageEncoding = ImageEncoding::Jpeg;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> imageBytes;
};

// Ground truth of a synthetic recording, for the whole stream.
struct GroundTruthHeader {
    std::string sceneName;
    Pose mapFromTracking;       // maps motion-tracking coordinates to map coordinates
    double originLatitude = 0;  // the map origin on the earth (degrees, metres)
    double originLongitude = 0;
    double originAltitude = 0;

    bool operator==(const GroundTruthHeader&) const = default;
};

// Ground truth of one frame: the true camera pose in the map frame and the pose motion tracking
// reports (the frame's own cameraPose). Without tracking drift mapFromTracking * trackingPose ==
// mapPose; with it, trackingPose · mapPose⁻¹ is the map origin's true place in the tracking world.
struct GroundTruthRecord {
    std::uint32_t frameIndex = 0;
    Pose mapPose;
    Pose trackingPose;

    bool operator==(const GroundTruthRecord&) const = default;
};

struct IndexEntry {
    double timestamp = 0;
    std::uint64_t frameOffset = 0;        // file offset of the frame's chunk
    std::uint64_t groundTruthOffset = 0;  // file offset of its ground-truth chunk, 0 when none

    bool operator==(const IndexEntry&) const = default;
};

struct Tail {
    std::uint64_t indexOffset = 0;
    std::uint32_t frameCount = 0;
};

// Why a frame's values cannot be recorded, played or sent — a timestamp, pose or intrinsics that is
// not a finite number, a rotation whose length is not 1 (IsUnitRotation), a negative focal length (0 means unknown), a
// camera orientation other than 0, 90, 180 or 270, an image size out of range — or nothing when they are sound. The
// writer refuses such a frame and the reader does not decode one.
std::optional<std::string> FrameValueProblem(const FrameRecord& frame);

// --- whole chunks (type, length, payload, checksum) ---
std::vector<std::uint8_t> EncodeChunk(const ChunkType& type, std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> EncodeHeader(const StreamHeader& header);
std::vector<std::uint8_t> EncodeGroundTruthHeader(const GroundTruthHeader& header);
// The frame chunk without its image bytes copied twice: the caller writes `prefix`, the image bytes,
// then `suffix` (the checksum).
struct FrameChunkParts {
    std::vector<std::uint8_t> prefix;
    std::array<std::uint8_t, 4> suffix{};
    std::size_t Size(std::size_t imageSize) const { return prefix.size() + imageSize + suffix.size(); }
};
FrameChunkParts EncodeFrame(const FrameRecord& frame);
std::vector<std::uint8_t> EncodeGroundTruth(const GroundTruthRecord& record);
std::vector<std::uint8_t> EncodeIndex(std::span<const IndexEntry> entries);
std::vector<std::uint8_t> EncodeTail(const Tail& tail);

// --- chunk framing ---
struct ChunkHeader {
    ChunkType type{};
    std::uint32_t payloadSize = 0;
};
// Reads the 8 bytes of type and length. Throws for a payload above MaxPayloadSize.
ChunkHeader DecodeChunkHeader(std::span<const std::uint8_t> eightBytes);
// True when `chunk` (type, length, payload, checksum: exactly one whole chunk) has a valid checksum.
bool ChunkChecksumValid(std::span<const std::uint8_t> chunk);

// --- payloads (without type, length and checksum) ---
StreamHeader DecodeHeader(std::span<const std::uint8_t> payload);
GroundTruthHeader DecodeGroundTruthHeader(std::span<const std::uint8_t> payload);
FrameRecord DecodeFrame(std::span<const std::uint8_t> payload);
GroundTruthRecord DecodeGroundTruth(std::span<const std::uint8_t> payload);
std::vector<IndexEntry> DecodeIndex(std::span<const std::uint8_t> payload);
Tail DecodeTail(std::span<const std::uint8_t> payload);

}  // namespace Tessel::AR::Tfs
