#include "ar/tfs/TfsFramePicture.h"

#include "base/AtomicFile.h"
#include "engine/render/Texture2D.h"

#include <string>

namespace Tessel::AR::Tfs {

WrittenFramePicture WriteFramePicture(const TfsReader& reader, double secondsFromStart,
                                      const std::filesystem::path& out) {
    if (reader.frameCount() == 0) throw FramePictureError("the stream has no frames");
    const std::size_t index = reader.FrameAtTime(secondsFromStart);
    const FrameRecord frame = reader.ReadFrame(index);
    Engine::Texture2D picture(1, 1);
    // Kept in the message only when the frame has no image bytes, since LoadImage is then not
    // called.
    std::string error = "the frame holds no picture";
    if (!frame.imageBytes || !picture.LoadImage(*frame.imageBytes, &error)) {
        throw FramePictureError("frame " + std::to_string(index) + " has no readable image: " + error);
    }
    Engine::WriteFileAtomically(out, picture.EncodeToPNG());
    return WrittenFramePicture{index, frame.timestamp, picture.width(), picture.height()};
}

}  // namespace Tessel::AR::Tfs
