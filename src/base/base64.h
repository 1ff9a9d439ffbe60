// Base64 with the standard alphabet and "=" padding.
#pragma once

// 4 characters for every 3 bytes or part of 3.
unsigned long Base64EncodeGetLength(unsigned long n);
// Writes the text of n bytes (no NUL appended) and returns the characters written.
unsigned long Base64Encode(void* out, void const* in, unsigned long n);

// 3 bytes for every 4 characters or part of 4: room for what Base64Decode produces.
unsigned long Base64DecodeGetLength(unsigned long n);
// Decodes n characters and returns the bytes produced. A length that is not a multiple of 4
// is completed with "="; characters outside the alphabet count as "A".
unsigned long Base64Decode(void* out, void const* in, unsigned long n);
