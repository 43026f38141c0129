// The real program with little memory, in a pseudo-terminal so that the terminal's start-up is
// part of the run: whatever the limit, it ends through the start-up failure (255, "Out of
// memory"), an error ending or its normal way, and never through std::terminate or a signal.

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "support/PtyRun.h"

namespace tidemark {
namespace {

// The address space the program may take, from too little to load it to enough to run.
constexpr rlim_t CoarseStepBytes = 256 * 1024;
constexpr rlim_t FineStepBytes = 16 * 1024;
constexpr rlim_t FirstLimitBytes = 1024 * 1024;
constexpr rlim_t LastLimitBytes = 64 * 1024 * 1024;
// The loader's own failure, before the program's first instruction.
constexpr int NotLoaded = 127;
// Standard input at its end: the first question fails with "Input past end of file".
constexpr int RanToTheFirstQuestion = 62;

PtyExit runWithAddressSpace(rlim_t bytes, std::string& text)
{
    PtyRun::Options options;
    options.stdinFile = "/dev/null";
    PtyRun run(options);
    run.startFunction([bytes] {
        rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 126;
        ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
        return NotLoaded;
    });
    PtyExit exit = run.waitExit();
    text = run.screen().text();
    return exit;
}

TEST(StartupMemory, EveryAddressSpaceLimitEndsThroughTheTermination)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need far more address space than any limit here";
#endif
    // The smallest limit that loads the program, found in coarse steps.
    rlim_t limit = FirstLimitBytes;
    std::string text;
    while (limit < LastLimitBytes && runWithAddressSpace(limit, text).code == NotLoaded)
        limit += CoarseStepBytes;
    ASSERT_LT(limit, LastLimitBytes) << "the program never loaded";

    // From just below it, in fine steps, until a run reaches the first question.
    bool reachedQuestion = false;
    for (limit -= CoarseStepBytes; limit < LastLimitBytes && !reachedQuestion;
         limit += FineStepBytes) {
        SCOPED_TRACE("address space " + std::to_string(limit));
        PtyExit exit = runWithAddressSpace(limit, text);
        ASSERT_TRUE(exit.exited) << "ended by signal " << exit.signal << "\n" << text;
        EXPECT_EQ(text.find("terminate"), std::string::npos) << text;
        if (exit.code == NotLoaded)
            continue;
        if (exit.code == 255)
            EXPECT_NE(text.find("Out of memory"), std::string::npos) << text;
        else
            EXPECT_TRUE(exit.code == 7 || exit.code == RanToTheFirstQuestion) << exit.code << "\n"
                                                                              << text;
        reachedQuestion = exit.code == RanToTheFirstQuestion;
    }
    EXPECT_TRUE(reachedQuestion);
}

} // namespace
} // namespace tidemark
