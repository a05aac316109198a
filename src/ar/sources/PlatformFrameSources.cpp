#include "ar/sources/PlatformFrameSources.h"

namespace Tessel::AR {

bool UnavailableFrameSource::Open(std::string& error) {
    error = TypeName() + " cannot open: " + reason;
    return false;
}

}  // namespace Tessel::AR
