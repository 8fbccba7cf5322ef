// The sanitizer build fails on a report: each kind of fault, committed by a small program under
// the environment that CTest gives every test, ends it with a non-zero status and the report.
#include <gtest/gtest.h>

#include <string>

#include "Process.h"

namespace {

TEST(Sanitizers, EachKindOfReportFailsTheProgram) {
    struct Case {
        const char *fault;
        const char *report;
    };
    const Case cases[] = {
        {"leak", "ERROR: LeakSanitizer: detected memory leaks"},
        {"heap-overflow", "ERROR: AddressSanitizer: heap-buffer-overflow"},
        {"signed-overflow", "runtime error: signed integer overflow"},
    };
    for (const Case &c : cases) {
        const ProcessResult result =
            runProcess(MEADOW_CANARY_EXE, {std::string("MEADOW_CANARY=") + c.fault}, ".");
        EXPECT_NE(result.status, 0) << c.fault << "\n" << result.errors;
        EXPECT_NE(result.errors.find(c.report), std::string::npos)
            << c.fault << ": no \"" << c.report << "\" in\n"
            << result.errors;
        // UBSan must halt at the fault rather than go on.
        EXPECT_EQ(result.output.find("canary done"), std::string::npos) << c.fault;
    }
    const ProcessResult clean = runProcess(MEADOW_CANARY_EXE, {"MEADOW_CANARY=none"}, ".");
    EXPECT_EQ(clean.status, 0) << clean.errors;
    EXPECT_EQ(clean.output, "canary done\n");
}

}  // namespace
