// The site as meadow-server serves it beside what the page server's own table
// (tests/web/server.test.mjs, run against it too) covers: the headers it adds (a content security
// policy on the page, no type sniffing and no referrer on every answer, isolation unless plain,
// and no CORS), and Brotli made away from the answers, once per file and version.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

TEST(Site, EachAnswerCarriesItsSecurityHeaders) {
    TestServer isolated;
    TestServer plain(Limits{}, "", false);
    struct Row {
        const char *what;
        const TestServer &server;
        const char *method;
        const char *target;
        int status;
        bool page, isolation;
    };
    const Row rows[] = {
        {"the page", isolated, "GET", "/", 200, true, true},
        {"a script", isolated, "GET", "/page.js", 200, false, true},
        {"no such file", isolated, "GET", "/nothing.js", 404, false, false},
        {"the API", isolated, "GET", "/api/rooms/ZZZZZZ", 404, false, false},
        {"the page, plain", plain, "GET", "/", 200, true, false},
        {"a script, plain", plain, "GET", "/page.js", 200, false, false},
    };
    for (const Row &row : rows) {
        const Answer answer = call(row.server.port(), row.method, row.target, "",
                                   {"Origin: http://elsewhere.example"});
        EXPECT_EQ(answer.status, row.status) << row.what;
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << row.what;
        EXPECT_EQ(answer.header("referrer-policy"), "no-referrer") << row.what;
        EXPECT_EQ(answer.header("content-security-policy"),
                  row.page ? "script-src 'self' 'wasm-unsafe-eval'" : "")
            << row.what;
        const std::string isolation = answer.header("cross-origin-opener-policy") + " " +
                                      answer.header("cross-origin-embedder-policy") + " " +
                                      answer.header("cross-origin-resource-policy");
        EXPECT_EQ(isolation, row.isolation ? "same-origin require-corp same-origin" : "  ")
            << row.what;
        EXPECT_EQ(answer.header("access-control-allow-origin"), "") << row.what;
    }
}

namespace {

// Text of a million bytes that Brotli takes about a second over at its smallest: words in an
// order it cannot foresee (the same each run).
std::string wordsAtRandom() {
    const char *const words[] = {"sheep", "meadow", "grass", "bolt",   "sleep",
                                 "wool",  "fence",  "trial", "series", "react"};
    std::mt19937 random(35);
    std::string text;
    while (text.size() < (1u << 20))
        text += std::string(words[random() % 10]) + " \n"[random() % 7 == 0];
    return text;
}

std::string gunzipped(const std::string &bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "(no inflate)";
    std::string out;
    char chunk[1 << 16];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : "(not gzip)";
}

std::string unbrotlied(const std::string &bytes, std::size_t size) {
    std::string out(size, '\0');
    std::size_t got = size;
    if (BrotliDecoderDecompress(bytes.size(), reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                &got, reinterpret_cast<std::uint8_t *>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS)
        return "(not Brotli)";
    out.resize(got);
    return out;
}

// The body as sent, decoded from its coding.
std::string decoded(const Answer &answer, std::size_t size) {
    const std::string coding = answer.header("content-encoding");
    if (coding == "gzip") return gunzipped(answer.body);
    if (coding == "br") return unbrotlied(answer.body, size);
    return answer.body;
}

}  // namespace

TEST(Site, BrotliIsMadeBesideTheAnswersOncePerFileVersion) {
    TestServer server;
    const std::string big = wordsAtRandom();
    std::ofstream(server.sitePath() + "/big.wasm") << big;
    const Site &site = server.server().site();
    const auto get = [&server](const char *path, const char *accepts) {
        return call(server.port(), "GET", path, "", {std::string("Accept-Encoding: ") + accepts});
    };
    const auto counts = [&site] {
        return std::to_string(site.compressions("gzip")) + " gzip, " +
               std::to_string(site.compressions("br")) + " br";
    };

    // The first visit: gzip at once, its Brotli begun.
    Answer first = get("/big.wasm", "gzip, deflate, br");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("content-encoding"), "gzip");
    EXPECT_TRUE(decoded(first, big.size()) == big);
    // Answers go on meanwhile: a few requests take far less than the Brotli's second.
    EXPECT_EQ(get("/api/rooms/ZZZZZZ", "gzip").status, 404);
    EXPECT_EQ(get("/page.js", "gzip").header("content-encoding"), "gzip");
    EXPECT_EQ(counts(), "2 gzip, 0 br");

    // Browsers that take Brotli alone wait for it, together; it is made once.
    std::vector<Answer> together(4);
    std::vector<std::thread> askers;
    askers.reserve(together.size());
    for (Answer &answer : together)
        askers.emplace_back([&answer, &get] { answer = get("/big.wasm", "br"); });
    for (std::thread &asker : askers) asker.join();
    for (const Answer &answer : together) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("content-encoding"), "br");
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size()));
        EXPECT_TRUE(decoded(answer, big.size()) == big);
    }
    // Now Brotli for every browser that takes it; nothing made again.
    EXPECT_EQ(get("/big.wasm", "gzip, deflate, br").header("content-encoding"), "br");
    EXPECT_EQ(get("/big.wasm", "gzip").header("content-encoding"), "gzip");
    EXPECT_EQ(counts(), "2 gzip, 1 br");

    // A new size, then the same size with a new time: each time the new bytes, compressed anew.
    const std::string file = server.sitePath() + "/page.js";
    const std::string versions[] = {std::string(3000, 'a'), std::string(3000, 'b')};
    int version = 0;
    for (const std::string &text : versions) {
        std::ofstream(file) << text;
        const auto stamp = std::filesystem::last_write_time(file);
        std::filesystem::last_write_time(file, stamp + std::chrono::seconds(5 * ++version));
        for (const char *coding : {"br", "gzip", "br", "gzip"}) {
            const Answer answer = get("/page.js", coding);
            EXPECT_EQ(answer.header("content-encoding"), coding) << text[0];
            EXPECT_TRUE(decoded(answer, text.size()) == text) << text[0] << " " << coding;
        }
        EXPECT_EQ(counts(),
                  std::to_string(2 + version) + " gzip, " + std::to_string(1 + version) + " br");
    }
}
