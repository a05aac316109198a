// The frame-stream file: what is written reads back exactly, the index seeks by time, and a file cut
// short or damaged plays up to its last whole frame.
#include "ArTestSupport.h"

#include "ar/tfs/Crc32c.h"
#include "ar/tfs/TfsReader.h"
#include "ar/tfs/TfsWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <string_view>

namespace Tessel::AR::Tfs {
namespace {

using Testing::SampleFrame;
using Testing::TestFolder;

TEST(Crc32cTest, MatchesTheCastagnoliCheckValueAndContinuesAcrossPieces) {
    const std::string_view check = "123456789";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    // The published check value of CRC-32C is the checksum of the nine digits "123456789".
    EXPECT_EQ(Crc32c(bytes), 0xE3069283u);
    EXPECT_EQ(Crc32c({}), 0u);
    // The checksum of the first four bytes seeds the call for the other five, and the result must
    // equal that of a single pass over all nine.
    EXPECT_EQ(Crc32c(bytes.subspan(4), Crc32c(bytes.subspan(0, 4))), 0xE3069283u);
    // Long enough for the eight-byte steps, with a tail.
    std::vector<std::uint8_t> zeros(32, 0);
    // Zero bytes must still change the checksum: CRC-32C does not start from a zero register, so a
    // run of zeros is told apart from no data at all.
    EXPECT_EQ(Crc32c(zeros), 0x8A9136AAu);
}

StreamHeader SampleHeader() {
    StreamHeader header;
    header.createdUnixMilliseconds = 1714550000123;
    header.producer = "test producer";
    header.frameSourceName = "CameraDevice";
    return header;
}

// With close false the writer is still destroyed on return, and its destructor finishes the file
// too. A test that needs an unfinished stream has to keep the writer alive, as
// AWriterThatNeverClosedLeavesAReadableFile does.
void WriteStream(const std::filesystem::path& path, int frames, bool withGroundTruth = false, bool close = true) {
    TfsWriter writer(path, SampleHeader());
    if (withGroundTruth) writer.WriteGroundTruthHeader({"room", Pose{{1, 2, 3}, {1, 0, 0, 0}}, 31.5, 121.25, 7.0});
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(writer.WriteFrame(SampleFrame(i)));
        if (withGroundTruth) {
            // The frame index passed here is always 0. The writer puts in the index of the frame
            // just written, which is why frame 5 reads back with 5, and why the ground truth has
            // to follow its frame.
            writer.WriteGroundTruth({0, Pose{{static_cast<float>(i), 0, 0}, {1, 0, 0, 0}}, SampleFrame(i).cameraPose});
        }
    }
    if (close) writer.Close();
}

// The frame index is left out on purpose: the writer numbers frames itself, so the written record
// need not carry the number that is read back. Image bytes are compared by content, not by
// pointer.
void ExpectSameFrame(const FrameRecord& read, const FrameRecord& written) {
    EXPECT_EQ(read.timestamp, written.timestamp);
    EXPECT_EQ(read.hasSpatialInformation, written.hasSpatialInformation);
    EXPECT_EQ(read.trackingStatus, written.trackingStatus);
    EXPECT_EQ(read.cameraPose, written.cameraPose);
    EXPECT_EQ(read.intrinsics, written.intrinsics);
    EXPECT_EQ(read.imageWidth, written.imageWidth);
    EXPECT_EQ(read.imageHeight, written.imageHeight);
    ASSERT_TRUE(read.imageBytes);
    EXPECT_EQ(*read.imageBytes, *written.imageBytes);
}

TEST(TfsFileTest, EveryFieldOfEveryFrameReadsBackExactly) {
    TestFolder folder;
    const auto path = folder / "walk.tfs";
    WriteStream(path, 12, true);

    const TfsReader reader(path);
    EXPECT_FALSE(reader.recovered()) << reader.recoveryReason();
    EXPECT_EQ(reader.header().producer, "test producer");
    EXPECT_EQ(reader.header().frameSourceName, "CameraDevice");
    EXPECT_EQ(reader.header().createdUnixMilliseconds, 1714550000123);
    ASSERT_EQ(reader.frameCount(), 12u);
    EXPECT_DOUBLE_EQ(reader.duration(), SampleFrame(11).timestamp - SampleFrame(0).timestamp);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const FrameRecord frame = reader.ReadFrame(static_cast<std::size_t>(i));
        EXPECT_EQ(frame.frameIndex, static_cast<std::uint32_t>(i));
        ExpectSameFrame(frame, SampleFrame(i));
    }
    ASSERT_TRUE(reader.groundTruthHeader().has_value());
    EXPECT_EQ(reader.groundTruthHeader()->sceneName, "room");
    EXPECT_EQ(reader.groundTruthHeader()->originLongitude, 121.25);
    // WriteStream gives frame i a map position with x = i, so 5.0 below proves that this record
    // belongs to frame 5 and not to a neighbour.
    const auto truth = reader.ReadGroundTruth(5);
    ASSERT_TRUE(truth.has_value());
    EXPECT_EQ(truth->frameIndex, 5u);
    EXPECT_EQ(truth->mapPose.position.x, 5.0f);
    EXPECT_EQ(truth->trackingPose, SampleFrame(5).cameraPose);
}

