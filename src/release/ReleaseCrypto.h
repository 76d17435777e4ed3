// The release check's arithmetic through Windows CNG (bcrypt): SHA-256 and
// ECDSA P-256 verification. No library of our own: Windows brings both.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <cstdint>

// An incremental SHA-256 through BCryptHashData. A hash that could not be
// created, or whose update failed, finishes with false.
class Sha256Hash {
public:
    Sha256Hash();
    ~Sha256Hash();
    Sha256Hash(const Sha256Hash&) = delete;
    Sha256Hash& operator=(const Sha256Hash&) = delete;

    void Update(const void* data, size_t length);
    // The 32 digest bytes; false when any step failed. Call once.
    bool Final(uint8_t digest[32]);

private:
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
    bool m_failed = false;
};

// SHA-256 of one buffer; false when CNG failed.
bool Sha256Of(const void* data, size_t length, uint8_t digest[32]);

// True when `signature` (r || s) is a valid ECDSA P-256 signature with
// SHA-256 of the `length` bytes at `data` under the public key `point`
// (0x04, X, Y). Imports the key with BCryptImportKeyPair and checks with
// BCryptVerifySignature; false for any failure on the way.
bool VerifyReleaseSignature(const uint8_t point[65], const uint8_t* data, size_t length,
                            const uint8_t signature[64]);
