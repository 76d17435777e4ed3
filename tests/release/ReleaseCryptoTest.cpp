// SHA-256 and ECDSA P-256 verification through Windows CNG, with a key and
// a signature made by the cryptography package of Python.
#include "release/ReleaseCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/Base64.h"

namespace {

// Writes two lowercase digits per byte, high half first, so 0x0A becomes 0a and the text can be
// compared with the published digests.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Feeding the input in pieces checks that the digest does not depend on how the data is cut. The
// million bytes go in as 15 pieces of 65536 and a last one of 16960.
TEST(Sha256Hash, GivesTheStandardsDigests)
{
    struct Row {
        std::string input;
        size_t piece;  // fed in pieces of this many bytes
        const char* digest;
    };
    // clang-format off
    const Row rows[] = {
        {"",    1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), 65536,
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // clang-format on
    for (const Row& row : rows) {
        Sha256Hash hash;
        // For the empty input the loop never runs, so Final is also tested without a single
        // Update.
        for (size_t at = 0; at < row.input.size(); at += row.piece)
            hash.Update(row.input.data() + at, std::min(row.piece, row.input.size() - at));
        uint8_t digest[32];
        ASSERT_TRUE(hash.Final(digest));
        EXPECT_EQ(Hex(digest, 32), row.digest) << "input of " << row.input.size() << " bytes";
    }
}

// A failed decode is reported but does not stop the test, since EXPECT_TRUE lets the function go
// on and return its bytes.
std::vector<uint8_t> Decoded(const std::string& text)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(DecodeBase64(text, bytes));
    return bytes;
}

// fixture-1 of tests/fixtures/release_keys.txt; fixture-2 is another key.
const std::string kPoint1 =
    "BNc90pWRdwaQGoOYo8Txz5w+fRk9DEh6PjeEtlMVa4zlflRMVXltboeZnrQvmBnjn/YTk7wVbfDwqeqpVU1bozc=";
const std::string kPoint2 =
    "BLas+o+x9UZn5UCGtDMEJn7hzP/Ko//VcyGFT1SmnDshYU9pDuFJeKcxNtQZJvv3jgKn0DLa/ZQJ4zdlbzIS44Q=";
// The signature covers these exact bytes, including the final newline, so any edit here makes the
// first row fail.
const std::string kMessage = "varnel-release 1\nkey fixture-1\n";
const std::string kSignature =
    "KdG+rgFkXL3gaank5FKzQmETCmY9GnTeXjb0jpX8/nRmmJX06B8DaBi6WeQ2dHQqzqLzPSRJoRBbK+dbelsoKg==";

enum Expect { VERIFIES, FAILS };

TEST(VerifyReleaseSignature, AcceptsTheSignatureAndNothingChanged)
{
    const std::vector<uint8_t> point1 = Decoded(kPoint1), point2 = Decoded(kPoint2);
    const std::vector<uint8_t> signature = Decoded(kSignature);
    std::vector<uint8_t> flippedSignature = signature;
    // The signature is r followed by s, 32 bytes each, so byte 40 lies in s.
    flippedSignature[40] ^= 0x01;
    std::string flippedMessage = kMessage;
    // Turns the n of varnel into N, a change of one bit.
    flippedMessage[3] ^= 0x20;
    // The rows hold references, so the points, signatures and messages must be declared before
    // them and outlive the loop.
    struct Row {
        const char* rule;
        const std::vector<uint8_t>& point;
        const std::string& message;
        const std::vector<uint8_t>& signature;
        Expect expected;
    };
    // clang-format off
    const Row rows[] = {
        {"the signed message",          point1, kMessage,       signature,        VERIFIES},
        {"one bit of s flipped",        point1, kMessage,       flippedSignature, FAILS},
        {"one bit of the message",      point1, flippedMessage, signature,        FAILS},
        {"another key",                 point2, kMessage,       signature,        FAILS},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Only the message comes with a length; the point and the signature are passed as bare
        // pointers and must have their full fixed sizes.
        bool verified = VerifyReleaseSignature(row.point.data(),
                                               reinterpret_cast<const uint8_t*>(row.message.data()),
                                               row.message.size(), row.signature.data());
        EXPECT_EQ(verified ? VERIFIES : FAILS, row.expected) << "row: " << row.rule;
    }
    // An uncompressed point is a prefix byte, 32 bytes of X and 32 of Y, so index 64 is the last
    // byte of Y.
    std::vector<uint8_t> offCurve = point1;
    offCurve[64] ^= 0x01;  // Y no longer on the curve: the import fails, nothing verifies
    EXPECT_FALSE(VerifyReleaseSignature(offCurve.data(),
                                        reinterpret_cast<const uint8_t*>(kMessage.data()),
                                        kMessage.size(), signature.data()));
}

}  // namespace
