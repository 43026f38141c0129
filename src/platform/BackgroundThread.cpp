/*
 * Runs jobs handed over by other threads one at a time on a thread of its own. One mutex guards
 * the job slot and both flags, and one condition variable carries news both ways: work or the end
 * to the thread, idleness to the callers.
 */
#include "platform/BackgroundThread.h"

#include <csignal>
#include <pthread.h>

namespace tidemark {

BackgroundThread::BackgroundThread()
{
    // The thread starts with the signal mask of the thread that makes it.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    m_thread = std::thread([this] { serve(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

BackgroundThread::~BackgroundThread()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_busy; });
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundThread::start(std::function<void()> job)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_busy; });
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

void BackgroundThread::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void BackgroundThread::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_ending; });
        if (m_busy) {
            std::function<void()> job = std::move(m_job);
            // The job runs unlocked, but m_busy stays true, so start(), wait() and the destructor
            // keep waiting until it is done.
            lock.unlock();
            job();
            lock.lock();
            m_busy = false;
            // The local job is destroyed before the next wait releases the lock, so its captures
            // are gone when wait() returns.
            m_changed.notify_all();
            continue;
        }
        return;
    }
}

} // namespace tidemark
