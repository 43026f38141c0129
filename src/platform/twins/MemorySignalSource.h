#pragma once

#include <functional>
#include <utility>

#include "platform/SignalSource.h"

namespace tidemark {

// The signals in memory: a test says what arrived, and the program asks as it asks the real
// handlers. Nothing reaches a wait by itself; a scripted wait result stands for the wake-up.
class MemorySignalSource final : public SignalSource {
public:
    MemorySignalSource() { watchNews(m_news); }

    int stopSignal() const override { return m_stopSignal; }
    bool takeInterrupt() override { return take(m_interrupt); }
    bool takeResize() override
    {
        m_news = m_stopSignal != 0;
        return take(m_resize);
    }
    bool resizePending() const override { return m_resize; }
    void setResumeAction(std::function<void()> action) override
    {
        m_resumeAction = std::move(action);
    }

    // As the handlers record them: the first stop request is the one that counts.
    void requestStop(int signalNumber)
    {
        if (m_stopSignal == 0)
            m_stopSignal = signalNumber;
        m_news = 1;
    }
    void interrupt() { m_interrupt = true; }
    void resize()
    {
        m_resize = true;
        m_news = 1;
    }
    // As a wait woken by the return from a stop: the resize is recorded and the resume action
    // runs.
    void resume()
    {
        m_resize = true;
        m_news = 1;
        if (m_resumeAction)
            m_resumeAction();
    }

private:
    static bool take(bool& flag)
    {
        bool was = flag;
        flag = false;
        return was;
    }

    int m_stopSignal = 0;
    bool m_interrupt = false;
    bool m_resize = false;
    std::sig_atomic_t m_news = 0;
    std::function<void()> m_resumeAction;
};

} // namespace tidemark
