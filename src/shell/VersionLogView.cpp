/*
 * Copies PackageInfo::Version into the label once; an unset label is skipped.
 */
#include "shell/VersionLogView.h"

#include "shell/PackageInfo.h"

namespace Tessel::Vela::Toolbox {

void VersionLogView::Start() {
    if (Version) Version->SetText(PackageInfo::Version);
}

}  // namespace Tessel::Vela::Toolbox
