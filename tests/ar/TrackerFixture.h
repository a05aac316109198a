// Shared pieces of the Vela tracker tests: a fake sender that answers requests from the test, a small
// multipart reader to look at what was sent, and a session with a manual frame source and a tracker.
#pragma once

#include "SessionFixture.h"

#include "ar/tracker/LocalizationCall.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "mapscene/BlockHolder.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::AR::Testing {

struct SentPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

// The parts of a multipart/form-data body, in order.
inline std::vector<SentPart> ReadMultipart(const std::string& body, const std::string& contentType) {
    const std::string marker = "boundary=";
    std::string boundary = contentType.substr(contentType.find(marker) + marker.size());
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    std::vector<SentPart> parts;
    std::size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        position += delimiter.size();
        if (body.compare(position, 2, "--") == 0) break;
        position += 2;  // CRLF
        const std::size_t headersEnd = body.find("\r\n\r\n", position);
        const std::string headers = body.substr(position, headersEnd - position);
        const std::size_t next = body.find("\r\n" + delimiter, headersEnd);
        SentPart part;
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        auto parameter = [&](const std::string& key) {
            const std::size_t at = headers.find(key + "=\"");
            if (at == std::string::npos) return std::string();
            const std::size_t start = at + key.size() + 2;
            return headers.substr(start, headers.find('"', start) - start);
        };
        part.name = parameter("name");
        part.fileName = parameter("filename");
        const std::size_t type = headers.find("Content-Type: ");
        if (type != std::string::npos) {
            part.contentType = headers.substr(type + 14, headers.find("\r\n", type) == std::string::npos
                                                             ? std::string::npos
                                                             : headers.find("\r\n", type) - type - 14);
        }
        parts.push_back(std::move(part));
        position = next == std::string::npos ? next : next + 2;
    }
    return parts;
}

// The text parts of a sent form by name.
inline std::map<std::string, std::string> TextParts(const std::vector<SentPart>& parts) {
    std::map<std::string, std::string> text;
    for (const SentPart& part : parts) {
        if (part.fileName.empty()) text[part.name] = part.content;
    }
    return text;
}

struct FakeCallState {
    bool done = false;
    bool connectionFailed = false;
    long status = 0;
    std::string body;
    std::string error;
    bool aborted = false;
    std::optional<Engine::HttpTimings> timings;  // what the call reports as measured where it ran
};

class FakeCall final : public LocalizationCall {
public:
    explicit FakeCall(std::shared_ptr<FakeCallState> shared) : state(std::move(shared)) {}
    bool IsDone() const override { return state->done; }
    bool ConnectionFailed() const override { return state->connectionFailed; }
    long Status() const override { return state->status; }
    const std::string& Body() const override { return state->body; }
    std::string Error() const override { return state->error; }
    void Abort() override {
        state->aborted = true;
        if (!state->done) {
            state->done = true;
            state->connectionFailed = true;
            state->error = "Request aborted";
        }
    }
    std::string RedactedUrl() const override { return "https://fake/localize"; }
    std::optional<Engine::HttpTimings> Timings() const override { return state->done ? state->timings : std::nullopt; }

private:
    std::shared_ptr<FakeCallState> state;
};

// Records every request; answers each with the next queued answer, or leaves it running.
class FakeService {
public:
    struct Sent {
        std::string url;
        std::vector<SentPart> parts;
        std::map<std::string, std::string> text;
        std::string body;
        std::shared_ptr<FakeCallState> call;
    };

    // Answers the next request at once with (status, body).
    void Answer(long status, std::string body) { queued.push_back({status, std::move(body)}); }

    LocalizationSender Sender() {
        return [this](const std::string& url, std::string body, std::string contentType) {
            Sent sent;
            sent.url = url;
            sent.parts = ReadMultipart(body, contentType);
            sent.text = TextParts(sent.parts);
            sent.body = std::move(body);
            sent.call = std::make_shared<FakeCallState>();
            if (!queued.empty()) {
                sent.call->done = true;
                sent.call->status = queued.front().first;
                sent.call->body = queued.front().second;
                queued.pop_front();
            }
            requests.push_back(sent);
            return std::make_unique<FakeCall>(sent.call);
        };
    }

    std::vector<Sent> requests;

private:
    std::deque<std::pair<long, std::string>> queued;
};

inline const VelaLocalizationServiceConfig TestService{"https://cls.vela.example/v3", "key-1", "secret-do-not-send",
                                                       "app-1"};

// A Found answer placing block `blockId` at `pose` (column-major) relative to the camera.
inline std::string FoundAnswer(const std::string& blockId, const glm::mat4& pose, const std::string& extra = "") {
    std::string numbers;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!numbers.empty()) numbers += ',';
            numbers += std::to_string(pose[column][row]);
        }
    }
    return R"({"status":"Found","timestamp":1,"blocks":[{"blockId":")" + blockId + R"(","name":"Hall","pose":[)" +
           numbers + R"(]}],"calculationDuration":0.02,"extraInfo":"{\"rotate\":90,\"locTotal\":20}")" + extra + "}";
}

class TrackerTest : public SessionTest {
protected:
    // A session with a manual camera and a tracker (configured unless told otherwise) using the fake.
    void MakeTrackerSession(bool configure = true) {
        session = MakeSession();
        camera = AddChild<ManualFrameSource>("Camera");
        tracker = AddChild<VelaTrackerFrameFilter>("VelaTracker");
        tracker->SetLocalizationSender(service.Sender());
        tracker->SetMinimumRequestInterval(0);
        if (configure) tracker->SetServiceConfig(TestService);
    }

    // Pushes a frame and steps until the tracker had a chance to send and poll.
    void StepWithFrame(int index) {
        camera->Push(MakeFrame(index));
        Engine::FrameLoop::Step();
        Engine::FrameLoop::Step();
    }

    FakeService service;
    ARSession* session = nullptr;
    ManualFrameSource* camera = nullptr;
    VelaTrackerFrameFilter* tracker = nullptr;
};

}  // namespace Tessel::AR::Testing
