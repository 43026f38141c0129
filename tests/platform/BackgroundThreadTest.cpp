// The writer's second thread: jobs run one at a time and in order, a wait returns only after the
// job, and no signal is ever delivered to the thread.

#include "platform/BackgroundThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <vector>

namespace tidemark {
namespace {

TEST(BackgroundThread, RunsOneJobAtATimeInOrderAndAWaitFollowsTheJob)
{
    BackgroundThread thread;
    // A plain vector will do: jobs never overlap, and the test reads it only after a wait.
    std::vector<int> done;
    std::atomic<int> running = 0;
    bool overlapped = false;
    for (int job = 0; job < 50; ++job) {
        thread.start([&, job] {
            // fetch_add gives the value from before, so anything but 0 means another job has not
            // yet reached its fetch_sub.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            // The slow jobs make it likely that later calls of start find one still running.
            if (job % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            done.push_back(job);
            running.fetch_sub(1);
        });
        // After job 7, for example, the wait must leave eight entries, 0 to 7.
        if (job % 7 == 0) {
            thread.wait();
            EXPECT_EQ(done.size(), static_cast<std::size_t>(job + 1));
        }
    }
    thread.wait();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(done.size(), 50u);
    for (int job = 0; job < 50; ++job)
        EXPECT_EQ(done[static_cast<std::size_t>(job)], job);
}

TEST(BackgroundThread, BlocksEverySignalInItsThreadAndLeavesTheCallersMask)
{
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    BackgroundThread thread;
    sigset_t inThread;
    // Starting from an empty set, a signal found in it can only come from the mask read inside the
    // thread.
    sigemptyset(&inThread);
    thread.start([&] { pthread_sigmask(SIG_SETMASK, nullptr, &inThread); });
    thread.wait();
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM})
        EXPECT_EQ(sigismember(&inThread, signal), 1) << signal;
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    // Compared with the mask from before, not with an empty one, since the test process may itself
    // have started with signals blocked.
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGUSR1})
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

} // namespace
} // namespace tidemark
