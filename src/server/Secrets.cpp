/*
 * Draws room codes and host keys from kernel randomness and provides the hashing and comparison
 * used to check a key. Both generators start from randomBytes: a code maps bytes onto its
 * alphabet, a key encodes them whole. The two public hash functions share one digest step and
 * differ only in how they spell its bytes.
 */
#include "Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace secrets {

// Has 31 letters; newRoomCode takes the count from sizeof, so changing the alphabet needs no other
// edit here.
const char codeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may return fewer bytes than asked, so each pass asks for the rest at the next
        // free position; a signal before any byte arrives is simply retried.
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("the kernel's random source gave nothing");
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Nothing here checks whether a code is already in use.
std::string newRoomCode() {
    constexpr unsigned letters = sizeof(codeAlphabet) - 1;
    // Bytes at or above the largest multiple of the alphabet's size are drawn again, so that
    // every letter is equally likely.
    constexpr unsigned fair = 256 / letters * letters;
    // With 31 letters `fair` is 248, so bytes 248 to 255 are dropped; byte 100 gives 100 % 31 = 7,
    // the letter H. Spare bytes of a draw are ignored once the code is full.
    std::string code;
    while (code.size() < codeLength) {
        for (const char byte : randomBytes(16)) {
            const unsigned value = static_cast<unsigned char>(byte);
            if (value < fair && code.size() < codeLength) code += codeAlphabet[value % letters];
        }
    }
    return code;
}

namespace {

// Each 3 bytes become 4 digits of 6 bits, so "Man" gives "TWFu". One byte left over gives 2 digits
// ("M" gives "TQ") and two give 3, with no "=" added.
std::string base64Url(const unsigned char *bytes, std::size_t count) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::size_t k = 0;
    for (; k + 3 <= count; k += 3) {
        const unsigned group = bytes[k] << 16 | bytes[k + 1] << 8 | bytes[k + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += digits[group >> shift & 63];
    }
    if (count - k == 1) {
        const unsigned group = bytes[k] << 16;
        text += digits[group >> 18 & 63];
        text += digits[group >> 12 & 63];
    } else if (count - k == 2) {
        const unsigned group = bytes[k] << 16 | bytes[k + 1] << 8;
        text += digits[group >> 18 & 63];
        text += digits[group >> 12 & 63];
        text += digits[group >> 6 & 63];
    }
    return text;
}

struct Digest {
    // Sized for the largest digest OpenSSL makes; only the first `size` bytes are filled, 32 for
    // SHA-256.
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
};

Digest sha256(const std::string &text) {
    Digest digest;
    if (EVP_Digest(text.data(), text.size(), digest.bytes, &digest.size, EVP_sha256(), nullptr) !=
        1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

}  // namespace

std::string newHostKey() {
    const std::string bytes = randomBytes(32);
    return base64Url(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::string sha256Hex(const std::string &text) {
    static const char hex[] = "0123456789abcdef";
    const Digest digest = sha256(text);
    std::string out;
    // High half first, so byte 0xA7 becomes "a7" and the whole digest 64 digits.
    for (unsigned k = 0; k < digest.size; ++k) {
        out += hex[digest.bytes[k] >> 4];
        out += hex[digest.bytes[k] & 15];
    }
    return out;
}

std::string sha256Base64Url(const std::string &text) {
    const Digest digest = sha256(text);
    return base64Url(digest.bytes, digest.size);
}

// The sizes must match before the compare, which reads a.size() bytes from both strings.
bool sameInConstantTime(const std::string &a, const std::string &b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace secrets
