// libcurl through the Wine adapter, against the package server on 127.0.0.1.
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestServer.h"

namespace {

// Write callback for libcurl, which may deliver a body in several pieces, hence the append. The
// data has no terminating null, so its length is size * count. Returning any other number makes
// libcurl abort the transfer. The sink must be the std::string set as CURLOPT_WRITEDATA.
size_t Append(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

class CurlAdapter : public ::testing::Test {
protected:
    // libcurl's global state is set up once for the whole suite and outlives every easy handle the
    // tests create.
    static void SetUpTestSuite() { ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_F(CurlAdapter, FetchesAnExactByteRangeThroughTheWriteCallback)
{
    ASSERT_FALSE(test_server::Root().empty()) << "run through the package server";
    const std::string content = PatternBytes(300000, 7);
    ASSERT_TRUE(WriteWholeFile(test_server::Folder() + "\\range.bin", content));

    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    std::string url = test_server::Root() + "range.bin";
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
    // Both ends of a byte range are inclusive: 265535 - 100000 + 1 = 165536 bytes, the length
    // compared below.
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RANGE, "100000-265535"), CURLE_OK);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    long status = 0;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
    // 206 means partial content. A server that ignored the range would answer 200 with the whole
    // file.
    EXPECT_EQ(status, 206);
    EXPECT_EQ(body, content.substr(100000, 165536));
    curl_easy_cleanup(curl);
}

TEST_F(CurlAdapter, ACallbackReturningLessEndsTheTransferWithAWriteError)
{
    // The file must not be empty, or there would be no data for the callback to refuse.
    ASSERT_TRUE(WriteWholeFile(test_server::Folder() + "\\refused.bin", PatternBytes(1000)));
    CURL* curl = curl_easy_init();
    std::string url = test_server::Root() + "refused.bin";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The unary plus turns the lambda into a plain function pointer. curl_easy_setopt is variadic
    // and would not convert it.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                     +[](char*, size_t, size_t, void*) -> size_t { return 0; });
    EXPECT_EQ(curl_easy_perform(curl), CURLE_WRITE_ERROR);
    EXPECT_STRNE(curl_easy_strerror(CURLE_WRITE_ERROR), "");
    curl_easy_cleanup(curl);
}

TEST_F(CurlAdapter, EscapesUtf8WithABlankAndFreesIt)
{
    CURL* curl = curl_easy_init();
    const char name[] = u8"客户端 v1.zip";
    // The length leaves out the terminating null, which would otherwise be escaped as %00. Each of
    // the three Chinese characters is three UTF-8 bytes and so gives three %XX groups.
    char* escaped = curl_easy_escape(curl, name, static_cast<int>(sizeof name - 1));
    ASSERT_NE(escaped, nullptr);
    EXPECT_STREQ(escaped, "%E5%AE%A2%E6%88%B7%E7%AB%AF%20v1.zip");
    curl_free(escaped);
    curl_easy_cleanup(curl);
}

// Returns a loopback port that was free a moment ago. The address keeps port 0, so bind lets the
// system choose one, and getsockname must read the choice before the socket is closed.
unsigned short ClosedPort()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);  // bound, never listened: the port now refuses
    return ntohs(address.sin_port);
}

TEST_F(CurlAdapter, UnreachablePortFailsWithAnErrorInsteadOfHanging)
{
    CURL* curl = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_COULDNT_CONNECT);
    // Starts at -1 so that the 0 checked below must have come from libcurl, which reports 0 when
    // no response arrived.
    long status = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ(status, 0);
    curl_easy_cleanup(curl);
}

}  // namespace
