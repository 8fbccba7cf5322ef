#ifndef MEADOW_TESTS_SUPPORT_RANDSEAM_H
#define MEADOW_TESTS_SUPPORT_RANDSEAM_H

#include <cstddef>
#include <deque>
#include <vector>

// Linked into a test executable, its `rand` takes the place of the C library's: on the game's
// thread (GameThread.h) it returns the scripted values first, then the library's own sequence,
// and records every value it returns.
// srand(1) still restores the library's initial state.
class RandSeam {
  public:
    static RandSeam &instance();

    void reset() {
        scripted.clear();
        drawn.clear();
    }
    // The next calls return these values, in order.
    void script(std::vector<int> values) {
        scripted.insert(scripted.end(), values.begin(), values.end());
    }
    // Every value returned since the last reset, in order.
    const std::vector<int> &values() const { return drawn; }
    size_t calls() const { return drawn.size(); }

    int next();

  private:
    std::deque<int> scripted;
    std::vector<int> drawn;
};

#endif
