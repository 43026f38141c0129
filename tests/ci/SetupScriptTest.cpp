// The installer of the build's packages, run as a user who is not root: through sudo where it
// exists, and otherwise the exact install command and a failure. The packages that a machine
// lacks are played by a stand-in for dpkg; the user is nobody (which needs root to become).

#include "support/PeerTools.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace tidemark {
namespace {

// Runs .ci/setup as nobody with only `bin`, /usr/bin and /bin on the PATH; its standard output
// and standard error together.
test::ToolRun runSetupAsNobody(const test::TempDirectory& dir)
{
    return test::runShell("cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups "
                          "env -i PATH="
        + dir.file("bin") + ":/usr/bin:/bin bash " + dir.file("setup") + " 2>&1");
}

void writeScript(const test::TempDirectory& dir, const std::string& name, const std::string& text)
{
    dir.write(name, text);
    std::filesystem::permissions(dir.file(name), std::filesystem::perms(0755));
}

TEST(SetupScript, WithoutRootItUsesSudoOrPrintsTheInstallCommand)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as nobody";
    if (::access("/usr/bin/sudo", X_OK) == 0 || ::access("/bin/sudo", X_OK) == 0)
        GTEST_SKIP() << "sudo stands on the PATH here";
    struct Case {
        const char* name;
        bool packagesMissing;
        bool sudo;
        int status;
        std::string output;
    };
    const std::string missing = "libvterm-dev lintian";
    const Case cases[] = {
        {"every package there", false, false, 0, ""},
        {"packages missing, no sudo", true, false, 1,
            "setup: missing packages: " + missing + "\n"
                + "setup: installing them needs root, and there is no sudo here; as root, run:\n"
                + "    apt-get update && apt-get install -y " + missing + "\n"},
        {"packages missing, sudo there", true, true, 0,
            "sudo apt-get update -qq\nsudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "
            "-qq "
                + missing + "\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDirectory dir;
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
        dir.makeDirectory("bin");
        std::filesystem::permissions(dir.file("bin"), std::filesystem::perms(0755));
        std::filesystem::copy_file(TIDEMARK_SOURCE_DIR "/.ci/setup", dir.file("setup"));
        std::filesystem::permissions(dir.file("setup"), std::filesystem::perms(0644));
        // dpkg -s PACKAGE: the two packages of `missing` are not installed, when they play that.
        writeScript(dir, "bin/dpkg",
            std::string("#!/bin/sh\n")
                + (row.packagesMissing ? "case \"$2\" in libvterm-dev|lintian) exit 1;; esac\n"
                                       : "")
                + "exit 0\n");
        if (row.sudo)
            writeScript(dir, "bin/sudo", "#!/bin/sh\necho sudo \"$@\"\n");
        const test::ToolRun run = runSetupAsNobody(dir);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.output, row.output);
    }
}

} // namespace
} // namespace tidemark
