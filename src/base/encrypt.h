// TEncrypt: the engine's cipher for data kept away from casual reading (preferences, saved
// texts). Blowfish in ECB mode under a key derived from a 12-character key text, with an
// optional Base64 text form.
#pragma once

#include "base/str.h"

class TBlowfish;

class TEncrypt {
public:
    // key is the configured key text: 12 characters of the Base64 alphabet.
    explicit TEncrypt(str key);
    ~TEncrypt();
    TEncrypt(TEncrypt const&) = delete;
    TEncrypt& operator=(TEncrypt const&) = delete;

    // What both directions return for input they refuse (over kMaxInput bytes, or a null in
    // with a length): never a size a caller could ask for, and the last size becomes 0.
    static constexpr unsigned kRefused = 0xFFFFFFFFu;
    static constexpr unsigned kMaxInput = 1u << 30;

    // Enciphers length bytes: the cipher text, or with base64 its Base64 form followed by a
    // NUL. Copies the output to out and returns 0 when outSize is large enough; otherwise
    // writes nothing and returns the output length (a null out asks for the size).
    unsigned EncryptBinary(void const* in, unsigned length, void* out, unsigned outSize,
                           bool base64);
    // The same contract the other way; with base64 the input is length Base64 characters.
    // The output is the plain data, of length 0 when the key or the data is wrong.
    unsigned DecryptBinary(void const* in, unsigned length, void* out, unsigned outSize,
                           bool base64);

    // The text with its NUL, enciphered, in Base64.
    str EncryptStr(str text);
    // A Base64 form made by EncryptStr back to its text; empty when it cannot be deciphered.
    str DecryptStr(str text);

    // The output length of the last successful call into a buffer.
    unsigned GetLastSize();

private:
    TBlowfish* mBlowfish;
};
