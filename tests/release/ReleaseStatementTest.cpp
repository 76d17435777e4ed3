// The statement parser, its base64 and time fields, the keys file and the
// decision, without Windows' arithmetic: the verifier and the clock are
// replaced through their seams.
#include "release/ReleaseStatement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ScopedOverride.h"
#include "download/ChunkFlagTable.h"
#include "release/Base64.h"
#include "release/ReleaseCheck.h"
#include "release/ReleaseKeys.h"

namespace {

// Decodes to 32 bytes of 0xaa, which is what the decision tests fill their matching manifest
// digest with.
const std::string kManifestHex(64, 'a');
const std::string kPackageHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// 88 characters are 22 groups of 4, or 66 bytes, less 2 for the padding.
const std::string kSignature64 = std::string(86, 'A') + "==";  // 64 zero bytes
const std::string kPoint =
    "BNc90pWRdwaQGoOYo8Txz5w+fRk9DEh6PjeEtlMVa4zlflRMVXltboeZnrQvmBnjn/YTk7wVbfDwqeqpVU1bozc=";

// The statement's lines before the signature, with the fields given.
std::string Signed(const std::string& size = "3", const std::string& expires = "",
                   const std::string& key = "fixture-1", const std::string& manifest = kManifestHex,
                   const std::string& release = "5")
{
    // Nothing is checked here, so a row can pass a malformed field and leave its refusal to the
    // parser. The defaults, size 3 and release 5, are the values that the field and decision tests
    // compare with.
    std::string text = "varnel-release 2\nrelease " + release + "\nmanifest-sha256 " + manifest +
                       "\npackage-size " + size + "\npackage-sha256 " + kPackageHex + "\n";
    // An empty expiry leaves the whole line out instead of writing one without a value; when
    // present, it stands between the package digest and the key.
    if (!expires.empty()) text += "expires " + expires + "\n";
    return text + "key " + key + "\n";
}

// Adds the one line the signature does not cover, so the length of `signedPart` is the signed
// length the parser should report.
std::string Whole(const std::string& signedPart)
{
    return signedPart + "signature " + kSignature64 + "\n";
}

// `text` with `lines` put before its line that begins with `before`.
std::string Inserted(std::string text, const char* before, const std::string& lines)
{
    // find takes the first match anywhere in the text, so `before` must not occur earlier than the
    // line meant. If it is missing, find gives npos and insert throws std::out_of_range. The text
    // is taken by value, leaving the caller's copy as it was.
    return text.insert(text.find(before), lines);
}

// A digest of its own for each chunk index (lower-case hex).
std::string ChunkHex(size_t index)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(64, 'c');
    // Writes the index into the last four digits, lowest digit last; the shift binds tighter than
    // the &. Index 1 ends in 0001 and index 2047 in 07ff, while the 60 digits before stay 'c'.
    // Digests are distinct up to index 65535, well above the 2049 lines of the longest row.
    for (size_t i = 0; i < 4; ++i) hex[63 - i] = kDigits[index >> (4 * i) & 15];
    return hex;
}

// A count of 0 gives an empty text, so Signed3 with no chunks differs from version 2 in its header
// alone.
std::string ChunkLines(size_t count)
{
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += "chunk-sha256 " + ChunkHex(i) + "\n";
    return lines;
}

// Version 3's lines before the signature: version 2's, with `chunks` chunk
// lines before the key line.
std::string Signed3(const std::string& size, size_t chunks, const std::string& expires = "",
                    const std::string& key = "fixture-1", const std::string& release = "5")
{
    // The header "varnel-release 2" is 16 characters long, so the replacement swaps the version
    // and leaves the line end in place. The rows below that cut a text at 16 or 17 count on the
    // same length, without and with the LF.
    std::string text = Signed(size, expires, key, kManifestHex, release);
    return Inserted(text.replace(0, 16, "varnel-release 3"), "key ", ChunkLines(chunks));
}

