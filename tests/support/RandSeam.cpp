/*
 * Puts one RandSeam between the game's thread and the C library's rand.
 */
#include "RandSeam.h"

#include <cstdlib>

#include "GameThread.h"
#include "RealFunction.h"

namespace {

int libraryRand() {
    // Looked up once, on the first call; naming ::rand here would come back to the replacement
    // below and recurse without end.
    static const auto real = realFunction<decltype(&::rand)>("rand");
    return real();
}

}  // namespace

RandSeam &RandSeam::instance() {
    static RandSeam seam;
    return seam;
}

int RandSeam::next() {
    int value;
    if (!scripted.empty()) {
        value = scripted.front();
        scripted.pop_front();
    } else {
        value = libraryRand();
    }
    drawn.push_back(value);
    return value;
}

extern "C" int rand(void) noexcept {
    // SDL's own threads draw from the library untouched.
    return onGameThread() ? RandSeam::instance().next() : libraryRand();
}
