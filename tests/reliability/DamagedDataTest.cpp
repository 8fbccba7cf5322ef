// The whole game, started in a copy of the data folder with one file damaged, either plays on or
// stops with status 1 and one line naming the file and the reason, before it draws anything
// more; never a crash, a hang or a sanitizer report.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// How the game reads a file, which decides what damage does to it.
enum class Reader {
    Screen,  // SDL's BMP loader: the splash screens and the font's glyphs
    Sprite,  // SDL_image, BMP or JPEG: the meadow, the penalty sign and the sprite sheets
    Sound,   // SDL_mixer: a bleat that fails to load stays silent
    Widths,  // the font's widths: missing or short gives 16-pixel advances
};

struct DataFile {
    const char *name;
    Reader reader;
    bool loadedForTheScore;  // by the first score screen rather than at start-up
};

const DataFile kFiles[] = {
    {"grass.jpg", Reader::Sprite, false},        {"penalty.jpg", Reader::Sprite, false},
    {"instructions.bmp", Reader::Screen, false}, {"credits.bmp", Reader::Screen, false},
    {"Vemor.bmp", Reader::Screen, true},         {"vera.bmp", Reader::Screen, true},
    {"vera.dat", Reader::Widths, true},          {"eating.bmp", Reader::Sprite, false},
    {"running.bmp", Reader::Sprite, false},      {"sleeping.bmp", Reader::Sprite, false},
    {"zzz.bmp", Reader::Sprite, false},          {"bleat3.wav", Reader::Sound, false},
    {"bleat4.wav", Reader::Sound, false},        {"bleat5.wav", Reader::Sound, false},
};

bool isJpeg(const std::string &name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
}

