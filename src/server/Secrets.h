#ifndef MEADOW_SERVER_SECRETS_H
#define MEADOW_SERVER_SECRETS_H

#include <cstddef>
#include <string>

// Room codes and host keys from the kernel's random source, and how a key is kept and checked.
namespace secrets {

// The letters a room code is made of: no O/0, I/1/L, so that it reads off a board.
extern const char codeAlphabet[];
constexpr std::size_t codeLength = 6;

// `count` bytes from getrandom(2); throws std::runtime_error if the kernel gives none.
std::string randomBytes(std::size_t count);

// A new room code: codeLength letters of codeAlphabet, each drawn uniformly.
std::string newRoomCode();

// A new host key: 256 random bits in base64url, without padding (43 characters).
std::string newHostKey();

// The SHA-256 of `text`, in lowercase hex: what the store keeps of a host key.
std::string sha256Hex(const std::string &text);

// The SHA-256 of `text`, in base64url without padding.
std::string sha256Base64Url(const std::string &text);

// Whether `a` and `b` are the same, in a time that depends only on their lengths.
bool sameInConstantTime(const std::string &a, const std::string &b);

}  // namespace secrets

#endif
