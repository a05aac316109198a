// ReplayErrorChart: the pose error of the answers over the recording, as a small strip chart under
// the timeline. One bar per measured answer at its place in the recording (0..1), as high as its
// position error against the largest one so far, coloured by the error (ErrorColour). The text
// "ErrorChartScale" says what the top of the chart stands for ("误差 最大 3.2 cm"). The worst answer
// is kept, so that it is one press away.
//
// Ownership: a member of DeskReplay; the bars are children of the chart's object. Thread affinity:
// main thread.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <vector>

namespace Tessel::Engine {
class GameObject;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

class ReplayErrorChart {
public:
    // Below 5 cm green, below 20 cm amber, else red.
    static Engine::Color ErrorColour(double centimetres);

    struct Point {
        float at = 0;            // place in the recording, 0..1
        double timestamp = 0;    // of the answer's frame
        double centimetres = 0;  // position error
        int set = -1;            // the result slot of a saved answer; -1 for the service's live answer
    };

    void Bind(Engine::GameObject* chart, Engine::Text* scale);
    // An answer measured again (the same set's answer to the same frame, within 1 ms: the recording
    // replayed, or stepped back over it) takes its point's place: one bar per answer.
    void Add(const Point& point);
    // Another recording is open.
    void Clear();
    const std::vector<Point>& points() const { return all; }
    // The answer with the largest position error so far.
    std::optional<Point> worst() const;

private:
    void Redraw();

    Engine::Ref<Engine::GameObject> chartObject;
    Engine::Ref<Engine::Text> scaleText;
    std::vector<Point> all;
    std::vector<Engine::Ref<Engine::GameObject>> bars;  // one per point, kept and updated in place
};

}  // namespace Tessel::Vela::Validation
