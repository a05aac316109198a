#include "shell/views/VersionLogView.h"

#include "shell/controllers/PackageInfo.h"

namespace Tessel::Vela::Toolbox {

void VersionLogView::Start() {
    if (Version) Version->SetText(PackageInfo::Version);
}

}  // namespace Tessel::Vela::Toolbox
