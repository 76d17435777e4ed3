/*
 * Checks the MD5 class against known digests and against itself, with the input cut up in
 * different ways. HexOf does the feeding: without a piece size it passes all bytes in one Update,
 * otherwise in pieces of that size, then takes the final digest as text. The last test covers that
 * text conversion alone.
 */
#include "TestDigest.h"
#include "app/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestFiles.h"

namespace {

TEST(Md5, Rfc1321TestSuite)
{
    // clang-format off
    struct { const char* text; const char* hex; } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    // clang-format on
    for (const auto& c : suite) {
        // For the empty text HexOf makes no Update call, so this row checks Final on a new object.
        EXPECT_EQ(HexOf(c.text), c.hex) << '"' << c.text << '"';
        // In the 80-character text the 22nd piece covers bytes 63 to 65 and so crosses the 64-byte
        // block edge.
        EXPECT_EQ(HexOf(c.text, 3), c.hex) << "fed in 3-byte pieces: " << c.text;
    }
}

TEST(Md5, BlockBoundariesGiveTheSameDigestWhateverThePieces)
{
    // 55, 56, 63, 64 and 65 bytes straddle the padding and length fields.
    for (size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        // Padding takes at least 9 bytes, one marker and an 8-byte length: 55 + 9 fills one block
        // exactly, 56 needs a second; 119 and 120 repeat this one block later.
        std::string bytes = PatternBytes(size, static_cast<unsigned>(size));
        // Compares MD5 only with itself; the tests with fixed digests show that the value is
        // right.
        EXPECT_EQ(HexOf(bytes), HexOf(bytes, 1)) << size;
        EXPECT_EQ(HexOf(bytes), HexOf(bytes, 7)) << size;
    }
}

TEST(Md5, PackagesOfChunkSizes)
{
    // Digests of PatternBytes(size, 3), computed independently with Python's hashlib.
    // clang-format off
    struct { size_t size; const char* hex; } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},
        {1, "83acb6e67e50e31db6ed341dd2de1595"},
        {2 * 1024 * 1024, "de8a064a60b6f546f26d5fad09b858e0"},
        {2 * 1024 * 1024 + 1, "6fccd623434bd32a4bfc161a9589a4af"}};
    // clang-format on
    for (const auto& c : cases) {
        std::string bytes = PatternBytes(c.size, 3);
        EXPECT_EQ(HexOf(bytes), c.hex) << c.size;
        // Only the last size is really split here: one full block, then an Update with a single
        // byte.
        EXPECT_EQ(HexOf(bytes, 2 * 1024 * 1024), c.hex) << "in 2 MiB blocks: " << c.size;
    }
}

TEST(Md5ToHex, LowercaseTwoDigitsPerByteInOrder)
{
    uint8_t digest[16];
    // 17 is 0x11, so byte i shows its own digit twice (10 * 17 = 170 = "aa"), which exposes bytes
    // out of order but not swapped digits.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(Md5ToHex(digest), "00112233445566778899aabbccddeeff");
    // Unequal digits and leading zeros: swapped digits would give "a010", dropped zeros "a1".
    uint8_t small[16] = {0x0a, 0x01};
    EXPECT_EQ(Md5ToHex(small).substr(0, 4), "0a01");
}

}  // namespace
