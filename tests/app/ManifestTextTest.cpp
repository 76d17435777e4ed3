#include "ManifestText.h"

#include <gtest/gtest.h>

namespace {

const char* const DIGEST = "0123456789abcdef0123456789abcdef";

struct ManifestCase {
    std::string text;
    bool accepted;
    ManifestFields expected;
};

class ManifestParsing : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestParsing, Fields)
{
    const ManifestCase& c = GetParam();
    ManifestFields fields;
    ASSERT_EQ(ParseManifest(c.text, fields), c.accepted) << c.text;
    if (!c.accepted) return;
    EXPECT_EQ(fields.remoteFolder, c.expected.remoteFolder);
    EXPECT_EQ(fields.fileName, c.expected.fileName);
    EXPECT_EQ(fields.size, c.expected.size);
    EXPECT_EQ(fields.expectedMd5, c.expected.expectedMd5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestParsing,
    ::testing::Values(
        ManifestCase{std::string("res/mini,client.zip,1048576,") + DIGEST, true,
                     {"res/mini", "client.zip", 1048576, DIGEST}},
        ManifestCase{std::string(",,res/mini,,client.zip,,,1048576,") + DIGEST + ",", true,
                     {"res/mini", "client.zip", 1048576, DIGEST}},
        // a line feed after the digest stays part of it (and fails the check later)
        ManifestCase{std::string("a,b.zip,5,") + DIGEST + "\n", true,
                     {"a", "b.zip", 5, std::string(DIGEST) + "\n"}},
        ManifestCase{std::string("a,b.zip,5,") + DIGEST + ",extra,fields", true,
                     {"a", "b.zip", 5, DIGEST}},
        ManifestCase{"a,b.zip,5", false, {}}, ManifestCase{"", false, {}},
        ManifestCase{",,,", false, {}}));

TEST(PackageSize, FollowsTheCLibraryAndKeepsTheLow32Bits)
{
    struct { const char* text; uint32_t size; } cases[] = {
        {"1048576", 1048576u}, {"  42", 42u}, {"+7", 7u}, {"12abc", 12u}, {"abc", 0u},
        {"", 0u}, {"4294967296", 0u}, {"4294967297", 1u}, {"-1", 0xFFFFFFFFu},
        {"2147483648", 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(ParsePackageSize(c.text), c.size) << c.text;
}

TEST(PackageFileName, OnlyPlainNamesStayInTheFolder)
{
    struct { const char* name; bool plain; } cases[] = {
        {"client.zip", true}, {u8"客户端 v1.zip", true}, {"", false}, {".", false}, {"..", false},
        {"..\\x.zip", false}, {"../x.zip", false}, {"C:x.zip", false}, {"a/b.zip", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
