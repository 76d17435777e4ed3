/*
 * Computes MD5 incrementally. Input collects in a 64-byte pending block, and each full block is
 * folded into four state words; finishing pads the message through the same update path and writes
 * the state out. The byte count does double duty, giving both the fill of the pending block and
 * the message length. Finishing alters the state, so an object serves one message.
 */
#include "app/Md5.h"

#include <cstring>

namespace {

// The count must stay between 1 and 31, since shifting a 32-bit value by 32 is undefined; the
// steps use 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembled byte by byte, so neither the alignment of the input nor the machine's byte order
// matters.
inline uint32_t LoadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The four rounds' auxiliary functions, in the forms that compile to the
// fewest operations.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Picks bits of x where z is set and of y elsewhere, as F picks y or z by x.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Overwrites only its first variable. The calls rotate the order a, d, c, b, so each step builds
// on the previous result; the sums wrap modulo 2^32 as the algorithm requires.
#define MD5_STEP(f, a, b, c, d, word, constant, shift) \
    a = b + RotateLeft(a + f(b, c, d) + (word) + (constant), shift)

}  // namespace

Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_pending{} {}

void Md5::Update(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Taken before the count grows: it is how many bytes earlier calls left pending.
    size_t used = static_cast<size_t>(m_byteCount % 64);
    m_byteCount += length;
    if (used > 0) {
        // Tops up the pending block first, to keep the bytes in order. With 60 pending and 10
        // arriving, 4 complete the block and 6 go on.
        size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_pending + used, bytes, take);
        bytes += take;
        length -= take;
        // Still short of a block, so everything was stored and nothing remains to process.
        if (used + take < 64) return;
        Transform(m_pending);
    }
    // Whole blocks are hashed straight from the caller's memory, without a copy.
    for (; length >= 64; bytes += 64, length -= 64) Transform(bytes);
    // Fewer than 64 bytes are left here, and they start the pending block from its beginning.
    std::memcpy(m_pending, bytes, length);
}

void Md5::Final(uint8_t digest[16])
{
    // Saved before padding, because the updates below also advance the byte count.
    uint64_t bitCount = m_byteCount * 8;
    static const uint8_t padding[64] = {0x80};
    size_t used = static_cast<size_t>(m_byteCount % 64);
    // Pads to 56 bytes modulo 64, leaving room for the 8-byte length. With 3 pending, 53 are
    // added; with 60 pending, 60 are added and spill into another block; with 56, the full 64 are
    // used, so at least the 0x80 byte always goes in.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<uint8_t>(bitCount >> (8 * i));
    // These 8 bytes complete the last block exactly, so it is transformed at once and the state is
    // final.
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(m_state[i] >> (8 * j));
}

void Md5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    // Works on copies, because the old state is added back after the four rounds.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // clang-format off
    MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);   MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);  MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);   MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);  MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);   MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17); MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);  MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17); MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

    // From here the words are taken in another order, five apart modulo 16: 1, 6, 11, 0.
    MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);   MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14); MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);   MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14); MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);   MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);  MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);  MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);  MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Third round: the words step by three from 5, giving 5, 8, 11, 14, 1.
    MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);   MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16); MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);   MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);  MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);  MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);  MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);   MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16); MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Last round: the words step by seven from 0, giving 0, 7, 14, 5.
    MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);   MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15); MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);  MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15); MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);   MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);  MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);   MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);  MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);
    // clang-format on

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

std::string DigestToHex(const uint8_t* digest, size_t count)
{
    static const char hex[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        // High half first, so the byte 0x4f becomes "4f".
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 15];
    }
    return text;
}

std::string Md5ToHex(const uint8_t digest[16]) { return DigestToHex(digest, 16); }
