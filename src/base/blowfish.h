// TBlowfish: the 16-round Blowfish block cipher in ECB mode, with PKCS #7 padding to its
// 8-byte block. Block halves are read and written as big-endian words.
#pragma once

#include <cstdint>

class TBlowfish {
public:
    static constexpr int kPWords = 18;
    // The longest data enciphered or deciphered in one call; its padded length stays an int.
    static constexpr int kMaxLength = 1 << 30;

    // The tables stay zero until Init fills them.
    TBlowfish();
    TBlowfish(TBlowfish const&) = delete;
    TBlowfish& operator=(TBlowfish const&) = delete;

    // The standard key schedule; key bytes are taken cyclically.
    void Init(unsigned char const* key, int length);

    // Pads with 1 to 8 bytes and enciphers; *outLength gets the padded length. The caller
    // frees the result with delete[].
    unsigned char* EncryptString(char const* in, int length, int* outLength);
    // Deciphers (a length that is not a multiple of 8 is completed with zero bytes) and drops
    // the padding; *outLength gets the plain length, 0 when the padding byte is out of range.
    // The caller frees the result with delete[].
    unsigned char* DecryptString(char const* in, int length, int* outLength);

    // The output length of TEncrypt's last successful call into a buffer.
    unsigned int GetLastSize() const { return mLastSize; }
    void SetLastSize(unsigned int size) { mLastSize = size; }

private:
    uint32_t F(uint32_t x) const;
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    uint32_t mP[kPWords];
    uint32_t mS[4][256];
    uint32_t mLastSize;
};