// These sizes sit on both sides of a chunk boundary: the first needs one chunk line, the second
// needs two, with a last chunk of a single byte.
const std::string kOneChunk = std::to_string(CHUNK_SIZE);
const std::string kChunkAndAByte = std::to_string(CHUNK_SIZE + 1);

// Short names for the expected result, so that the tables below read as verdicts instead of bare
// true and false.
constexpr bool OK = true;
constexpr bool REFUSED = false;

// Runs the parser over texts that keep the format or break it. Numbers may have up to 19 digits:
// 9999999999999999999 is taken, and 10000000000000000000 is refused although it would still fit in
// 64 bits. Size 0 is valid, release 0 is not. Lines must come in a fixed order and end in a bare
// LF, the last one included.
TEST(ParseReleaseStatement, TakesExactlyTheFormat)
{
    // The well-formed text that the rows about headers, line ends and trailing lines cut or
    // extend, so such a row differs from an accepted one just in the part it alters.
    const std::string good = Whole(Signed());
    struct Row {
        const char* rule;
        // Version 3 ties the number of chunk lines to the size, which must fit in 32 bits:
        // 4294967295 bytes need 2048 lines. The row with 4294967299 is 2^32 + 3; cut to 32 bits it
        // would be 3 and match its single chunk line, so the range has to be checked before the
        // size is narrowed.
        std::string text;
        bool expected;
    };
    // clang-format off
    const Row rows[] = {
        {"the format",                   good,                                             OK},
        {"with an expiry",               Whole(Signed("3", "2027-06-30T00:00:00Z")),       OK},
        {"largest size",                 Whole(Signed("9999999999999999999")),             OK},
        {"size 0",                       Whole(Signed("0")),                               OK},
        {"empty",                        "",                                               REFUSED},
        {"no final LF",                  good.substr(0, good.size() - 1),                  REFUSED},
        {"CR LF line ends",              "varnel-release 2\r\n" + good.substr(17),         REFUSED},
        {"first version's header",       "varnel-release 1" + good.substr(16),             REFUSED},
        {"first version, no release",    "varnel-release 1\n" + good.substr(good.find("manifest-sha256")), REFUSED},
        {"no release line",              "varnel-release 2\n" + good.substr(good.find("manifest-sha256")), REFUSED},
        {"largest release",              Whole(Signed("3", "", "fixture-1", kManifestHex, "9999999999999999999")), OK},
        {"release 0",                    Whole(Signed("3", "", "fixture-1", kManifestHex, "0")),  REFUSED},
        {"leading zero in release",      Whole(Signed("3", "", "fixture-1", kManifestHex, "05")), REFUSED},
        {"release of 20 digits",         Whole(Signed("3", "", "fixture-1", kManifestHex, "10000000000000000000")), REFUSED},
        {"empty release",                Whole(Signed("3", "", "fixture-1", kManifestHex, "")),   REFUSED},
        {"a line after the signature",   good + "key x\n",                                 REFUSED},
        {"upper-case hex",               Whole(Signed("3", "", "fixture-1", std::string(63, 'a') + "A")), REFUSED},
        {"short hex",                    Whole(Signed("3", "", "fixture-1", std::string(63, 'a'))), REFUSED},
        {"hex not a digit",              Whole(Signed("3", "", "fixture-1", std::string(63, 'a') + "g")), REFUSED},
        {"leading zero in size",         Whole(Signed("03")),                              REFUSED},
        {"sign in size",                 Whole(Signed("+3")),                              REFUSED},
        {"size of 20 digits",            Whole(Signed("10000000000000000000")),            REFUSED},
        {"empty size",                   Whole(Signed("")),                                REFUSED},
        {"Feb 29 of a common year",      Whole(Signed("3", "2027-02-29T00:00:00Z")),       REFUSED},
        {"hour 24",                      Whole(Signed("3", "2027-06-30T24:00:00Z")),       REFUSED},
        {"no Z",                         Whole(Signed("3", "2027-06-30T00:00:00+")),       REFUSED},
        {"date only",                    Whole(Signed("3", "2027-06-30")),                 REFUSED},
        {"before 1970",                  Whole(Signed("3", "1969-12-31T23:59:59Z")),       REFUSED},
        {"empty key id",                 Whole(Signed("3", "", "")),                       REFUSED},
        {"blank in key id",              Whole(Signed("3", "", "a b")),                    REFUSED},
        {"key id of 65",                 Whole(Signed("3", "", std::string(65, 'k'))),     REFUSED},
        {"no key line",                  "varnel-release 1\nsignature " + kSignature64 + "\n", REFUSED},
        {"signature of 63 bytes",        Signed() + "signature " + std::string(84, 'A') + "\n", REFUSED},
        {"signature of 65 bytes",        Signed() + "signature " + std::string(87, 'A') + "=\n", REFUSED},
        {"signature without padding",    Signed() + "signature " + std::string(86, 'A') + "\n", REFUSED},
        {"blank after signature",        Signed() + "signature " + kSignature64 + " \n",   REFUSED},
        {"expiry after key",             Signed() + "expires 2027-06-30T00:00:00Z\nsignature " +
                                         kSignature64 + "\n",                              REFUSED},
        // version 3: a chunk line per 2 MiB chunk, before the key line
        {"v3, one short chunk",          Whole(Signed3("3", 1)),                           OK},
        {"v3, with an expiry",           Whole(Signed3("3", 1, "2027-06-30T00:00:00Z")),   OK},
        {"v3, exactly one chunk",        Whole(Signed3(kOneChunk, 1)),                     OK},
        {"v3, last chunk shorter",       Whole(Signed3(kChunkAndAByte, 2)),                OK},
        {"v3, a chunk line too few",     Whole(Signed3(kChunkAndAByte, 1)),                REFUSED},
        {"v3, a chunk line too many",    Whole(Signed3(kChunkAndAByte, 3)),                REFUSED},
        {"v3, empty package, no chunk",  Whole(Signed3("0", 0)),                           OK},
        {"v3, empty package, a chunk",   Whole(Signed3("0", 1)),                           REFUSED},
        {"v3, no chunk line",            Whole(Signed3("3", 0)),                           REFUSED},
        {"v3, largest package",          Whole(Signed3("4294967295", 2048)),               OK},
        {"v3, package of 4 GiB",         Whole(Signed3("4294967296", 2049)),               REFUSED},
        {"v3, 4 GiB + 3, count wrapped", Whole(Signed3("4294967299", 1)),                  REFUSED},
        {"v3, upper-case chunk hex",     Whole(Inserted(Signed3("3", 0), "key ",
                                         "chunk-sha256 " + std::string(64, 'C') + "\n")),  REFUSED},
        {"v3, short chunk hex",          Whole(Inserted(Signed3("3", 0), "key ",
                                         "chunk-sha256 " + std::string(63, 'c') + "\n")),  REFUSED},
        {"v3, blank after chunk hex",    Whole(Inserted(Signed3("3", 0), "key ",
                                         "chunk-sha256 " + ChunkHex(0) + " \n")),          REFUSED},
        {"v3, chunk line before expiry", Whole(Inserted(Signed3("3", 0, "2027-06-30T00:00:00Z"),
                                         "expires ", ChunkLines(1))),                      REFUSED},
        {"v3, chunk line before size",   Whole(Inserted(Signed3("3", 0), "package-size ",
                                         ChunkLines(1))),                                  REFUSED},
        {"v3, chunk line after key",     Signed3("3", 0) + ChunkLines(1) + "signature " +
                                         kSignature64 + "\n",                              REFUSED},
        {"v2 with a chunk line",         Whole(Inserted(Signed("3"), "key ", ChunkLines(1))), REFUSED},
        {"version 4",                    "varnel-release 4" + Whole(Signed3("3", 1)).substr(16), REFUSED},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Made anew for each row, so a result cannot lean on fields left by the row before.
        ReleaseStatement statement;
        EXPECT_EQ(ParseReleaseStatement(row.text, statement), row.expected) << "row: " << row.rule;
    }
}

