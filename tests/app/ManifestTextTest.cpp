/*
 * Runs two parsers over tables of rows: ParseManifest splits a whole manifest text into its
 * fields, and ParsePackageSize reads a size alone. A row pairs an input with a verdict and, where
 * it is accepted, the values it must yield. The loops parse each row into a new output variable,
 * check the verdict first and compare values only for accepted rows. Nothing here therefore fixes
 * what the outputs hold after a refusal.
 */
#include "app/ManifestText.h"

#include <gtest/gtest.h>

namespace {

// The manifest rows are built from these two strings during static initialisation, which runs in
// order of definition within a file, so both must stay above kManifests.
const std::string kDigest = "0123456789abcdef0123456789abcdef";
// Same digits as kDigest in the other case; the row that uses it expects kDigest back, so the
// parser has to lower the digest and not just accept it.
const std::string kUpperDigest = "0123456789ABCDEF0123456789ABCDEF";

// ACCEPTED has the value 0, so a verdict used directly as a bool would read backwards; the tests
// compare with == ACCEPTED instead.
enum Verdict { ACCEPTED, REFUSED };

// A refused row leaves `expected` empty because it is not read. Rows are built to fail one rule at
// a time: "md5 not hex" drops a digit and adds "g", 31 + 1 = 32 characters, so the length is right
// and only the hex check can refuse it.
struct ManifestCase {
    const char* row;
    std::string text;
    Verdict verdict;
    // `record` is the folder and name as narrow bytes, joined by one comma:
    // ",,res/mini,,client.zip,,," still gives "res/mini,client.zip", and a leading UTF-8 mark is
    // left out.
    ManifestFields expected;
};

// Narrow literals are code page 936 in the binary: "乗" is 0x81 0x5C, its
// trail byte the same as "\".
// clang-format off
const ManifestCase kManifests[] = {
    {"plain",             "res/mini,client.zip,1048576," + kDigest,            ACCEPTED, {L"res/mini", L"client.zip", 1048576, kDigest, "res/mini,client.zip"}},
    {"doubled commas",    ",,res/mini,,client.zip,,,1048576," + kDigest + ",", ACCEPTED, {L"res/mini", L"client.zip", 1048576, kDigest, "res/mini,client.zip"}},
    {"extra fields",      "a,b.zip,5," + kDigest + ",extra,fields",            ACCEPTED, {L"a", L"b.zip", 5, kDigest, "a,b.zip"}},
    {"CR LF after md5",   "a,b.zip,5," + kDigest + "\r\n",                     ACCEPTED, {L"a", L"b.zip", 5, kDigest, "a,b.zip"}},
    {"blanks, tab, LF",   "a,b.zip,5," + kDigest + " \t \n\n",                 ACCEPTED, {L"a", L"b.zip", 5, kDigest, "a,b.zip"}},
    {"upper-case md5",    "a,b.zip,5," + kUpperDigest,                         ACCEPTED, {L"a", L"b.zip", 5, kDigest, "a,b.zip"}},
    {"largest size",      "a,b.zip,4294967295," + kDigest,                     ACCEPTED, {L"a", L"b.zip", 4294967295u, kDigest, "a,b.zip"}},
    {"trail byte 0x5C",   "资源/乗车,乗车 包.zip,5," + kDigest,                       ACCEPTED, {L"资源/乗车", L"乗车 包.zip", 5, kDigest, "资源/乗车,乗车 包.zip"}},
    {"root folder",       "/,b.zip,5," + kDigest,                              ACCEPTED, {L"/", L"b.zip", 5, kDigest, "/,b.zip"}},
    {"UTF-8 mark",        "\xEF\xBB\xBF\xE4\xB8\x8B\xE8\xBD\xBD,\xE5\x8C\x85.zip,5," + kDigest, ACCEPTED, {L"\u4E0B\u8F7D", L"\u5305.zip", 5, kDigest, "\xE4\xB8\x8B\xE8\xBD\xBD,\xE5\x8C\x85.zip"}},
    {"three fields",      "a,b.zip,5",                                         REFUSED,  {}},
    {"empty",             "",                                                  REFUSED,  {}},
    {"commas only",       ",,,",                                               REFUSED,  {}},
    {"error page",        "<html>500, internal, server, error</html>",         REFUSED,  {}},
    {"md5 31 digits",     "a,b.zip,5," + kDigest.substr(1),                    REFUSED,  {}},
    {"md5 33 digits",     "a,b.zip,5," + kDigest + "0",                        REFUSED,  {}},
    {"md5 not hex",       "a,b.zip,5," + kDigest.substr(1) + "g",              REFUSED,  {}},
    {"md5 leading blank", "a,b.zip,5, " + kDigest,                             REFUSED,  {}},
    {"size zero",         "a,b.zip,0," + kDigest,                              REFUSED,  {}},
    {"size 2^32",         "a,b.zip,4294967296," + kDigest,                     REFUSED,  {}},
    {"size negative",     "a,b.zip,-1," + kDigest,                             REFUSED,  {}},
    {"size with unit",    "a,b.zip,12abc," + kDigest,                          REFUSED,  {}},
    {"size blank first",  "a,b.zip, 42," + kDigest,                            REFUSED,  {}},
    {"name with folder",  "a,..\\..\\evil.exe,5," + kDigest,                   REFUSED,  {}},
    {"name a device",     "a,NUL.zip,5," + kDigest,                            REFUSED,  {}},
    {"name dot at end",   "a,b.zip.,5," + kDigest,                             REFUSED,  {}},
    {"folder goes up",    "a/../..,b.zip,5," + kDigest,                        REFUSED,  {}},
    {"folder with colon", "C:/a,b.zip,5," + kDigest,                           REFUSED,  {}},
    {"folder control",    "a/b\tc,b.zip,5," + kDigest,                         REFUSED,  {}},
    {"cut double byte",   "a,b\x81,5," + kDigest,                              REFUSED,  {}},
};
// clang-format on

TEST(ManifestParsing, FourPlainFieldsWithASizeAndA32DigitDigestAreAcceptedAndNothingElse)
{
    for (const ManifestCase& c : kManifests) {
        // Declared inside the loop so that values parsed from one row cannot satisfy the next.
        ManifestFields fields;
        bool accepted = ParseManifest(c.text, fields);
        // Stops the test at the first wrong verdict, since the field checks below make sense only
        // when the verdict is right.
        ASSERT_EQ(accepted, c.verdict == ACCEPTED) << "row \"" << c.row << "\": " << c.text;
        if (!accepted) continue;
        EXPECT_EQ(fields.remoteFolder, c.expected.remoteFolder) << "row " << c.row;
        // Names are compared as wide text. A search for "\" over single bytes would wrongly refuse
        // the row whose trail byte is 0x5C, while the real backslashes in "..\\..\\evil.exe" must
        // still be refused.
        EXPECT_EQ(fields.fileName, c.expected.fileName) << "row " << c.row;
        EXPECT_EQ(fields.size, c.expected.size) << "row " << c.row;
        EXPECT_EQ(fields.expectedMd5, c.expected.expectedMd5) << "row " << c.row;
        EXPECT_EQ(fields.record, c.expected.record) << "row " << c.row;
    }
}

// Both ends of the range are tried: 4294967295 passes, while 4294967296 would wrap to 0 in 32 bits
// and must be refused. The 23-digit row exceeds 64 bits too, so a wider accumulator alone does not
// catch it. Signs, blanks, units and "0x" are refused, but leading zeros are allowed.
TEST(PackageSize, OnlyDecimalNumbersFromOneTo2Pow32Minus1)
{
    // clang-format off
    struct { const char* text; Verdict verdict; uint32_t size; } cases[] = {
        {"1",                                                                  ACCEPTED, 1u},
        {"1048576",                                                            ACCEPTED, 1048576u},
        {"0004",                                                               ACCEPTED, 4u},
        {"4294967295",                                                         ACCEPTED, 4294967295u},
        {"0",                                                                  REFUSED,  0u},
        {"",                                                                   REFUSED,  0u},
        {"4294967296",                                                         REFUSED,  0u},
        {"99999999999999999999999",                                            REFUSED, 0u},
        {"+7",                                                                 REFUSED,  0u},
        {"-1",                                                                 REFUSED,  0u},
        {"  42",                                                               REFUSED,  0u},
        {"42 ",                                                                REFUSED,  0u},
        {"12abc",                                                              REFUSED,  0u},
        {"0x10",                                                               REFUSED,  0u},
    };
    // clang-format on
    for (const auto& c : cases) {
        uint32_t size = 0;
        ASSERT_EQ(ParsePackageSize(c.text, size), c.verdict == ACCEPTED)
            << "size \"" << c.text << "\"";
        // The 0u in refused rows is only a filler; the output is not compared for them.
        if (c.verdict == ACCEPTED) {
            EXPECT_EQ(size, c.size) << "size \"" << c.text << "\"";
        }
    }
}

}  // namespace
