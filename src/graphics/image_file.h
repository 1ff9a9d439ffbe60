// PNG and JPEG files through the file layer. Loaders decode into a square power-of-two
// buffer of BGRA pixels (TColor32 memory order), the image in its top-left corner; savers take
// rows of BGRA pixels.
#pragma once

// Larger images are refused before anything is allocated. Well above the texture limit:
// software surfaces may be wider than any texture.
constexpr int kImageMaxSide = 8192;

class TFile;

// The smallest power of two not below the larger of width and height (1 for tiny images).
int ImageBufferSide(int width, int height);

// The buffer is allocated with malloc and zero outside the image.
bool EzPngLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side,
                    unsigned long* reserved, int* hasAlpha);
// Decodes a file opened by the caller and closes it. It writes nothing and touches nothing but
// the file, so it may run on any thread: where EzPngLoadImage would write a line (a warning, a
// refused size) it fails instead, and the caller loads the usual way to have the line written.
bool EzPngDecodeQuietly(TFile* file, unsigned char** pixels, int* width, int* height, int* side,
                        int* hasAlpha);
void EzPngFreeImage(unsigned char* pixels);
// Always 8-bit RGBA, non-interlaced; quality is ignored.
bool EzPngSaveImage(char const* file, float quality, int width, int height, int rowBytes,
                    unsigned char const* pixels);

// The buffer is allocated with new[] and zero outside the image; alpha is 255 inside it.
bool EzJpegLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side);
void EzJpegFreeImage(unsigned char* pixels);
// Quality 0 to 1 (times 100, truncated, baseline); alpha is not stored.
bool EzJpegSaveImage(char const* file, float quality, int width, int height, int rowBytes,
                     unsigned char const* pixels);
