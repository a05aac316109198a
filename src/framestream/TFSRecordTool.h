// The frame-stream recording tool. Its scene table names the phone and the Nreal glasses recording
// scenes. The Rokid glasses scene is built like the Nreal one; it is not part of the table, so it has
// a name of its own.
#pragma once

#include <array>
#include <string>

namespace Tessel::Vela::Toolbox {

class TFSRecordTool {
public:
    static inline const std::array<std::string, 2> Scenes{"FrameStreamRecordTool", "FrameStreamRecordTool_Nreal"};
    static inline const std::string RokidScene = "FrameStreamRecordTool_Rokid";
};

}  // namespace Tessel::Vela::Toolbox