// The first and last bytes of the package digest are read to show that hex pairs become bytes in
// the order written, without reversal.
TEST(ParseReleaseStatement, GivesEveryFieldAndTheSignedLength)
{
    const std::string signedPart = Signed("3", "2027-06-30T00:00:00Z");
    ReleaseStatement statement;
    ASSERT_TRUE(ParseReleaseStatement(Whole(signedPart), statement));
    // The signed part runs through the LF of the key line; the signature line is not counted.
    EXPECT_EQ(statement.signedLength, signedPart.size());
    EXPECT_EQ(statement.release, 5u);
    EXPECT_EQ(statement.packageSize, 3u);
    EXPECT_EQ(statement.manifestSha256[0], 0xaa);
    EXPECT_EQ(statement.packageSha256[0], 0xba);
    EXPECT_EQ(statement.packageSha256[31], 0xad);
    EXPECT_TRUE(statement.hasExpiry);
    EXPECT_EQ(statement.expiresUtc, 1814313600);  // date -u -d 2027-06-30 +%s
    EXPECT_EQ(statement.keyId, "fixture-1");
}

TEST(ParseReleaseStatement, GivesTheVersionAndTheChunkDigestsInOrder)
{
    ReleaseStatement statement;
    ASSERT_TRUE(ParseReleaseStatement(Whole(Signed3(kChunkAndAByte, 2)), statement));
    EXPECT_EQ(statement.version, 3);
    ASSERT_EQ(statement.chunkSha256.size(), 2u);
    // ChunkHex puts the index into the final digits, so byte 31 tells the digests apart and shows
    // that they are kept in the order of their lines.
    EXPECT_EQ(statement.chunkSha256[0][31], 0x00);
    EXPECT_EQ(statement.chunkSha256[1][31], 0x01);
    EXPECT_EQ(statement.chunkSha256[1][0], 0xcc);
    // The chunk lines stand before the key line, so they count towards the signed length and the
    // signature covers them.
    EXPECT_EQ(statement.signedLength, Signed3(kChunkAndAByte, 2).size());

    // Parses into the same object on purpose: two chunk digests are still in it from version 3,
    // and a version 2 text has to clear them. Version 2 takes this size without chunk lines.
    ASSERT_TRUE(ParseReleaseStatement(Whole(Signed(kChunkAndAByte)), statement));
    EXPECT_EQ(statement.version, 2);
    EXPECT_TRUE(statement.chunkSha256.empty());  // none left from the statement before
}

