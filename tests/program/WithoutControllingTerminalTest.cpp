// The dialogue where /dev/tty cannot be opened although standard input is a terminal: in a session
// of its own (setsid: no controlling terminal), and with no descriptor to spare (ulimit -n 5).
// The terminal on standard input is then the display and the key source: the prompts are shown,
// Enter ends an answer, the conversion runs, and the terminal gets its modes back.

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "support/ExpectedOutput.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

using test::TempDirectory;

enum class Start { NewSession, FiveDescriptors };

struct StartCase {
    const char* name;
    Start start;
};

constexpr StartCase StartCases[] = {
    {"setsid -w, standard input a terminal", Start::NewSession},
    {"ulimit -n 5 in a terminal", Start::FiveDescriptors},
};

TEST(WithoutControllingTerminal, TheTerminalOnStandardInputAnswersTheDialogueAndItConverts)
{
    for (const StartCase& c : StartCases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' own run-time needs descriptors beyond the program's five.
        if (c.start == Start::FiveDescriptors)
            continue;
#endif
        TempDirectory directory;
        directory.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n");
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        if (c.start == Start::NewSession) {
            run.start({"/usr/bin/setsid", "-w", TIDEMARK_EXE});
        } else {
            run.startFunction([] {
                // Standard input, output and error, and two descriptors more: the two files.
                for (int fd = 3; fd < 1024; ++fd)
                    ::close(fd);
                rlimit five{5, 5};
                if (::setrlimit(RLIMIT_NOFILE, &five) != 0)
                    return 126;
                ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
                return 127;
            });
        }
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        run.send("IN.CSV\r");
        ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
        run.send("OUT\r");
        PtyExit exit = run.waitExit();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 0) << run.screen().text();
        EXPECT_TRUE(run.screen().contains("including extension ? IN.CSV")) << run.screen().text();
        EXPECT_TRUE(run.screen().contains("(without extension) ? OUT")) << run.screen().text();
        EXPECT_EQ(
            directory.read("OUT.DAT"), test::record({"a", "b", "c", "d", "e", "f", "g", "h"}));
        expectModesAsBefore(run);
    }
}

} // namespace
} // namespace tidemark
