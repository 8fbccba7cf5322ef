// The headers meadow-server adds to what the page server sent (the page server's own table,
// tests/web/server.test.mjs, runs against it too): a content security policy on the page, no
// type sniffing and no referrer on every answer, isolation unless plain, and no CORS.
#include <gtest/gtest.h>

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