// Joins the longest form of each variable field: 2048 chunk lines, an expiry, a key id of the
// greatest length and a release of 19 digits. The chunk lines alone take 78 bytes each, 159744 in
// all. A change that lengthens the format must raise kMaxStatementLength too, or the longest valid
// statement would exceed it.
TEST(ParseReleaseStatement, TheLongestStatementIsExactlyTheFetchLimit)
{
    const std::string longest = Whole(Signed3("4294967295", 2048, "2027-06-30T00:00:00Z",
                                              std::string(kMaxKeyIdLength, 'k'),
                                              "9999999999999999999"));
    ReleaseStatement statement;
    ASSERT_TRUE(ParseReleaseStatement(longest, statement));
    EXPECT_EQ(statement.chunkSha256.size(), kMaxStatementChunks);
    EXPECT_EQ(longest.size(), kMaxStatementLength);
}

TEST(ChunkDigestMatches, TakesOnlyTheSignedDigestOfThatChunk)
{
    // Both statements describe a package of the same size, but v2 has no chunk digests, so even
    // index 0 with a digest that v3 accepts must fail for it.
    ReleaseStatement v3, v2;
    ASSERT_TRUE(ParseReleaseStatement(Whole(Signed3(kChunkAndAByte, 2)), v3));
    ASSERT_TRUE(ParseReleaseStatement(Whole(Signed(kChunkAndAByte)), v2));
    Sha256Digest flipped = v3.chunkSha256[1];
    // Changes one bit in the middle of the digest, so a comparison of just its first or last bytes
    // would miss it.
    flipped[17] ^= 0x01;
    struct Row {
        const char* rule;
        // A reference, so v3 and v2 must outlive the table; the digests are held by value.
        const ReleaseStatement& statement;
        // v3 has the indexes 0 and 1. For 2 and 0xFFFFFFFF the answer must be false without
        // reading the list, even though the digest offered belongs to another chunk.
        uint32_t index;
        Sha256Digest digest;
        bool expected;
    };
    // clang-format off
    const Row rows[] = {
        {"chunk 0, its digest",          v3, 0, v3.chunkSha256[0], true},
        {"the last chunk, its digest",   v3, 1, v3.chunkSha256[1], true},
        {"chunk 0, chunk 1's digest",    v3, 0, v3.chunkSha256[1], false},
        {"one bit off",                  v3, 1, flipped,           false},
        {"past the last chunk",          v3, 2, v3.chunkSha256[1], false},
        {"far past",                     v3, 0xFFFFFFFFu, v3.chunkSha256[0], false},
        {"version 2 signs no chunk",     v2, 0, v3.chunkSha256[0], false},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(ChunkDigestMatches(row.statement, row.index, row.digest.data()), row.expected)
            << "row: " << row.rule;
}

// The rows cover the epoch itself, a leap day in 2000, which is a leap year because 400 divides
// it, and 2147483648, one more than a signed 32-bit count can hold.
TEST(ParseUtcTime, CountsSecondsFromTheEpoch)
{
    struct Row {
        const char* text;
        int64_t seconds;
    };
    // clang-format off
    const Row rows[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2000-02-29T12:34:56Z", 951827696},
        {"2038-01-19T03:14:08Z", 2147483648},
        {"2100-12-31T23:59:59Z", 4133980799},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Starts at a value that no row expects, so the epoch row, which expects 0, shows that the
        // result was really written.
        int64_t seconds = -1;
        EXPECT_TRUE(ParseUtcTime(row.text, seconds)) << row.text;
        EXPECT_EQ(seconds, row.seconds) << row.text;
    }
    int64_t seconds;
    // 2100 is divisible by 100 but not by 400, so its February has 28 days; a rule of every fourth
    // year would accept this date.
    EXPECT_FALSE(ParseUtcTime("2100-02-29T00:00:00Z", seconds));  // not a leap year
}

// One byte sequence must have one accepted spelling. In "YQ==" the Q stands for 010000, whose last
// four bits are unused and zero; R is 010001 and leaves a 1 there, so "YR==" is refused although a
// lax decoder would also read it as "a". "YWJ=" fails in the same way with two unused bits.
TEST(DecodeBase64, TakesOnlyTheCanonicalForm)
{
    struct Row {
        const char* text;
        bool expected;
        const char* bytes;
    };
    // clang-format off
    const Row rows[] = {
        {"",      OK,      ""},
        {"YQ==",  OK,      "a"},
        {"YWI=",  OK,      "ab"},
        {"YWJj",  OK,      "abc"},
        {"YR==",  REFUSED, ""},   // bits left over
        {"YWJ=",  REFUSED, ""},
        {"YQ=",   REFUSED, ""},   // not a multiple of 4
        {"Y===",  REFUSED, ""},
        {"YQ=A",  REFUSED, ""},   // padding inside
        {"YW-j",  REFUSED, ""},   // not the standard alphabet
        {"YWJj\n", REFUSED, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(DecodeBase64(row.text, bytes), row.expected) << "row: " << row.text;
        // The bytes are compared for accepted texts alone; what a refused text leaves in the
        // output is not laid down here.
        if (row.expected) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.bytes) << "row: " << row.text;
        }
    }
}

