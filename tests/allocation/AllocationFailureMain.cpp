// Allocation failure at every allocation of a run, in a test binary of its own: it replaces the
// global operator new, which would disturb every other test. Allocation n of the conversion
// fails (once, or from then on), for n = 1, 2, ... until a run meets no failure; each run goes in
// a child process, so that a std::terminate or a crash shows as the failure of that n. Beside it,
// the one allocation that the keyboard input statement recovers from: the copy of a typed value.

#include "conversion/ConversionDriver.h"
#include "conversion/FieldLayout.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/console/KeySource.h"
#include "runtime/console/LineInput.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/RuntimeError.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The state of the replaced operator new; only this file's tests arm it.
struct AllocationFault {
    long failAt = 0; // 0: no failure
    bool fromThenOn = false;
    std::size_t failSize = 0; // 0: none; else the next allocation of this size fails, once
    long count = 0;
    long live = 0;
    long failed = 0;
};
AllocationFault allocationFault;

void* allocate(std::size_t size)
{
    ++allocationFault.count;
    if (allocationFault.failSize != 0 && size == allocationFault.failSize) {
        allocationFault.failSize = 0;
        ++allocationFault.failed;
        throw std::bad_alloc();
    }
    if (allocationFault.failAt != 0
        && (allocationFault.fromThenOn ? allocationFault.count >= allocationFault.failAt
                                       : allocationFault.count == allocationFault.failAt)) {
        ++allocationFault.failed;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory)
        throw std::bad_alloc();
    ++allocationFault.live;
    return memory;
}

void release(void* memory) noexcept
{
    if (!memory)
        return;
    --allocationFault.live;
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* memory) noexcept
{
    release(memory);
}
void operator delete[](void* memory) noexcept
{
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    release(memory);
}

namespace tidemark {
namespace {

std::string records(int count)
{
    std::string text;
    for (int r = 0; r < count; ++r) {
        std::string n = std::to_string(r);
        text += "Name " + n + "," + n + ",c,\"Street, " + n + "\",City,ST,Job " + n + ",Note " + n
            + "\r\n";
    }
    return text;
}

int openDescriptors()
{
    int count = 0;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (::readdir(directory))
            ++count;
        ::closedir(directory);
    }
    return count;
}

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome convert(const test::TempDirectory& dir)
{
    MemoryStandardStreams streams("IN.CSV\rOUT\r", false, false);
    PosixHostFiles files;
    ManualClock clock;
    Outcome outcome;
    {
        Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, dir.path()});
        ConversionDriver driver(runtime);
        outcome.status = runProgram(runtime, [&] { driver.run(); });
    }
    outcome.output = dir.read("OUT.DAT");
    return outcome;
}

// One run with allocation `failAt` failing, in a child. Gives "clean" when the run met no failure,
// "faulted" when it met one, each followed by what went wrong, if anything.
std::string runFailing(long failAt, bool fromThenOn, const std::string& ref)
{
    int result[2];
    if (::pipe(result) != 0)
        return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(result[0]);
        std::string verdict;
        {
            test::TempDirectory dir;
            dir.write("IN.CSV", records(3));
            int descriptors = openDescriptors();
            long liveBefore = allocationFault.live;
            int status = -1;
            {
                MemoryStandardStreams streams("IN.CSV\rOUT\r", false, false);
                PosixHostFiles files;
                ManualClock clock;
                Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, dir.path()});
                ConversionDriver driver(runtime);
                // The program proper: a failure while the run-time is built is main's, which
                // ends with the start-up failure.
                allocationFault.count = 0;
                allocationFault.fromThenOn = fromThenOn;
                allocationFault.failAt = failAt;
                status = runProgram(runtime, [&] { driver.run(); });
                allocationFault.failAt = 0;
            }
            allocationFault.failAt = 0;
            long leaked = allocationFault.live - liveBefore;
            std::string output = dir.read("OUT.DAT");
            bool faulted = allocationFault.failed != 0;
            if (!faulted && (status != 0 || output != ref))
                verdict = "an unfaulted run ended with " + std::to_string(status);
            else if (faulted && status != ErrOutOfMemory && status != ErrOutOfStringSpace)
                verdict = "status " + std::to_string(status) + " after the failure";
            else if (output != ref.substr(0, output.size()))
                verdict = "an output that is not a prefix of the reference";
            else if (output.size() % FieldLayout::RecordBytes != 0)
                verdict = "a partial record in the output";
            else if (openDescriptors() != descriptors)
                verdict = "a descriptor left open";
            else if (leaked != 0)
                verdict = std::to_string(leaked) + " allocations leaked";
            verdict = (faulted ? "faulted" : "clean") + (verdict.empty() ? "" : ": " + verdict);
        }
        ::write(result[1], verdict.data(), verdict.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string verdict;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(result[0], buffer, sizeof buffer)) > 0)
        verdict.append(buffer, static_cast<std::size_t>(count));
    ::close(result[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "the run died by signal " + std::to_string(WTERMSIG(status));
    return verdict;
}

TEST(AllocationFailure, EveryAllocationFailedInTurnEndsCleanly)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", records(3));
    const Outcome ref = convert(dir);
    ASSERT_EQ(ref.status, 0);
    ASSERT_EQ(ref.output.size(), 3 * FieldLayout::RecordBytes);
    for (bool fromThenOn : {false, true}) {
        long failAt = 1;
        for (;; ++failAt) {
            std::string verdict = runFailing(failAt, fromThenOn, ref.output);
            if (verdict != "faulted" && verdict != "clean")
                ADD_FAILURE() << "allocation " << failAt << (fromThenOn ? " on" : "") << ": "
                              << verdict;
            if (!verdict.starts_with("faulted"))
                break;
            ASSERT_LT(failAt, 5000);
        }
        // The run allocates at all, so some n was failed.
        EXPECT_GT(failAt, 1);
        std::printf("%s: %ld allocations failed in turn\n", fromThenOn ? "from then on" : "once",
            failAt - 1);
    }
}

// A typed value whose copy finds no room is "Out of string space": the statement shows it, asks
// again with "Redo from start", and takes the next line. The value is long enough that its copy
// is an allocation of its own, of a size that nothing else of the statement asks for.
TEST(AllocationFailure, ATypedValueWithoutRoomIsOutOfStringSpaceAndAskedAgain)
{
    const std::string first(100, 'a');
    const std::string second(100, 'b');
    MemoryStandardStreams streams(first + "\r" + second + "\r", false, false);
    ManualClock clock;
    Screen screen(streams, 80, 25);
    KeySource keys(nullptr, streams, clock, true);
    LineInput input(screen, keys);

    allocationFault.failed = 0;
    allocationFault.failSize = first.size() + 1;
    input.keyboardInput("Name", InputDescription{});
    allocationFault.failSize = 0;

    EXPECT_EQ(allocationFault.failed, 1);
    EXPECT_EQ(input.nextTypedValue(), second);
    input.endStatement();
    EXPECT_EQ(streams.output(),
        "Name? " + first + "\r\n\r\nOut of string space\r\nRedo from start\r\nName? " + second
            + "\r\n");
}

} // namespace
} // namespace tidemark