TEST(TfsFileTest, AStreamWithoutGroundTruthSaysSo) {
    TestFolder folder;
    WriteStream(folder / "plain.tfs", 3);
    const TfsReader reader(folder / "plain.tfs");
    EXPECT_FALSE(reader.hasGroundTruth());
    EXPECT_FALSE(reader.groundTruthHeader().has_value());
    // Asking for ground truth that was not recorded is no error: the result is just empty.
    EXPECT_FALSE(reader.ReadGroundTruth(1).has_value());
}

TEST(TfsFileTest, FrameAtTimeFindsTheLastFrameNotAfterTheTime) {
    TestFolder folder;
    WriteStream(folder / "seek.tfs", 10);
    const TfsReader reader(folder / "seek.tfs");
    const double step = 1.0 / 30.0;
    // Times before the start give frame 0 and times past the end give the last frame. In between
    // the choice rounds down: 4.9 steps is frame 4, although 5 is nearer. The 1.0001 keeps that
    // case clear of rounding at the exact boundary.
    struct Case {
        double seconds;
        std::size_t frame;
    } cases[] = {{-1.0, 0}, {0.0, 0}, {step * 0.5, 0}, {step * 1.0001, 1}, {step * 4.9, 4}, {step * 9, 9}, {100.0, 9}};
    for (const Case& c : cases) EXPECT_EQ(reader.FrameAtTime(c.seconds), c.frame) << "at " << c.seconds;
}

TEST(TfsFileTest, AFrameNotLaterThanThePreviousOneIsRefused) {
    TestFolder folder;
    TfsWriter writer(folder / "order.tfs", SampleHeader());
    EXPECT_TRUE(writer.WriteFrame(SampleFrame(2)));
    // An equal timestamp is refused as well as an earlier one, so times in a stream strictly
    // increase, which a search by time relies on.
    EXPECT_FALSE(writer.WriteFrame(SampleFrame(2)));
    EXPECT_FALSE(writer.WriteFrame(SampleFrame(1)));
    // The comparison is with the last accepted frame, so a refusal does not stop the recording: 3
    // is later than 2 and goes in.
    EXPECT_TRUE(writer.WriteFrame(SampleFrame(3)));
    writer.Close();
    const TfsReader reader(folder / "order.tfs");
    ASSERT_EQ(reader.frameCount(), 2u);
    // Refused frames use up no number: the second accepted frame gets index 1 although four were
    // offered.
    EXPECT_EQ(reader.ReadFrame(1).frameIndex, 1u);
}

// Where a recording is cut, and how many whole frames must survive.
struct CutCase {
    const char* name;
    // Receives a reader of the intact file, so a cut can be placed relative to a recorded frame
    // offset and need not know the size of a frame.
    std::function<std::size_t(const TfsReader& whole, std::size_t fileSize)> cutAt;
    std::size_t framesKept;
};

class TfsRecoveryTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(TfsRecoveryTest, ACutFilePlaysUpToItsLastWholeFrame) {
    TestFolder folder;
    const auto path = folder / "cut.tfs";
    WriteStream(path, 6, true);
    auto bytes = Testing::ReadBytes(path);
    std::size_t cut = 0;
    {
        // The scope ends this reader before the file beneath it is rewritten.
        const TfsReader whole(path);
        cut = GetParam().cutAt(whole, bytes.size());
    }
    bytes.resize(cut);
    Testing::WriteBytes(path, bytes);

    const TfsReader reader(path);
    EXPECT_TRUE(reader.recovered());
    EXPECT_FALSE(reader.recoveryReason().empty());
    ASSERT_EQ(reader.frameCount(), GetParam().framesKept) << reader.recoveryReason();
    for (std::size_t i = 0; i < reader.frameCount(); ++i)
        ExpectSameFrame(reader.ReadFrame(i), SampleFrame(static_cast<int>(i)));
    // The ground truth header is written ahead of the frames, so it survives even the cut that
    // leaves no frame.
    EXPECT_TRUE(reader.groundTruthHeader().has_value());
}

// The first two cuts damage only the tail or the index, so a scan still finds all six frames. The
// others cut into or just before frame n, which leaves frames 0 to n - 1.
INSTANTIATE_TEST_SUITE_P(
    Cuts, TfsRecoveryTest,
    ::testing::Values(CutCase{"InsideTheTail", [](const TfsReader&, std::size_t size) { return size - 3; }, 6},
                      CutCase{"InsideTheIndex",
                              [](const TfsReader&, std::size_t size) { return size - TailChunkSize - 10; }, 6},
                      CutCase{"InsideTheLastFrame",
                              [](const TfsReader& whole, std::size_t) {
                                  // Forty bytes into frame 5 its chunk has begun but is not
                                  // complete, so frames 0 to 4 remain.
                                  return static_cast<std::size_t>(whole.index()[5].frameOffset + 40);
                              },
                              5},
                      CutCase{"RightAfterAWholeFrameAndItsGroundTruth",
                              [](const TfsReader& whole, std::size_t) {
                                  // The cut falls on a chunk boundary: nothing is torn, yet
                                  // without an index the file still counts as recovered.
                                  return static_cast<std::size_t>(whole.index()[4].frameOffset);
                              },
                              4},
                      CutCase{"InsideAChunkHeader",
                              [](const TfsReader& whole, std::size_t) {
                                  // A chunk starts with an eight-byte header. Five bytes of it are
                                  // left here, too few to tell the chunk's length.
                                  return static_cast<std::size_t>(whole.index()[2].frameOffset + 5);
                              },
                              2},
                      CutCase{"BeforeTheFirstFrame",
                              [](const TfsReader& whole, std::size_t) {
                                  // A stream cut before its first frame still opens, with zero
                                  // frames, and is not rejected.
                                  return static_cast<std::size_t>(whole.index()[0].frameOffset);
                              },
                              0}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(TfsFileTest, AWriterThatNeverClosedLeavesAReadableFile) {
    TestFolder folder;
    const auto path = folder / "killed.tfs";
    {
        // Simulates a kill: the frames are on disk, the index never gets written.
        auto* leaked = new TfsWriter(path, SampleHeader());
        for (int i = 0; i < 4; ++i) leaked->WriteFrame(SampleFrame(i));
        // The writer is still open, so this also shows that a frame can be read by others as soon
        // as WriteFrame returns, without a close.
        const TfsReader reader(path);
        EXPECT_TRUE(reader.recovered());
        EXPECT_EQ(reader.frameCount(), 4u);
        // The destructor closes the stream and writes the index, so the next reader no longer has
        // to recover.
        delete leaked;
    }
    const TfsReader closed(path);
    EXPECT_FALSE(closed.recovered());
    EXPECT_EQ(closed.frameCount(), 4u);
}

TEST(TfsFileTest, ADamagedFrameIsLeftOutOrEndsARecoveryBeforeIt) {
    TestFolder folder;
    const auto path = folder / "damaged.tfs";
    WriteStream(path, 6);
    std::uint64_t damagedAt = 0;
    {
        const TfsReader whole(path);
        damagedAt = whole.index()[3].frameOffset + 60;
    }
    auto bytes = Testing::ReadBytes(path);
    bytes[damagedAt] ^= 0x5A;
    Testing::WriteBytes(path, bytes);

    // The index is intact: the damaged frame alone is left out, with a count.
    const TfsReader indexed(path);
    EXPECT_FALSE(indexed.recovered());
    EXPECT_EQ(indexed.frameCount(), 5u);
    EXPECT_EQ(indexed.malformedFrames(), 1u);
    EXPECT_NE(indexed.firstMalformed().find("checksum"), std::string::npos) << indexed.firstMalformed();
    for (std::size_t i = 0; i < indexed.frameCount(); ++i) EXPECT_NO_THROW(indexed.ReadFrame(i));

    // Without the index, recovery passes over it as well: the next chunk starts where its length says.
    bytes.resize(bytes.size() - TailChunkSize);
    Testing::WriteBytes(path, bytes);
    const TfsReader scanned(path);
    EXPECT_TRUE(scanned.recovered());
    EXPECT_EQ(scanned.frameCount(), 5u);
    EXPECT_EQ(scanned.malformedFrames(), 1u);
    EXPECT_NE(scanned.recoveryReason().find("checksum"), std::string::npos) << scanned.recoveryReason();

    // A damaged length leads nowhere sound: recovery stops before it.
    bytes[damagedAt - 60 + 5] ^= 0x01;
    Testing::WriteBytes(path, bytes);
    const TfsReader stopped(path);
    EXPECT_TRUE(stopped.recovered());
    EXPECT_EQ(stopped.frameCount(), 3u) << stopped.recoveryReason();
}

TEST(TfsFileTest, FilesThatAreNotFrameStreamsAreRejectedClearly) {
    TestFolder folder;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Tells which step refused the file: the bare signature passes the first check and fails
        // only for want of a header.
        const char* fragment;
    } cases[] = {
        {"empty", {}, "signature"},
        {"text", {'{', '"', 'a', '"', ':', '1', '}', '\n', ' ', ' '}, "signature"},
        {"signature only", {Signature.begin(), Signature.end()}, "header"},
    };
    for (const Case& c : cases) {
        const auto path = folder / "bad.tfs";
        Testing::WriteBytes(path, c.bytes);
        try {
            TfsReader reader(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const TfsFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // A file that cannot be opened is a different error from one with the wrong content, so
    // callers can tell the two apart.
    EXPECT_THROW(TfsReader(folder / "missing.tfs"), TfsIoError);
}

TEST(TfsFileTest, ReplacingAStreamKeepsTheOldOneUntilTheNewOneIsClosed) {
    TestFolder folder;
    const auto path = folder / "same.tfs";
    WriteStream(path, 2);
    {
        TfsWriter writer(path, SampleHeader());
        for (int i = 0; i < 5; ++i) writer.WriteFrame(SampleFrame(i));
        // While the new stream is being written, the path still leads to the old one with its two
        // frames; Close puts the new one in its place.
        EXPECT_EQ(TfsReader(path).frameCount(), 2u);
        writer.Close();
    }
    EXPECT_EQ(TfsReader(path).frameCount(), 5u);
    // One entry in the folder means that the temporary became the stream and no copy stayed
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
              1);
}

TEST(TfsFileTest, AFrameChunkWithAWrongFieldIsRejectedWithItsName) {
    const FrameRecord frame = SampleFrame(1);
    const FrameChunkParts parts = EncodeFrame(frame);
    // DecodeFrame takes the payload alone. The first eight bytes of the prefix are the chunk
    // header and are skipped, the image follows the rest of the prefix, and the suffix is left
    // out.
    std::vector<std::uint8_t> payload(parts.prefix.begin() + 8, parts.prefix.end());
    payload.insert(payload.end(), frame.imageBytes->begin(), frame.imageBytes->end());
    // The untouched payload must decode first; otherwise the refusals below could come from a
    // badly assembled payload.
    EXPECT_EQ(DecodeFrame(payload).cameraPose, frame.cameraPose);

    auto badStatus = payload;
    badStatus[13] = 7;  // tracking status
    EXPECT_THROW(DecodeFrame(badStatus), TfsFormatError);
    auto cut = payload;
    // One byte less leaves the image shorter than its fields say, and the message has to name the
    // image.
    cut.resize(cut.size() - 1);
    try {
        DecodeFrame(cut);
        ADD_FAILURE() << "a cut image was accepted";
    } catch (const TfsFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("image"), std::string::npos) << e.what();
    }
}

// Writes frames as they are, without the writer's checks, as a faulty recorder would; with an index
// and tail when `indexed`, whose times are `indexTimes` when given (else the frames' own).
void WriteFramesUnchecked(const std::filesystem::path& path, const std::vector<FrameRecord>& frames, bool indexed,
                          const std::vector<double>& indexTimes = {}) {
    std::vector<std::uint8_t> bytes(Signature.begin(), Signature.end());
    const auto header = EncodeHeader(SampleHeader());
    bytes.insert(bytes.end(), header.begin(), header.end());
    std::vector<IndexEntry> entries;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameRecord frame = frames[i];
        frame.frameIndex = static_cast<std::uint32_t>(i);
        entries.push_back({indexTimes.empty() ? frame.timestamp : indexTimes[i], bytes.size(), 0});
        const FrameChunkParts parts = EncodeFrame(frame);
        bytes.insert(bytes.end(), parts.prefix.begin(), parts.prefix.end());
        bytes.insert(bytes.end(), frame.imageBytes->begin(), frame.imageBytes->end());
        bytes.insert(bytes.end(), parts.suffix.begin(), parts.suffix.end());
    }
    if (indexed) {
        const std::uint64_t indexOffset = bytes.size();
        const auto index = EncodeIndex(entries);
        const auto tail = EncodeTail({indexOffset, static_cast<std::uint32_t>(entries.size())});
        bytes.insert(bytes.end(), index.begin(), index.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    Testing::WriteBytes(path, bytes);
}

TEST(TfsFileTest, AFrameWithMalformedValuesIsNeitherWrittenNorDecodedNorRecovered) {
    struct Case {
        const char* name;
        void (*spoil)(FrameRecord&);
        std::size_t at;             // which of five frames
        bool damagesIndex = false;  // an index listing it is no index
    };
    const Case cases[] = {
        {"an infinite timestamp on the last frame",
         [](FrameRecord& f) { f.timestamp = std::numeric_limits<double>::infinity(); }, 4, true},
        {"an infinite timestamp in the middle",
         [](FrameRecord& f) { f.timestamp = std::numeric_limits<double>::infinity(); }, 2, true},
        // Finite, but a replay in real time would take two days.
        {"a last frame two days after the first", [](FrameRecord& f) { f.timestamp += 2 * 86400.0; }, 4, true},
        {"a focal length that is not a number",
         [](FrameRecord& f) { f.intrinsics.focalLengthX = std::numeric_limits<float>::quiet_NaN(); }, 2},
        {"a negative focal length", [](FrameRecord& f) { f.intrinsics.focalLengthY = -500; }, 1},
        {"an infinite principal point",
         [](FrameRecord& f) { f.intrinsics.principalPointY = std::numeric_limits<float>::infinity(); }, 3},
        {"an orientation of 45 degrees", [](FrameRecord& f) { f.intrinsics.cameraOrientation = 45; }, 4},
        {"an orientation of -90 degrees", [](FrameRecord& f) { f.intrinsics.cameraOrientation = -90; }, 0},
        {"a camera pose that is not a number",
         [](FrameRecord& f) { f.cameraPose.position.y = std::numeric_limits<float>::quiet_NaN(); }, 1},
        // Finite, but not a rotation: its products on the wire would not be finite.
        {"a rotation of huge parts",
         [](FrameRecord& f) { f.cameraPose.rotation = glm::quat(3e38f, 3e38f, 3e38f, 3e38f); }, 3},
        {"a rotation of length 2", [](FrameRecord& f) { f.cameraPose.rotation = glm::quat(2, 0, 0, 0); }, 0},
        {"a rotation of length 0", [](FrameRecord& f) { f.cameraPose.rotation = glm::quat(0, 0, 0, 0); }, 2},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        std::vector<FrameRecord> frames;
        for (int i = 0; i < 5; ++i) frames.push_back(SampleFrame(i));
        c.spoil(frames[c.at]);
        EXPECT_TRUE(FrameValueProblem(frames[c.at]).has_value() ||
                    frames[c.at].timestamp - frames[0].timestamp > MaxStreamSeconds)
            << c.name;

        {
            TfsWriter writer(folder / "checked.tfs", SampleHeader());
            for (std::size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(writer.WriteFrame(frames[i]), i != c.at) << c.name << ": frame " << i;
            }
            writer.Close();
            EXPECT_EQ(TfsReader(folder / "checked.tfs").frameCount(), 4u) << c.name;
        }

        // An index that lists it: the frame is left out with a count, as by recovery; an index holding
        // an infinite time counts as damaged and the file is read by recovery.
        WriteFramesUnchecked(folder / "indexed.tfs", frames, true);
        const TfsReader indexed(folder / "indexed.tfs");
        EXPECT_EQ(indexed.recovered(), c.damagesIndex) << c.name << ": " << indexed.recoveryReason();
        EXPECT_EQ(indexed.frameCount(), 4u) << c.name;
        EXPECT_EQ(indexed.malformedFrames(), 1u) << c.name;
        EXPECT_TRUE(std::isfinite(indexed.duration())) << c.name;
        for (std::size_t i = 0; i < indexed.frameCount(); ++i) EXPECT_NO_THROW(indexed.ReadFrame(i)) << c.name;

        // Without an index the scan leaves the frame out and keeps the frames after it.
        WriteFramesUnchecked(folder / "cut.tfs", frames, false);
        const TfsReader scanned(folder / "cut.tfs");
        EXPECT_TRUE(scanned.recovered()) << c.name;
        EXPECT_EQ(scanned.frameCount(), 4u) << c.name << ": " << scanned.recoveryReason();
        EXPECT_NE(scanned.recoveryReason().find("left out 1 malformed"), std::string::npos) << scanned.recoveryReason();
        EXPECT_EQ(scanned.malformedFrames(), 1u) << c.name;
        for (std::size_t i = 0; i < scanned.frameCount(); ++i) EXPECT_NO_THROW(scanned.ReadFrame(i)) << c.name;
    }
}

// An intact index is checked against the frames it lists: a frame whose own time is not the index's,
// or does not follow the frame before it, is malformed and left out, and the length comes from the
// frames kept. Without the index the frames are checked against each other the same way.
TEST(TfsFileTest, AnIndexThatLiesAboutItsFramesDoesNotMakeThemPlay) {
    struct Case {
        const char* name;
        std::vector<double> frameTimes;  // each frame's own timestamp
        std::vector<double> indexTimes;  // what the index claims
        std::size_t keptIndexed;
        std::size_t keptScanned;
        double duration;  // of the frames kept from the index
    };
    const Case cases[] = {
        {"a frame whose own time is 10^15 s", {0, 0.1, 1e15, 0.3, 0.4}, {0, 0.1, 0.2, 0.3, 0.4}, 4, 4, 0.4},
        {"five frames of one time", {0.5, 0.5, 0.5, 0.5, 0.5}, {0.5, 0.6, 0.7, 0.8, 0.9}, 1, 1, 0},
        {"an index claiming a day over 0.8 s", {0, 0.2, 0.4, 0.6, 0.8}, {0, 0.2, 0.4, 0.6, 86400}, 4, 5, 0.6},
        {"a frame going back in time", {0, 0.2, 0.1, 0.3, 0.4}, {0, 0.2, 0.25, 0.3, 0.4}, 4, 4, 0.4},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        std::vector<FrameRecord> frames;
        for (std::size_t i = 0; i < c.frameTimes.size(); ++i) {
            frames.push_back(SampleFrame(static_cast<int>(i)));
            frames.back().timestamp = c.frameTimes[i];
        }
        WriteFramesUnchecked(folder / "indexed.tfs", frames, true, c.indexTimes);
        const TfsReader indexed(folder / "indexed.tfs");
        EXPECT_FALSE(indexed.recovered()) << c.name << ": " << indexed.recoveryReason();
        EXPECT_EQ(indexed.frameCount(), c.keptIndexed) << c.name;
        EXPECT_EQ(indexed.malformedFrames(), c.frameTimes.size() - c.keptIndexed) << c.name;
        EXPECT_DOUBLE_EQ(indexed.duration(), c.duration) << c.name;
        double previous = -1;
        for (std::size_t i = 0; i < indexed.frameCount(); ++i) {
            const FrameRecord frame = indexed.ReadFrame(i);
            EXPECT_EQ(frame.timestamp, indexed.index()[i].timestamp) << c.name;
            EXPECT_GT(frame.timestamp, previous) << c.name;
            previous = frame.timestamp;
        }

        WriteFramesUnchecked(folder / "cut.tfs", frames, false);
        const TfsReader scanned(folder / "cut.tfs");
        EXPECT_TRUE(scanned.recovered()) << c.name;
        EXPECT_EQ(scanned.frameCount(), c.keptScanned) << c.name << ": " << scanned.recoveryReason();
        EXPECT_EQ(scanned.malformedFrames(), c.frameTimes.size() - c.keptScanned) << c.name;
    }
}

TEST(TfsFileTest, ARecordingThatAKilledWriterLeftAsATemporaryGoesWhenTheNextWriterStarts) {
    TestFolder folder;
    struct Leftover {
        const char* name;
        bool old;
        bool removed;
    };
    // The name and the age both count: a leftover goes only if it has the hidden temporary form
    // and has not been touched lately.
    const Leftover leftovers[] = {
        {".walk.tfs.0badcafe.recording", true, true},
        {".other.tfs.12345678.recording", true, true},   // any recording's, in the same folder
        {".walk.tfs.87654321.recording", false, false},  // recent: its writer may be starting
        {"walk.tfs.recording", true, false},             // not a temporary
    };
    for (const Leftover& leftover : leftovers) {
        const std::filesystem::path path = folder / leftover.name;
        std::ofstream(path) << "half a recording";
        if (leftover.old) {
            // The two entries are the access and the modification time, both set back by an hour.
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    }
    {
        TfsWriter writer(folder / "walk.tfs", SampleHeader());
        ASSERT_TRUE(writer.WriteFrame(SampleFrame(0)));
        writer.Close();
    }
    for (const Leftover& leftover : leftovers) {
        EXPECT_EQ(std::filesystem::exists(folder / leftover.name), !leftover.removed) << leftover.name;
    }
    // A writer replacing a recording holds its temporary: the next writer in the folder leaves it.
    TfsWriter replacing(folder / "walk.tfs", SampleHeader());
    std::filesystem::path held;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        // The middle of a temporary's name is not known beforehand, so it is found by its start
        // and end. The recent leftover has the same form and survived the first writer, so it is
        // excluded by name.
        if (name.starts_with(".walk.tfs.") && name.ends_with(".recording") && name != ".walk.tfs.87654321.recording") {
            held = entry.path();
        }
    }
    ASSERT_FALSE(held.empty());
    // A flock belongs to the open file description, so a second open of the same file conflicts
    // with the writer's lock even inside one process.
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes the call fail at once; without it the test would wait for a lock that this
    // same thread holds.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the writer holds its temporary";
    ::close(fd);
    replacing.Close();
    // Closing moves the temporary to the final name, so the old name is gone.
    EXPECT_FALSE(std::filesystem::exists(held));
}

TEST(TfsFileTest, ASecondWriterOfOneFileIsRefusedAndTheFirstKeepsItsFrames) {
    TestFolder folder;
    for (const bool existed : {false, true}) {
        const auto path = folder / (existed ? "old.tfs" : "new.tfs");
        if (existed) WriteStream(path, 2);
        for (const auto publish : {TfsWriter::Publish::AsWritten, TfsWriter::Publish::WhenClosed}) {
            TfsWriter first(path, SampleHeader(), publish);
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(first.WriteFrame(SampleFrame(i)));
            try {
                TfsWriter second(path, SampleHeader(), publish);
                ADD_FAILURE() << path << ": a second writer was let in";
            } catch (const TfsIoError& e) {
                EXPECT_EQ(e.errorNumber(), EBUSY) << e.what();
                EXPECT_NE(std::string(e.what()).find("another writer"), std::string::npos) << e.what();
            }
            first.Close();
            const TfsReader reader(path);
            EXPECT_FALSE(reader.recovered()) << reader.recoveryReason();
            EXPECT_EQ(reader.frameCount(), 3u) << path;
        }
        // Once the first is done, the next writer may replace it.
        WriteStream(path, 4);
        EXPECT_EQ(TfsReader(path).frameCount(), 4u);
    }
    // No lock or temporary is left beside the recordings.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.tfs", "old.tfs"}));
}

// A file-size limit makes a write fail part-way (as a full disk does), even for root; a writer that is
// never closed stands for one that was killed.
TEST(TfsFileTest, AStreamWhoseWriterFailedOrDiedIsNeverReadAsFinished) {
    struct Case {
        const char* name;
        TfsWriter::Publish publish;
        bool diskFull;  // else killed
    };
    const Case cases[] = {
        {"synthetic, disk full", TfsWriter::Publish::WhenClosed, true},
        {"synthetic, killed", TfsWriter::Publish::WhenClosed, false},
        {"live, disk full", TfsWriter::Publish::AsWritten, true},
        {"live, killed", TfsWriter::Publish::AsWritten, false},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        const auto path = folder / "walk.tfs";
        if (c.diskFull) {
            rlimit saved{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            auto* savedHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 8 * 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            bool threw = false;
            {
                TfsWriter writer(path, SampleHeader(), c.publish);
                try {
                    for (int i = 0; i < 400; ++i) writer.WriteFrame(SampleFrame(i, 64, 48));
                } catch (const TfsIoError&) {
                    threw = true;
                }
                EXPECT_THROW(writer.Close(), TfsIoError) << c.name;
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
            EXPECT_TRUE(threw) << c.name;
        } else {
            std::vector<FrameRecord> frames;
            for (int i = 0; i < 4; ++i) frames.push_back(SampleFrame(i));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto* writer = new TfsWriter(path, SampleHeader(), c.publish);
                for (const FrameRecord& frame : frames) writer->WriteFrame(frame);
                ::kill(::getpid(), SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status)) << c.name;
        }
        if (c.publish == TfsWriter::Publish::WhenClosed) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        } else {
            const TfsReader reader(path);
            EXPECT_TRUE(reader.recovered()) << c.name;
            EXPECT_GE(reader.frameCount(), 1u) << c.name;
        }
        // No lock stays taken: the next writer goes ahead.
        WriteStream(path, 2);
        EXPECT_EQ(TfsReader(path).frameCount(), 2u) << c.name;
    }
}

TEST(TfsFileTest, AWriterRefusesATargetThatIsNotARegularFile) {
    TestFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo.tfs").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.tfs");
    for (const char* name : {"fifo.tfs", "folder.tfs"}) {
        for (const auto publish : {TfsWriter::Publish::AsWritten, TfsWriter::Publish::WhenClosed}) {
            try {
                TfsWriter writer(folder / name, SampleHeader(), publish);
                ADD_FAILURE() << name << " was taken";
            } catch (const TfsIoError& e) {
                EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
            }
        }
    }
    struct stat status {};
    ASSERT_EQ(::stat((folder / "fifo.tfs").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.tfs"));
}

TEST(TfsFileTest, SomethingThatIsNotAFileIsRefusedWithoutBlocking) {
    TestFolder folder;
    // A plain open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a reader that blocks would hang the test.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {folder.path(), folder / "fifo", std::filesystem::path("/dev/null")}) {
        try {
            TfsReader reader(path);
            ADD_FAILURE() << path << " was accepted";
        } catch (const TfsFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace Tessel::AR::Tfs