TEST(ParseReleaseKeys, TakesKeyLinesCommentsAndEmptyLines)
{
    std::vector<ReleaseKey> keys;
    // The keys file is read more loosely than a statement: a CR LF end and a last line without LF
    // are both accepted. Two ids may also share one point.
    ASSERT_TRUE(ParseReleaseKeys("# ours\n\nk1 " + kPoint + "\r\nk2 " + kPoint, keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].id, "k1");
    EXPECT_EQ(keys[0].point[0], 0x04);
    // The result points into `keys`, so it is compared before the vector is passed to the parser
    // again below.
    EXPECT_EQ(FindReleaseKey(keys, "k2"), &keys[1]);
    EXPECT_EQ(FindReleaseKey(keys, "k3"), nullptr);
    // clang-format off
    const char* const refused[] = {
        "k1",                                   // no point
        "k1  BNc9",                             // two blanks, short point
        "k1 YWJj",                              // 3 bytes
    };
    // clang-format on
    for (const char* text : refused) EXPECT_FALSE(ParseReleaseKeys(text, keys)) << text;
    // Both lines are valid alone; the second is refused for its id, since a lookup by id could not
    // tell the two apart.
    EXPECT_FALSE(ParseReleaseKeys("k1 " + kPoint + "\nk1 " + kPoint, keys)) << "repeated id";
    // The length stays right and just the leading byte changes, so the refusal comes from the
    // point's form, not from its size.
    std::string compressed = kPoint;
    compressed[0] = 'A';  // the first byte 0x04 -> 0x00
    EXPECT_FALSE(ParseReleaseKeys("k1 " + compressed, keys)) << "not an uncompressed point";
}

