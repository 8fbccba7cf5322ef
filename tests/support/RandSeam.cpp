#include "RandSeam.h"

#include <dlfcn.h>

RandSeam &RandSeam::instance() {
    static RandSeam seam;
    return seam;
}

int RandSeam::next() {
    using RandFunction = int (*)(void);
    static RandFunction real = reinterpret_cast<RandFunction>(dlsym(RTLD_NEXT, "rand"));
    int value;
    if (!scripted.empty()) {
        value = scripted.front();
        scripted.pop_front();
    } else {
        value = real();
    }
    drawn.push_back(value);
    return value;
}

extern "C" int rand(void) noexcept {
    return RandSeam::instance().next();
}
