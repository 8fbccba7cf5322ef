#ifndef MEADOW_FUZZ_FUZZSUPPORT_H
#define MEADOW_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets' failLoad throws instead of ending the process: for them a refused file
// is an expected outcome, and the next input follows.
struct LoadRefused {};

// A 320x240x16 screen on SDL's dummy video driver, as the game sets up; once per process.
void startHeadlessScreen();

// A private folder for the files that inputs become, made once per process.
const std::string &scratchFolder();

// Replaces the file at `path` with `size` bytes of `data`.
void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size);

#endif
