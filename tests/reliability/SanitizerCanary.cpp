// Built only with the sanitizers: commits the fault that MEADOW_CANARY names, so that a test can
// check that the sanitizer build reports it and fails.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void *volatile kept;

// Ten blocks, so that a stale copy of the last pointer on the stack cannot hide them all.
void leak() {
    for (int i = 0; i < 10; ++i) {
        kept = std::malloc(100);
        kept = nullptr;  // the only pointer to the block is gone
    }
}

void overflow() {
    char *block = static_cast<char *>(std::malloc(8));
    volatile int index = 8;
    block[index] = 1;
    std::free(block);
}

int signedOverflow() {
    volatile int big = INT_MAX;
    return big + 1;
}

}  // namespace

int main() {
    const char *fault = std::getenv("MEADOW_CANARY");
    if (fault == nullptr) fault = "";
    if (std::strcmp(fault, "leak") == 0) leak();
    if (std::strcmp(fault, "heap-overflow") == 0) overflow();
    if (std::strcmp(fault, "signed-overflow") == 0) std::printf("%d\n", signedOverflow());
    std::puts("canary done");
    return 0;
}
