/*
 * Stamps each observed flip with nowNs() before handing it on; nullptr clears the observer.
 */
#include "FlipHook.h"

#include "BenchSupport.h"
#include "ClockSeam.h"

namespace bench {

void observeFlips(FlipObserver observer) {
    if (observer == nullptr) {
        clockSeam::observeFlips(nullptr);
        return;
    }
    clockSeam::observeFlips([observer] { observer(nowNs()); });
}

}  // namespace bench
