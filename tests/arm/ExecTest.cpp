// Cross-built, EmulatedExec.cpp puts the emulator before ARM programs only: the programs of the
// host must still start as asked, and failures must still be reported, as natively.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

TEST(Exec, HostProgramsStartAsAskedAndFailuresAreReported) {
    // Executable, but neither a program nor a script.
    const std::string garbage =
        ::testing::TempDir() + "meadow-not-a-program-" + std::to_string(getpid());
    std::FILE *file = std::fopen(garbage.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("neither ELF nor #!\n", file);
    std::fclose(file);
    ASSERT_EQ(chmod(garbage.c_str(), 0755), 0);
    struct Case {
        const char *what;
        const char *program;
        int status;  // of the child: 100 + errno when execl returned
    };
    const Case cases[] = {
        // The ARM sysroot has a /bin/sh too, which the emulator would open in its place.
        {"a host shell", "/bin/sh", 7},
        {"no such program", "/nonexistent/meadow-program", 100 + ENOENT},
        {"a folder", "/", 100 + EACCES},
        {"an executable file of no known format", garbage.c_str(), 100 + ENOEXEC},
    };
    for (const Case &c : cases) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(c.program, "sh", "-c", "exit 7", static_cast<char *>(nullptr));
            _exit(100 + errno);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
    }
    std::remove(garbage.c_str());
}

}  // namespace
