// FrameRecorder: records the session's frames into a frame-stream file (".tfs", see
// docs/tfs-format.md). Set FilePath (and FilePathType), then enable the component: from the next
// session frame on every new frame is written; disabling it (or destroying it, or ending the session)
// finishes and closes the file. Enabling before the session is Ready starts the recording when the
// session becomes Ready. Only the recorder the session picked (ARComponentPicker) receives frames.
//
// The main thread only queues each frame; JPEG encoding and file writes run on the recorder's own
// thread (see ar/tfs/AsyncTfsWriter.h), and a disk or encoder that falls behind costs dropped frames,
// never a stalled frame loop; only disabling waits for the frames still queued to be written (tens of
// milliseconds). Failures (folder not writable, disk full) are logged as errors and end
// the recording; the frames already written stay readable.
//
// Ownership: a component of a child of the session object; owns its writer. Thread affinity: main thread.
#pragma once

#include "ar/frames/InputFrameData.h"
#include "ar/recording/PathType.h"
#include "ar/tfs/AsyncTfsWriter.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Tessel::AR {

class ARSession;

class FrameRecorder : public Engine::Component {
public:
    std::string FilePath;
    PathType FilePathType = PathType::Absolute;
    int JpegQuality = 90;
    // Frames waiting for the writer thread at most; more are dropped (counted in droppedFrames()).
    std::size_t QueueCapacity = 16;

    bool IsRecording() const { return writer != nullptr; }
    // The file being written (or last written).
    const std::filesystem::path& RecordingPath() const { return recordingPath; }
    // Frames written to and dropped from the current (or last) recording.
    std::uint32_t recordedFrames() const;
    std::uint64_t droppedFrames() const;

    // Called by the session.
    void OnAssemble(ARSession& session);
    void OnDisassemble();
    void OnSessionFrame(const std::shared_ptr<const InputFrameData>& frame);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StartRecording();
    void StopRecording();

    Engine::Ref<ARSession> session;
    std::unique_ptr<Tfs::AsyncTfsWriter> writer;
    std::filesystem::path recordingPath;
    std::uint32_t lastWritten = 0;
    std::uint64_t lastDropped = 0;
};

}  // namespace Tessel::AR
