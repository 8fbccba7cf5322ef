#ifndef MEADOW_TESTS_SUPPORT_PROCESS_H
#define MEADOW_TESTS_SUPPORT_PROCESS_H

#include <string>
#include <vector>

struct ProcessResult {
    std::string output;  // everything written on standard output
    std::string errors;  // everything written on standard error
    int status = -1;     // exit status, or -1 when killed or crashed
    bool timedOut = false;
};

// Runs `program` with extra environment entries ("NAME=value") in `directory`, without a
// terminal, and kills it with SIGKILL after `seconds`.
ProcessResult runProcess(const std::string &program, const std::vector<std::string> &environment,
                         const std::string &directory, int seconds = 30);

// A fresh temporary folder holding copies of the game's data files less those named in
// `leaveOut` (all of them when it is empty). Throws std::runtime_error when no folder can be made.
std::string copyOfData(const std::vector<std::string> &leaveOut = {});

#endif