// ---- the decision --------------------------------------------------------------

bool AcceptsAll(const uint8_t*, const uint8_t*, size_t, const uint8_t*) { return true; }
// Refuses without looking at its arguments, so a row can fail the signature check while the
// statement itself is well formed.
bool RefusesAll(const uint8_t*, const uint8_t*, size_t, const uint8_t*) { return false; }

// The verifier's parameters offer no place for a result, so the length is handed to the test
// through this variable. It starts at 0, and a verifier that was not called would therefore fail
// the comparison.
size_t s_signedLengthSeen = 0;
bool RecordsLength(const uint8_t*, const uint8_t*, size_t length, const uint8_t*)
{
    s_signedLengthSeen = length;
    return true;
}

// The time TestClock reports; the decision test sets it before each check.
int64_t s_now = 0;
int64_t TestClock() { return s_now; }

// The same second that the field test expects from the parser for this date.
constexpr int64_t kExpiry = 1814313600;  // 2027-06-30T00:00:00Z

// Fixes the verdicts and, through rows with several faults, their order. With a refused signature,
// another manifest and another size the verdict is BadSignature; a refused signature also comes
// before a rollback, and so does an expiry. A statement that cannot be parsed is Malformed.
TEST(CheckReleaseStatement, NamesTheFirstFailingCheck)
{
    // Puts TestClock in the place of the real clock, so the expiry rows do not depend on the day
    // the test runs.
    ScopedOverride<ReleaseClock> clock(ReleaseClockSeam(), TestClock);
    std::vector<ReleaseKey> keys;
    ASSERT_TRUE(ParseReleaseKeys("fixture-1 " + kPoint, keys));
    uint8_t manifest[32];
    // Equal to what kManifestHex decodes to; the second digest below differs from it in all 32
    // bytes.
    std::memset(manifest, 0xaa, sizeof manifest);
    uint8_t otherManifest[32];
    std::memset(otherManifest, 0xab, sizeof otherManifest);
    const std::string expiring = Whole(Signed("3", "2027-06-30T00:00:00Z"));
    struct Row {
        const char* rule;
        std::string text;
        const uint8_t* manifest;
        uint32_t size;
        SignatureVerifier verify;
        int64_t now;
        // Compared with release 5 of the statements: 6 gives Rollback, while 5 and 4 pass, so
        // installing the same release again is allowed.
        uint64_t installed;
        ReleaseVerdict expected;
    };
    // The slack is inclusive: at kExpiry + slack the statement still holds, and one second later
    // it is Expired.
    const int64_t slack = kReleaseClockSlackSeconds;
    // clang-format off
    const Row rows[] = {
        {"all good",               Whole(Signed()),              manifest,      3, AcceptsAll, kExpiry,             0, ReleaseVerdict::Verified},
        {"before its expiry",      expiring,                     manifest,      3, AcceptsAll, kExpiry,             0, ReleaseVerdict::Verified},
        {"at the slack's end",     expiring,                     manifest,      3, AcceptsAll, kExpiry + slack,     0, ReleaseVerdict::Verified},
        {"past the slack",         expiring,                     manifest,      3, AcceptsAll, kExpiry + slack + 1, 0, ReleaseVerdict::Expired},
        {"not the format",         Signed(),                     manifest,      3, AcceptsAll, 0,                   0, ReleaseVerdict::Malformed},
        {"unknown key",            Whole(Signed("3", "", "k9")), manifest,      3, AcceptsAll, 0,                   0, ReleaseVerdict::UnknownKey},
        {"signature refused",      Whole(Signed()),              manifest,      3, RefusesAll, 0,                   0, ReleaseVerdict::BadSignature},
        {"other manifest",         Whole(Signed()),              otherManifest, 3, AcceptsAll, 0,                   0, ReleaseVerdict::ManifestDigest},
        {"other size",             Whole(Signed()),              manifest,      4, AcceptsAll, 0,                   0, ReleaseVerdict::PackageSize},
        {"older than installed",   Whole(Signed()),              manifest,      3, AcceptsAll, 0,                   6, ReleaseVerdict::Rollback},
        {"same as installed",      Whole(Signed()),              manifest,      3, AcceptsAll, 0,                   5, ReleaseVerdict::Verified},
        {"newer than installed",   Whole(Signed()),              manifest,      3, AcceptsAll, 0,                   4, ReleaseVerdict::Verified},
        {"expiry before rollback", expiring,                     manifest,      3, AcceptsAll, kExpiry + slack + 1, 6, ReleaseVerdict::Expired},
        {"signature before rollback", Whole(Signed()),           manifest,      3, RefusesAll, 0,                   6, ReleaseVerdict::BadSignature},
        {"bad signature first",    Whole(Signed()),              otherManifest, 4, RefusesAll, 0,                   0, ReleaseVerdict::BadSignature},
        {"v3, all good",           Whole(Signed3("3", 1)),       manifest,      3, AcceptsAll, 0,                   0, ReleaseVerdict::Verified},
        {"v3, a chunk line short", Whole(Signed3(kChunkAndAByte, 1)), manifest, CHUNK_SIZE + 1, AcceptsAll, 0,   0, ReleaseVerdict::Malformed},
        {"v3, other size",         Whole(Signed3("3", 1)),       manifest,      4, AcceptsAll, 0,                   0, ReleaseVerdict::PackageSize},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Must come before the check, which reads the time through TestClock.
        s_now = row.now;
        ReleaseStatement statement;
        ReleaseVerdict verdict =
            CheckReleaseStatement(row.text, row.manifest, row.size, row.installed, keys, row.verify,
                                  statement);
        // Compares the names instead of the enum values, so a failure prints both verdicts as
        // words.
        EXPECT_STREQ(ReleaseVerdictName(verdict), ReleaseVerdictName(row.expected))
            << "row: " << row.rule;
    }
}

TEST(CheckReleaseStatement, TheSignatureCoversEverythingBeforeItsLine)
{
    std::vector<ReleaseKey> keys;
    ASSERT_TRUE(ParseReleaseKeys("fixture-1 " + kPoint, keys));
    uint8_t manifest[32];
    std::memset(manifest, 0xaa, sizeof manifest);
    ReleaseStatement statement;
    const std::string signedPart = Signed();
    // The verdict is left unused, as the length the verifier received is what counts. The
    // statement has no expiry, so this test needs no replaced clock.
    CheckReleaseStatement(Whole(signedPart), manifest, 3, 0, keys, RecordsLength, statement);
    EXPECT_EQ(s_signedLengthSeen, signedPart.size());
}

}  // namespace
