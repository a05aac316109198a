#include "ar/frames/InputFrame.h"

namespace Tessel::AR {

CameraParameters InputFrame::cameraParameters() const {
    return CameraParameters(std::make_shared<const CameraParametersData>(Get("cameraParameters").cameraParameters));
}

Image InputFrame::image() const {
    const auto& image = Get("image").image;
    return image ? Image(image) : Image();
}

}  // namespace Tessel::AR
