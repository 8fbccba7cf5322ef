// Linked into every test executable of the cross build only (see tests/CMakeLists.txt).
//
// There the tests run under qemu-arm-static (CMAKE_CROSSCOMPILING_EMULATOR), and a host without
// binfmt_misc cannot start another ARM program: its execve fails with ENOEXEC. The execve, execv
// and execl below take the place of the C library's (a link seam, like the clock seam's
// SDL_GetTicks) for the code of the test executable, GoogleTest's included: a 32-bit ARM program
// is started as MEADOW_EMULATOR -0 ARGV0 PROGRAM ARGS..., any other one as asked. Death tests in
// the "threadsafe" style (which run the test executable again) and the process runner
// (tests/support/Process.cpp) go through it.
//
// Nothing here allocates: GoogleTest execs from a clone of a threaded process, on a one-page stack.
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>

#ifndef MEADOW_EMULATOR
#error "MEADOW_EMULATOR: the emulator's command line, words separated by spaces"
#endif

extern char **environ;

namespace {

constexpr int maxWords = 256;

char emulatorText[] = MEADOW_EMULATOR;
char *emulatorWords[32];
// Split in place once, at start-up.
const int emulatorWordCount = [] {
    int count = 0;
    for (char *word = std::strtok(emulatorText, " "); word != nullptr && count < 32;
         word = std::strtok(nullptr, " ")) {
        emulatorWords[count++] = word;
    }
    return count;
}();

// Static rather than on the small stack.
char *command[maxWords];
char *listed[maxWords];

char hostPath[PATH_MAX + 32];

// Whether the host's file at `path` is a 32-bit ARM program. The emulator looks for the absolute
// paths that the test opens in its sysroot first (qemu -L), but execve takes them as they are:
// the host's own file is read through /proc/self/root, which the sysroot does not hold.
bool isArmProgram(const char *path) {
    const char *prefix = path[0] == '/' ? "/proc/self/root" : "";
    if (std::strlen(prefix) + std::strlen(path) >= sizeof hostPath) return false;
    std::strcpy(hostPath, prefix);
    std::strcat(hostPath, path);
    int fd = open(hostPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && path[0] == '/') fd = open(path, O_RDONLY | O_CLOEXEC);  // no /proc
    if (fd < 0) return false;
    Elf32_Ehdr header;
    const ssize_t n = read(fd, &header, sizeof header);
    close(fd);
    return n == static_cast<ssize_t>(sizeof header) &&
           std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS32 && header.e_machine == EM_ARM;
}

int systemExecve(const char *path, char *const argv[], char *const envp[]) {
    return static_cast<int>(syscall(SYS_execve, path, argv, envp));
}

}  // namespace

extern "C" int execve(const char *path, char *const argv[], char *const envp[]) noexcept {
    if (emulatorWordCount == 0 || !isArmProgram(path)) return systemExecve(path, argv, envp);
    int n = 0;
    for (int i = 0; i < emulatorWordCount; ++i) command[n++] = emulatorWords[i];
    command[n++] = const_cast<char *>("-0");
    command[n++] = argv[0] != nullptr ? argv[0] : const_cast<char *>(path);
    command[n++] = const_cast<char *>(path);
    for (int i = 1; argv[0] != nullptr && argv[i] != nullptr; ++i) {
        if (n == maxWords - 1) {
            errno = E2BIG;
            return -1;
        }
        command[n++] = argv[i];
    }
    command[n] = nullptr;
    return systemExecve(command[0], command, envp);
}

extern "C" int execv(const char *path, char *const argv[]) noexcept {
    return execve(path, argv, environ);
}

extern "C" int execl(const char *path, const char *arg, ...) noexcept {
    int n = 0;
    listed[n++] = const_cast<char *>(arg);
    va_list rest;
    va_start(rest, arg);
    while (listed[n - 1] != nullptr) {
        if (n == maxWords) {
            va_end(rest);
            errno = E2BIG;
            return -1;
        }
        listed[n++] = va_arg(rest, char *);
    }
    va_end(rest);
    return execve(path, listed, environ);
}
