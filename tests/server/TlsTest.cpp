// HTTPS with --tls-cert and --tls-key, on a certificate the test makes for 127.0.0.1: a client
// that trusts only that certificate gets the page and makes a room, whose join address is https.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>

#include "ServerTestSupport.h"

namespace net = boost::asio;
namespace beast = boost::beast;

namespace {

// A self-signed certificate for IP 127.0.0.1 and its key, as PEM files in `folder`.
void makeCertificate(const std::string &folder) {
    EVP_PKEY *key = EVP_EC_gen("prime256v1");
    ASSERT_NE(key, nullptr);
    X509 *certificate = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that may carry
    // extensions such as the one added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Offsets are seconds from now: valid from a minute ago, so that it already holds at the
    // handshake, until an hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // This is the certificate's own name object, not a copy: the entry added next changes the
    // certificate in place, and the name must not be freed here.
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // An issuer equal to the subject makes the certificate its own root, so a client can trust it
    // directly.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // A peer addressed by IP is matched against the IP entries of this extension, not against the
    // common name, so without it the client would refuse the certificate.
    X509_EXTENSION *names =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    // The certificate takes a copy, at the end of its list (-1), which is why the extension is
    // freed here.
    X509_add_ext(certificate, names, -1);
    X509_EXTENSION_free(names);
    // Signing comes last because the signature covers all the fields set above. It returns the
    // signature's size, or 0 on failure.
    ASSERT_GT(X509_sign(certificate, key, EVP_sha256()), 0);
    std::FILE *file = std::fopen((folder + "/key.pem").c_str(), "w");
    // With no cipher given, the key is written unencrypted and can be loaded without a passphrase.
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    file = std::fopen((folder + "/certificate.pem").c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

// One request over HTTPS, trusting only `certificate`; the status and body, or 0 when the
// connection or the certificate failed.
std::pair<int, std::string> httpsCall(unsigned short port, const std::string &certificate,
                                      const std::string &method, const std::string &target,
                                      const std::string &body = "") {
    net::io_context io;
    net::ssl::context trust(net::ssl::context::tls_client);
    // No default trust paths are loaded, so this file is the only root the client accepts.
    trust.load_verify_file(certificate);
    beast::ssl_stream<beast::tcp_stream> stream(io, trust);
    // Without this mode the client would finish the handshake whatever certificate the server
    // showed.
    stream.set_verify_mode(net::ssl::verify_peer);
    stream.set_verify_callback(net::ssl::host_name_verification("127.0.0.1"));
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    beast::get_lowest_layer(stream).connect(
        net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    beast::error_code error;
    stream.handshake(net::ssl::stream_base::client, error);
    // The error text takes the body's place, so an expectation that prints the second member shows
    // why the call failed.
    if (error) return {0, error.message()};
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    if (!body.empty()) request.set(http::field::content_type, "application/json");
    request.body() = body;
    // Sets Content-Length from the body, so it must follow the assignment of the body.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response, error);
    if (error) return {0, error.message()};
    return {int(response.result_int()), response.body()};
}

}  // namespace

TEST(Tls, ServesThePageAndTheRoomsOverHttpsWithTheCertificateGiven) {
    // Declared before the server, so it is destroyed after it and the PEM files last as long as
    // the server does.
    TemporaryFolder folder;
    makeCertificate(folder.path());
    const std::string certificate = folder.path() + "/certificate.pem";
    TestServer server(Limits{}, "", true, 1'800'000'000'000, certificate,
                      folder.path() + "/key.pem");

    const auto page = httpsCall(server.port(), certificate, "GET", "/");
    EXPECT_EQ(page.first, 200) << page.second;
    EXPECT_NE(page.second.find("<title>meadow</title>"), std::string::npos);
    const auto room = httpsCall(server.port(), certificate, "POST", "/api/rooms", "{}");
    // Fatal, since the body of a refused request may not be the JSON parsed next.
    ASSERT_EQ(room.first, 201) << room.second;
    const auto made = nlohmann::json::parse(room.second);
    EXPECT_EQ(made["joinUrl"], "https://127.0.0.1:" + std::to_string(server.port()) +
                                   "/?room=" + made["code"].get<std::string>());
    // Plain HTTP on the HTTPS port gets no answer, and the server goes on.
    EXPECT_EQ(call(server.port(), "GET", "/").status, 0);
    EXPECT_EQ(httpsCall(server.port(), certificate, "GET", "/page.js").first, 200);
}
