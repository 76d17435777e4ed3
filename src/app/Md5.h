// MD5 message digest (RFC 1321). No window headers: it also builds natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
public:
    Md5();
    // Feeds `length` bytes; may be called any number of times.
    void Update(const void* data, size_t length);
    // Completes the digest into 16 bytes; the object must be reset before reuse.
    void Final(uint8_t digest[16]);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_byteCount = 0;
    uint8_t m_pending[64];
};

// The digest's bytes in order, each as two lowercase hex digits.
std::string DigestToHex(const uint8_t* digest, size_t count);
std::string Md5ToHex(const uint8_t digest[16]);
