/*
 * Turns a short key text into a Blowfish key and passes buffers and strings through that cipher,
 * with Base64 as an optional outer layer. Encrypting applies the cipher and then Base64;
 * decrypting undoes them in the opposite order. The string methods call the binary ones twice,
 * first with a null buffer to learn the size and then to fill a buffer of that size.
 */
#include "base/encrypt.h"

#include "base/base64.h"
#include "base/blowfish.h"
#include "base/debug.h"

#include <cstring>
#include <memory>

static_assert(TEncrypt::kMaxInput == unsigned(TBlowfish::kMaxLength), "the cipher's own limit");

namespace {

// The key text: 12 Base64 characters, decoding to the 9 key bytes.
constexpr unsigned int kKeyTextLength = 12;
constexpr unsigned int kKeyBytes = 9;
// The characters from here to the end of the key text are always "A".
constexpr unsigned int kKeyFixedStart = 9;

}  // namespace

TEncrypt::TEncrypt(str key) : mBlowfish(new TBlowfish) {
    if (key.length() != kKeyTextLength) {
        // Short key texts are filled up with "A" and long ones cut, so exactly 12 characters reach
        // the copy below.
        key = (key + "AAAAAAAAAAAA").substr(0, kKeyTextLength);
    }
    char text[kKeyTextLength];
    memcpy(text, key.c_str(), kKeyTextLength);
    // Key texts that differ only in these last characters give the same key. Without this line
    // other endings would change the key, and data already enciphered under them would no longer
    // decipher.
    memset(text + kKeyFixedStart, 'A', kKeyTextLength - kKeyFixedStart);

    unsigned char bytes[kKeyBytes];
    Base64Decode(bytes, text, kKeyTextLength);
    mBlowfish->Init(bytes, kKeyBytes);
}

TEncrypt::~TEncrypt() { delete mBlowfish; }

unsigned TEncrypt::EncryptBinary(void const* in, unsigned length, void* out, unsigned outSize,
                                 bool base64) {
    // Has to come before the casts to int further down, which this limit keeps in range.
    if (length > kMaxInput || (!in && length > 0)) {
        WriteDbg("TEncrypt::EncryptBinary: refused data of %u bytes", length);
        mBlowfish->SetLastSize(0);
        return kRefused;
    }
    // The padding adds at least one byte, so the size is known without enciphering: 5 bytes become
    // 8, and 8 become 16.
    unsigned cipherLength = length + 8 - length % 8;
    // The extra 1 is for the NUL: 8 cipher bytes make 12 characters and need 13.
    unsigned outLength =
        base64 ? static_cast<unsigned>(Base64EncodeGetLength(cipherLength)) + 1 : cipherLength;
    if (!out || outSize < outLength) {
        return outLength;
    }

    int n = 0;
    std::unique_ptr<unsigned char[]> cipher(
        mBlowfish->EncryptString(static_cast<char const*>(in), static_cast<int>(length), &n));
    if (base64) {
        unsigned long written = Base64Encode(out, cipher.get(), static_cast<unsigned long>(n));
        static_cast<char*>(out)[written] = 0;
    } else {
        memcpy(out, cipher.get(), static_cast<size_t>(n));
    }
    mBlowfish->SetLastSize(outLength);
    return 0;
}

unsigned TEncrypt::DecryptBinary(void const* in, unsigned length, void* out, unsigned outSize,
                                 bool base64) {
    if (length > kMaxInput || (!in && length > 0)) {
        WriteDbg("TEncrypt::DecryptBinary: refused data of %u bytes", length);
        mBlowfish->SetLastSize(0);
        return kRefused;
    }
    char const* data = static_cast<char const*>(in);
    int dataLength = static_cast<int>(length);
    std::unique_ptr<unsigned char[]> decoded;
    if (base64) {
        decoded.reset(new unsigned char[Base64DecodeGetLength(length)]);
        dataLength = static_cast<int>(Base64Decode(decoded.get(), in, length));
        data = reinterpret_cast<char const*>(decoded.get());
    }

    // The plain length is known only once the padding has been deciphered, so a call that just
    // asks for the size does the full work as well.
    int plainLength = 0;
    std::unique_ptr<unsigned char[]> plain(
        mBlowfish->DecryptString(data, dataLength, &plainLength));
    unsigned outLength = static_cast<unsigned>(plainLength);
    if (!out || outSize < outLength) {
        return outLength;
    }
    if (outLength > 0) {
        memcpy(out, plain.get(), outLength);
    }
    mBlowfish->SetLastSize(outLength);
    return 0;
}

str TEncrypt::EncryptStr(str text) {
    unsigned length = text.length() + 1;
    unsigned size = EncryptBinary(text.c_str(), length, nullptr, 0, true);
    if (size < 1 || size == kRefused) {
        return str();
    }
    std::unique_ptr<char[]> buffer(new char[size]);
    EncryptBinary(text.c_str(), length, buffer.get(), size, true);
    return str(buffer.get());
}

str TEncrypt::DecryptStr(str text) {
    unsigned size = DecryptBinary(text.c_str(), text.length(), nullptr, 0, true);
    // What EncryptStr makes holds at least the NUL of its text, so a size of 0 cannot come from
    // deciphering it correctly.
    if (size < 1 || size == kRefused) {
        return str();
    }
    std::unique_ptr<char[]> buffer(new char[size]);
    DecryptBinary(text.c_str(), text.length(), buffer.get(), size, true);
    // The plain data need not hold a NUL: the counted form stops at its end.
    return str(buffer.get(), size);
}

unsigned TEncrypt::GetLastSize() { return mBlowfish->GetLastSize(); }
