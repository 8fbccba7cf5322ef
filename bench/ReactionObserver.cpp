// The reaction as the player would see it: an X client beside the game that watches the game's
// window in the X server, finds the first picture there that shows the running sheep, and sends
// Space through XTEST a known delay later. reaction_timing --press observer starts it and talks
// to it on its standard input and output, one line each way per trial:
//
//   to it:    "window DRAWN FOCUS" once (X window ids: the one SDL draws in, the one to focus),
//             then per trial "trial INDEX START_NS DELAY_NS"; end of input ends it
//   from it:  "ready" once, then per trial "seen ONSET_NS SENT_NS WINDOW_NS GRABS DELIVERED_NS"
//             or "missed"
//
// All times are CLOCK_MONOTONIC in ns, the clock of the game's SDL_GetTicks. The onset is the
// moment the damage event for the picture that first shows the running sheep reached us; the
// picture got into the server between the grab before (which did not show it) and the grab that
// did, and WINDOW_NS is how long after the onset that grab returned: the onset's uncertainty.
// The running sheep is found by the opaque pixels of the top 18 rows of any frame of running.bmp
// (read from the current folder, the game's data), at any grazing row and at x 0 to 40: lower
// rows of a sheep may be under the sheep below, the top 18 never are. DELIVERED_NS is when the
// server's key event reached us too (we listen for key presses on the game's windows), 0 when it
// did not come within 100 ms: of a late press, how much is the server's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "MonotonicClock.h"

namespace {

using bench::nowNs;

// The game's picture and herd, in the game's own pixels.
constexpr int gameWidth = 320;
constexpr int frameWidth = 64, frameHeight = 48, runningFrames = 9;
constexpr int rowStep = 18, rows = 11;  // the herd's rows: y = 0, 18, ..., 180
constexpr int bandHeight = rowStep;     // of a sheep's picture, never covered by another
constexpr int maxX = 40;                // grazing x is 0 to 9; a running step is 10 px
constexpr std::uint8_t keyRed = 106, keyGreen = 76, keyBlue = 48;  // transparent in sprites
constexpr int tolerance = 12;         // per channel: a 16-bit screen keeps 5 or 6 bits of each
constexpr double allowedMiss = 0.03;  // of a band's opaque pixels, for the edges of a 16-bit blend
constexpr std::int64_t lookAfterNs = 1500000000;  // a release comes 1.6 s or more into a trial
constexpr std::int64_t giveUpNs = 7000000000;     // from a trial's start

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "reaction_observer: %s\n", what);
    std::exit(1);
}

struct Pixel {
    int dx, dy;
    int r, g, b;
};
using Band = std::vector<Pixel>;

// The opaque pixels of the top band of each frame of the running sheep (a 24-bit BMP).
std::vector<Band> loadRunningBands(const char *path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bmp{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
    auto le32 = [&bmp](std::size_t at) {
        return static_cast<std::int32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                                         static_cast<unsigned>(bmp[at + 3]) << 24);
    };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || bmp[28] != 24) fail("running.bmp");
    const int width = le32(18), height = le32(22);
    const std::size_t offset = static_cast<std::size_t>(le32(10));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (width != frameWidth * runningFrames || height != frameHeight ||
        offset + stride * static_cast<std::size_t>(height) > bmp.size()) {
        fail("running.bmp is not 9 frames of 64x48");
    }
    std::vector<Band> bands(runningFrames);
    for (int y = 0; y < bandHeight; ++y) {
        // Bottom-up rows.
        const unsigned char *row = &bmp[offset + stride * static_cast<std::size_t>(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            if (r == keyRed && g == keyGreen && b == keyBlue) continue;
            bands[x / frameWidth].push_back({x % frameWidth, y, r, g, b});
        }
    }
    return bands;
}

// One channel of an X pixel, widened to 8 bits.
struct Channel {
    unsigned long mask;
    int shift = 0, bits = 0;
    explicit Channel(unsigned long m) : mask(m) {
        while (m != 0 && (m & 1) == 0) m >>= 1, ++shift;
        while (m & 1) m >>= 1, ++bits;
    }
    int of(unsigned long pixel) const {
        const unsigned long v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<int>(v >> (bits - 8));
        // The top bits repeated below, as a 16-bit colour is usually widened.
        return static_cast<int>(v << (8 - bits) | (2 * bits > 8 ? v >> (2 * bits - 8) : 0));
    }
};

class Finder {
  public:
    Finder(std::vector<Band> bands, XImage *image, int scale)
        : bands(std::move(bands)),
          image(image),
          scale(scale),
          red(image->red_mask),
          green(image->green_mask),
          blue(image->blue_mask) {}

    bool runningSheepShown() const {
        for (int row = 0; row < rows; ++row) {
            for (int x = 0; x <= maxX; ++x) {
                for (const Band &band : bands) {
                    if (matches(band, x, row * rowStep)) return true;
                }
            }
        }
        return false;
    }

  private:
    bool matches(const Band &band, int x, int y) const {
        const std::size_t allowed = static_cast<std::size_t>(allowedMiss * band.size());
        std::size_t missed = 0;
        for (const Pixel &p : band) {
            // The middle of the game pixel's square in a scaled window.
            const int sx = (x + p.dx) * scale + scale / 2, sy = (y + p.dy) * scale + scale / 2;
            const unsigned long pixel = XGetPixel(image, sx, sy);
            if (std::abs(red.of(pixel) - p.r) > tolerance ||
                std::abs(green.of(pixel) - p.g) > tolerance ||
                std::abs(blue.of(pixel) - p.b) > tolerance) {
                if (++missed > allowed) return false;
            }
        }
        return true;
    }

