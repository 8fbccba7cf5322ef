#include "RandSeam.h"

#include <cstdlib>

#include "RealFunction.h"

RandSeam &RandSeam::instance() {
    static RandSeam seam;
    return seam;
}

int RandSeam::next() {
    static const auto real = realFunction<decltype(&rand)>("rand");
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
