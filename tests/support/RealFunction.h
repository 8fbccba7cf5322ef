#ifndef MEADOW_TESTS_SUPPORT_REALFUNCTION_H
#define MEADOW_TESTS_SUPPORT_REALFUNCTION_H

// The library's own definition of a function that this program replaces (a link seam), for the
// replacement to call on. Every seam of the tests and benchmarks looks its function up here.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void noRealFunction(const char *name) {
    const char *why = dlerror();
    std::fprintf(stderr, "no library function %s behind this program's own: %s\n", name,
                 why != nullptr ? why : "not found");
    std::abort();
}

// The next definition of `name` after the program's own; the program stops with a message naming
// the symbol when there is none. Use: realFunction<decltype(&SDL_Flip)>("SDL_Flip").
template <typename Function>
Function realFunction(const char *name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) noRealFunction(name);
    return reinterpret_cast<Function>(found);
}

#endif