    std::vector<Band> bands;
    XImage *image;
    int scale;
    Channel red, green, blue;
};

bool readLine(char *line, int size) {
    return std::fgets(line, size, stdin) != nullptr;
}

}  // namespace

int main() {
    char line[256];
    unsigned long drawn = 0, focus = 0;
    if (!readLine(line, sizeof line) || std::sscanf(line, "window %lu %lu", &drawn, &focus) != 2) {
        fail("expected: window DRAWN FOCUS");
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) fail("no X display");
    int damageEvent = 0, damageError = 0, major = 0, minor = 0, xtestEvent = 0, xtestError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) fail("no DAMAGE extension");
    if (!XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) fail("no XTEST");
    if (!XShmQueryExtension(display)) fail("no MIT-SHM extension");

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, drawn, &attributes)) fail("no such window");
    const int scale = attributes.width / gameWidth;
    if (scale < 1) fail("window narrower than the game");
    // Only the herd's column: the running sheep's widest reach and its lowest band.
    const int grabWidth = std::min(attributes.width, (maxX + frameWidth) * scale);
    const int grabHeight = std::min(attributes.height, ((rows - 1) * rowStep + bandHeight) * scale);
    XShmSegmentInfo shm = {};
    XImage *image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                    &shm, grabWidth, grabHeight);
    if (image == nullptr) fail("XShmCreateImage");
    shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * grabHeight,
                       IPC_CREAT | 0600);
    if (shm.shmid < 0) fail("shmget");
    shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    if (!XShmAttach(display, &shm)) fail("XShmAttach");
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    const Finder finder(loadRunningBands("running.bmp"), image, scale);

    // No window manager under Xvfb: the game's window takes the keyboard focus from us.
    XSetInputFocus(display, focus, RevertToParent, CurrentTime);
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    const Damage damage = XDamageCreate(display, drawn, XDamageReportNonEmpty);
    // The key event goes to whichever of the two has a client listening; we listen on both.
    XSelectInput(display, drawn, KeyPressMask);
    if (focus != drawn) XSelectInput(display, focus, KeyPressMask);
    XSync(display, False);
    std::fprintf(stderr, "observer: window %dx%d, %d-bit, scale %d, grabbing %dx%d\n",
                 attributes.width, attributes.height, attributes.depth, scale, grabWidth,
                 grabHeight);
    std::puts("ready");
    std::fflush(stdout);

    const int fd = ConnectionNumber(display);
    int index = 0;
    long long startNs = 0, delayNs = 0;
    while (readLine(line, sizeof line)) {
        if (std::sscanf(line, "trial %d %lld %lld", &index, &startNs, &delayNs) != 3) {
            fail("expected: trial INDEX START_NS DELAY_NS");
        }
        bench::sleepUntil(startNs + lookAfterNs);
        // The damage events of the pictures before are dropped; whatever comes after the
        // subtraction wakes us (events discarded after it would leave the damage standing, and
        // no new event would ever come).
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        XDamageSubtract(display, damage, None, None);
        XFlush(display);
        std::int64_t onset = 0, window = 0;
        long grabs = 0;
        while (onset == 0 && nowNs() < startNs + giveUpNs) {
            if (XPending(display) == 0) {
                pollfd wait = {fd, POLLIN, 0};
                if (poll(&wait, 1, 100) == 0) continue;
            }
            const std::int64_t seen = nowNs();
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
            XDamageSubtract(display, damage, None, None);
            XShmGetImage(display, drawn, image, 0, 0, AllPlanes);
            const std::int64_t grabbed = nowNs();
            ++grabs;
            if (finder.runningSheepShown()) {
                onset = seen;
                window = grabbed - seen;
            }
        }
        if (onset == 0) {
            std::fprintf(stderr, "observer: trial %d: no running sheep in %ld grabs\n", index + 1,
                         grabs);
            if (const char *dump = std::getenv("MEADOW_OBSERVER_DUMP")) {
                // The last grab as a PPM, to see what the finder missed.
                std::FILE *out = std::fopen(dump, "wb");
                std::fprintf(out, "P6 %d %d 255\n", grabWidth, grabHeight);
                const Channel red(image->red_mask), green(image->green_mask),
                    blue(image->blue_mask);
                for (int y = 0; y < grabHeight; ++y) {
                    for (int x = 0; x < grabWidth; ++x) {
                        const unsigned long pixel = XGetPixel(image, x, y);
                        std::fputc(red.of(pixel), out);
                        std::fputc(green.of(pixel), out);
                        std::fputc(blue.of(pixel), out);
                    }
                }
                std::fclose(out);
            }
            std::puts("missed");
            std::fflush(stdout);
            continue;
        }
        bench::waitUntilExactly(onset + delayNs);
        // Read before the request is written: the key cannot reach the game any sooner.
        XTestFakeKeyEvent(display, space, True, CurrentTime);
        const std::int64_t sent = nowNs();
        XFlush(display);
        XTestFakeKeyEvent(display, space, False, CurrentTime);
        XFlush(display);
        std::int64_t delivered = 0;
        while (delivered == 0 && nowNs() < sent + 100000000) {
            if (XPending(display) == 0) {
                pollfd wait = {fd, POLLIN, 0};
                poll(&wait, 1, 10);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) delivered = nowNs();
        }
        std::printf("seen %lld %lld %lld %ld %lld\n", static_cast<long long>(onset),
                    static_cast<long long>(sent), static_cast<long long>(window), grabs,
                    static_cast<long long>(delivered));
        std::fflush(stdout);
    }
    XDamageDestroy(display, damage);
    XShmDetach(display, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
