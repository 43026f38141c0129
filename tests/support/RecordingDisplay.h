#pragma once

#include "runtime/console/ScreenDisplay.h"
#include "runtime/console/ScreenFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace tidemark::test {

// A display that keeps what the screen asked of it: every frame shown or restored, the cursor's
// shape and row at each show (each key wait begins with one), the bells, and, when given a log,
// its calls in order among those of the other parts of a test.
class RecordingDisplay final : public ScreenDisplay {
public:
    struct Shown {
        CursorShape shape = CursorShape::Hidden;
        std::string cursorRow; // the text of the cursor's row, without trailing blanks
    };

    RecordingDisplay() = default;
    explicit RecordingDisplay(std::vector<std::string>& log)
        : m_log(&log)
    {
    }

    void begin() override { note("begin"); }
    void show(const ScreenFrame& frame) override;
    void screenCleared() override { }
    void bell() override { ++bells; }
    void restore(const ScreenFrame& frame) override;

    std::vector<ScreenFrame> frames;
    std::vector<Shown> shown;
    int bells = 0;
    // Runs at every show, that is right before every key wait.
    std::function<void()> onShow;

private:
    void note(const char* call)
    {
        if (m_log)
            m_log->emplace_back(call);
    }

    std::vector<std::string>* m_log = nullptr;
};

} // namespace tidemark::test
