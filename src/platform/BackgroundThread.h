#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tidemark {

// A second thread that runs one job at a time for the main thread: the main thread hands a job
// over and goes on, and waits for it before it hands over the next or needs its result. Every
// signal is blocked in the thread, so that signals keep reaching the main thread, which alone
// acts on them.
class BackgroundThread {
public:
    BackgroundThread();
    // Waits for the job in progress, then ends the thread.
    ~BackgroundThread();

    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // Runs `job` on the thread; waits first for a job still in progress. The job must not throw.
    void start(std::function<void()> job);
    // Returns when no job is in progress.
    void wait();

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace tidemark
