#include "ar/recording/FrameRecorder.h"

#include "ar/session/ARSession.h"
#include "ar/runtime/Engine.h"
#include "ar/runtime/Log.h"

#include <chrono>

namespace Tessel::AR {

std::uint32_t FrameRecorder::recordedFrames() const { return writer ? writer->written() : lastWritten; }

std::uint64_t FrameRecorder::droppedFrames() const { return writer ? writer->dropped() : lastDropped; }

void FrameRecorder::OnAssemble(ARSession& assembled) {
    session = &assembled;
    if (isActiveAndEnabled()) StartRecording();
}

void FrameRecorder::OnDisassemble() {
    StopRecording();
    session.Reset();
}

void FrameRecorder::OnEnable() {
    if (session && IsAssembled(session->State())) StartRecording();
}

void FrameRecorder::OnDisable() { StopRecording(); }

void FrameRecorder::OnDestroy() { StopRecording(); }

void FrameRecorder::StartRecording() {
    if (writer) return;
    if (FilePath.empty()) {
        Log::Error("FrameRecorder: no FilePath is set, nothing is recorded");
        return;
    }
    recordingPath = ResolvePath(FilePath, FilePathType);
    Tfs::StreamHeader header;
    header.createdUnixMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    header.producer = "Tessel engine " + Engine::versionString();
    const ARAssembly* assembly = session ? session->Assembly() : nullptr;
    header.frameSourceName = assembly ? assembly->FrameSourceName() : "-";
    try {
        Tfs::AsyncTfsWriter::Options options;
        options.jpegQuality = JpegQuality;
        options.queueCapacity = QueueCapacity;
        writer = std::make_unique<Tfs::AsyncTfsWriter>(recordingPath, header, options);
        Log::Info("FrameRecorder: recording to {}", recordingPath.string());
    } catch (const std::exception& e) {
        Log::Error("FrameRecorder: cannot record to '{}': {}", recordingPath.string(), e.what());
    }
}

void FrameRecorder::StopRecording() {
    if (!writer) return;
    writer->Close();
    lastWritten = writer->written();
    lastDropped = writer->dropped();
    if (lastDropped > 0) {
        Log::Warning("FrameRecorder: {} frames could not be recorded in time and were left out of {}", lastDropped,
                     recordingPath.string());
    }
    writer.reset();
    Log::Info("FrameRecorder: {} frames recorded to {}", lastWritten, recordingPath.string());
}

void FrameRecorder::OnSessionFrame(const std::shared_ptr<const InputFrameData>& frame) {
    if (!writer || !frame || !frame->image) return;
    Tfs::FrameRecord record;
    record.timestamp = frame->timestamp;
    record.hasSpatialInformation = frame->hasSpatialInformation;
    record.trackingStatus = frame->trackingStatus;
    record.cameraPose = frame->cameraPose;
    record.intrinsics = frame->cameraParameters.ToRecorded();
    writer->Enqueue(record, frame->image);
}

}  // namespace Tessel::AR