Bytes original(const std::string &name) {
    std::ifstream in(std::string(MEADOW_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putLittleEndian(Bytes &bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 24-bit BMP of one colour.
Bytes bmpOfSize(int width, int height) {
    const int pitch = (width * 3 + 3) & ~3;
    Bytes bytes(54 + static_cast<size_t>(pitch) * height, '\x60');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLittleEndian(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    putLittleEndian(bytes, 6, 0);
    putLittleEndian(bytes, 10, 54);
    putLittleEndian(bytes, 14, 40);
    putLittleEndian(bytes, 18, static_cast<std::uint32_t>(width));
    putLittleEndian(bytes, 22, static_cast<std::uint32_t>(height));
    putLittleEndian(bytes, 26, 1 | 24 << 16);  // one plane, 24 bits per pixel
    for (size_t at = 30; at < 54; at += 4) putLittleEndian(bytes, at, 0);
    return bytes;
}

// The file with the sides its header gives replaced: the BMP header's, or a JPEG's frame header.
Bytes withClaimedSize(const std::string &name, std::int32_t width, std::int32_t height) {
    Bytes bytes = original(name);
    if (!isJpeg(name)) {
        putLittleEndian(bytes, 18, static_cast<std::uint32_t>(width));
        putLittleEndian(bytes, 22, static_cast<std::uint32_t>(height));
        return bytes;
    }
    // The game's JPEGs are baseline: the first FF C0 is the frame header.
    for (size_t at = 2; at + 9 <= bytes.size(); ++at) {
        if (bytes[at] == '\xFF' && bytes[at + 1] == '\xC0') {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width);
            return bytes;
        }
    }
    ADD_FAILURE() << name << " has no baseline frame header";
    return bytes;
}

// What a damaged run is expected to show: its one line on standard output and the kinds of
// frames it drew (see tests/support/ScriptedRun.cpp).
struct Damage {
    std::string name;  // for the test's name
    std::string file;
    bool missing = false;
    Bytes content;
    std::string expectedLine;
    // The reason comes from SDL or SDL_image, whose wording a library update may change: only
    // "Unable to load <file>: " and a reason that is not empty are checked.
    bool libraryReason = false;
    std::string expectedFrames;
};

// Test listings and failures name a case, not its bytes.
void PrintTo(const Damage &damage, std::ostream *out) {
    *out << damage.name;
}

const char *const kPlaysOn = "Exited cleanly";
// The reason SDL or SDL_image gives, whatever its words.
const char *const kLibraryReason = "(the library's reason)";
// Instructions, a series of false starts, its score screen, a quit in the next series, credits.
const char *const kWholeRun = "frames: splash play splash play splash";

Damage expectation(const DataFile &file, const std::string &kind, bool missing, Bytes content,
                   const std::string &reason) {
    Damage damage;
    damage.name = std::string(file.name) + "_" + kind;
    for (char &c : damage.name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    damage.file = file.name;
    damage.missing = missing;
    damage.content = std::move(content);
    if (reason.empty()) {
        damage.expectedLine = kPlaysOn;
        damage.expectedFrames = kWholeRun;
    } else {
        damage.libraryReason = reason == kLibraryReason;
        damage.expectedLine = std::string("Unable to load ") + file.name + ": " +
                              (damage.libraryReason ? "" : reason);
        // Stopped before the picture it failed on was ever drawn.
        damage.expectedFrames = file.loadedForTheScore ? "frames: splash play" : "frames: none";
    }
    return damage;
}

std::vector<Damage> allDamages() {
    std::vector<Damage> damages;
    std::mt19937 random(20240611);  // the same bytes on every machine
    for (const DataFile &file : kFiles) {
        const Bytes whole = original(file.name);
        const std::string name = file.name;
        const bool picture = file.reader == Reader::Screen || file.reader == Reader::Sprite;
        const bool playsOn = !picture;
        Bytes noise(whole.size());
        for (char &c : noise) c = static_cast<char>(random());

        damages.push_back(expectation(file, "missing", true, {}, playsOn ? "" : kLibraryReason));
        damages.push_back(expectation(file, "empty", false, {}, playsOn ? "" : "empty file"));
        // libjpeg pads a JPEG cut short with grey and decodes it.
        damages.push_back(expectation(
            file, "cut_in_half", false,
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
            playsOn || isJpeg(name) ? "" : kLibraryReason));
        std::string noiseReason;
        if (file.reader == Reader::Screen) noiseReason = kLibraryReason;
        if (file.reader == Reader::Sprite) noiseReason = "not a BMP or JPEG picture";
        damages.push_back(expectation(file, "random_bytes", false, noise, noiseReason));
        if (picture) {
            damages.push_back(
                expectation(file, "absurd_size", false, withClaimedSize(name, 60000, 60000),
                            std::string("absurd size in the ") + (isJpeg(name) ? "JPEG" : "BMP") +
                                " header: 60000x60000 pixels"));
        }
    }

    // Headers that crashed SDL's own loader or asked it for gigabytes, each through one reader.
    auto named = [](const std::string &name) -> const DataFile & {
        for (const DataFile &file : kFiles) {
            if (name == file.name) return file;
        }
        throw std::invalid_argument(name);
    };
    const DataFile &instructions = named("instructions.bmp"), &vera = named("vera.bmp"),
                   &eating = named("eating.bmp"), &zzz = named("zzz.bmp"),
                   &grass = named("grass.jpg"), &penalty = named("penalty.jpg");
    damages.push_back(expectation(instructions, "height_int_min", false,
                                  withClaimedSize("instructions.bmp", 320, INT32_MIN),
                                  "absurd size in the BMP header: 320x-2147483648 pixels"));
    damages.push_back(expectation(eating, "width_2_to_30", false,
                                  withClaimedSize("eating.bmp", 1 << 30, 48),
                                  "absurd size in the BMP header: 1073741824x48 pixels"));
    damages.push_back(expectation(vera, "negative_width", false,
                                  withClaimedSize("vera.bmp", -256, 256),
                                  "absurd size in the BMP header: -256x256 pixels"));
    damages.push_back(expectation(grass, "claims_16000_square", false,
                                  withClaimedSize("grass.jpg", 16000, 16000),
                                  "absurd size in the JPEG header: 16000x16000 pixels"));
    // Sheets too small for their frames would make frames of no pixels.
    damages.push_back(expectation(eating, "14_pixels_wide", false, bmpOfSize(14, 48),
                                  "14x48 pixels is too small for 15 frames"));
    damages.push_back(expectation(zzz, "14_pixels_wide", false, bmpOfSize(14, 16),
                                  "14x16 pixels is too small for 15 frames"));
    // Pictures are told by their content, not by their name; other formats are refused.
    damages.push_back(expectation(penalty, "a_bmp_inside", false, bmpOfSize(200, 160), ""));
    Bytes png = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    png.resize(64, '\0');
    damages.push_back(expectation(grass, "a_png_inside", false, png, "not a BMP or JPEG picture"));
    return damages;
}

// Space every 200 ms: false starts, presses dropped by the pauses, then the score screen left;
// Escape every 200 ms from 9.1 s quits the next series and leaves the credits.
std::string script() {
    std::string text = "100:key:32";
    for (int t = 300; t < 9000; t += 200) text += "," + std::to_string(t) + ":key:32";
    for (int t = 9100; t < 10000; t += 200) text += "," + std::to_string(t) + ":key:27";
    return text;
}

class DamagedDataTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDataTest, GamePlaysOnOrStopsWithOneLine) {
    const Damage &damage = GetParam();
    const std::string folder = copyOfData({damage.file});
    if (!damage.missing) {
        std::ofstream out(folder + "/" + damage.file, std::ios::binary);
        out.write(damage.content.data(), static_cast<std::streamsize>(damage.content.size()));
    }
    // Frames of 10 ms: a series in some 800 frames.
    const ProcessResult result =
        runProcess(MEADOW_SCRIPTED_EXE,
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "MEADOW_FRAME_MS=10",
                    "MEADOW_REPORT_FRAMES=1", "MEADOW_SCRIPT=" + script()},
                   folder, 60);
    fs::remove_all(folder);
    EXPECT_FALSE(result.timedOut);
    if (damage.libraryReason) {
        // One line: the file, then some reason.
        const std::string &prefix = damage.expectedLine;
        EXPECT_EQ(result.output.compare(0, prefix.size(), prefix), 0) << result.output;
        EXPECT_GT(result.output.size(), prefix.size() + 1) << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    } else {
        EXPECT_EQ(result.output, damage.expectedLine + "\n");
    }
    EXPECT_EQ(result.status, damage.expectedLine == kPlaysOn ? 0 : 1);
    // Standard error holds the run's frames and nothing else: no sanitizer report.
    EXPECT_EQ(result.errors, damage.expectedFrames + "\n");
}

INSTANTIATE_TEST_SUITE_P(EachFile, DamagedDataTest, ::testing::ValuesIn(allDamages()),
                         [](const ::testing::TestParamInfo<Damage> &info) {
                             return info.param.name;
                         });

}  // namespace
