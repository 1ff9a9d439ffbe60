/*
 * Reads and writes PNG and JPEG images by plugging file-layer callbacks into libpng and libjpeg.
 * The loaders check the size before they allocate a zeroed square buffer, then have the library
 * decode rows straight into its top-left corner as BGRA. Library errors leave through longjmp to a
 * setjmp point in the function that started the work, which frees what exists so far, closes the
 * file and returns false. For that reason everything the cleanup needs is a plain pointer, null
 * until allocated.
 */
#include "graphics/image_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "base/debug.h"
#include "files/file.h"

namespace {

// The JPEG decoder's working memory.
constexpr long kJpegMaxMemory = 0x1000000;
// Bytes moved between the file layer and the JPEG library at a time.
constexpr size_t kJpegBufferSize = 4096;

// Runs before any buffer is sized, so later casts of width and height to int cannot lose anything.
// A side of 8192 passes; 0 or 8193 is logged and refused.
bool SizeAllowed(unsigned long width, unsigned long height, char const* kind, char const* file) {
    if (width == 0 || height == 0 || width > static_cast<unsigned long>(kImageMaxSide) ||
        height > static_cast<unsigned long>(kImageMaxSide)) {
        WriteDbg("%s image %s has a size that is refused: %lux%lu (at most %d a side)", kind, file,
                 width, height, kImageMaxSide);
        return false;
    }
    return true;
}

// Four bytes a pixel for the whole square: a side of 1024 takes 4194304 bytes.
size_t BufferBytes(int side) { return static_cast<size_t>(side) * static_cast<size_t>(side) * 4; }

// ---- PNG ----

// Where libpng errors return to, and the text of the last one.
struct TPngErrorContext {
    // Filled by setjmp in the decoder or saver; valid only while that function is still running.
    jmp_buf jump;
    char const* text;
    // Set by a warning when the decoding must write nothing.
    bool warned;
};

// libpng requires that its error handler does not return. The jump runs no destructors, so code
// between setjmp and here must not hold objects that need them.
[[noreturn]] void PngCexceptError(png_structp png, png_const_charp message) {
    TPngErrorContext* context = static_cast<TPngErrorContext*>(png_get_error_ptr(png));
    context->text = message;
    longjmp(context->jump, 1);
}

// A warning does not stop libpng; the flag lets PngDecode throw the result away at the end.
void PngNoteWarning(png_structp png, png_const_charp) {
    static_cast<TPngErrorContext*>(png_get_error_ptr(png))->warned = true;
}

// libpng asks for exact amounts, so a short read means a truncated file and goes to the error
// path.
void PngReadData(png_structp png, png_bytep data, png_size_t length) {
    TFile* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (qz_read(file, data, length) != length) {
        png_error(png, "Read Error");
    }
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    TFile* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (qz_write(file, data, length) != length) {
        png_error(png, "Write Error");
    }
}

// Has to exist although it does nothing: given a null flush function, libpng may install its
// default, which treats the I/O pointer as a C FILE.
void PngFlush(png_structp) {}

// Decodes the opened file and closes it. A quiet decoding writes nothing and fails where the
// other would have written a line (a warning, a refused size).
bool PngDecode(TFile* file, char const* name, bool quiet, unsigned char** pixels, int* width,
               int* height, int* side, int* hasAlpha) {
    png_byte signature[8];
    // These eight bytes are consumed here, which is why png_set_sig_bytes tells libpng below not
    // to expect them again.
    if (qz_read(file, signature, sizeof signature) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        qz_close(file);
        return false;
    }
    TPngErrorContext context{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, PngCexceptError,
                                             quiet ? PngNoteWarning : nullptr);
    if (!png) {
        qz_close(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        qz_close(file);
        return false;
    }

    // Written after the jump target is set, so volatile.
    unsigned char* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    // A png_error from here on lands in this branch. Freeing is right at any stage, because both
    // pointers are null until their allocation and free accepts null.
    if (setjmp(context.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(rows);
        free(buffer);
        qz_close(file);
        return false;
    }

    png_set_read_fn(png, file, PngReadData);
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    // The quiet branch repeats the limits of SizeAllowed instead of calling it, because that
    // function logs a refusal.
    if (quiet ? w == 0 || h == 0 || w > png_uint_32(kImageMaxSide) ||
                    h > png_uint_32(kImageMaxSide)
              : !SizeAllowed(w, h, "PNG", name)) {
        png_error(png, "image too large");
    }

    // The requests from here on bring each PNG colour type to 8-bit BGRA: samples of 16 bits are
    // cut to 8, palettes and small samples are expanded, and a tRNS chunk becomes an alpha
    // channel.
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE || depth < 8 ||
        png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_expand(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Taken from the type in the file, since the filler below gives images without alpha a fourth
    // byte too. For palette images the answer is only known after the update.
    int alpha = colorType == PNG_COLOR_TYPE_GRAY_ALPHA || colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    // Adds an opaque fourth byte only where the pixels have no alpha channel of their own.
    png_set_filler(png, 255, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma)) {
        // Converts to a display gamma of 2.2 when the file states its own. A file gamma of 0.45455
        // gives a product of about 1, so its values stay practically unchanged.
        png_set_gamma(png, 2.2, fileGamma);
    }
    png_set_interlace_handling(png);
    // Fixes the output layout from the requests above, so they must all come before it; the row
    // size and type read next describe the converted pixels.
    png_read_update_info(png, info);
    int newType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &newType, nullptr, nullptr, nullptr);
    // A palette with transparent entries has been expanded to RGB with alpha, one without to plain
    // RGB. The filler byte does not set the alpha bit, so this tells the two apart.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        alpha = (newType & PNG_COLOR_MASK_ALPHA) != 0;
    }
    // Every transformation above ends in four bytes a pixel; anything else would overrun rows.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
        png_error(png, "unexpected row layout");
    }

    // The square's side is also the row stride. An image of 640x480 gets side 1024: rows start
    // 4096 bytes apart, the image fills 2560 of them and calloc leaves the rest zero.
    int s = ImageBufferSide(static_cast<int>(w), static_cast<int>(h));
    buffer = static_cast<unsigned char*>(calloc(BufferBytes(s), 1));
    if (!buffer) {
        png_error(png, "Visual PNG: out of memory");
    }
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
    if (!rows) {
        png_error(png, "Visual PNG: out of memory");
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        rows[y] = buffer + static_cast<size_t>(y) * static_cast<size_t>(s) * 4;
    }
    // Handles all passes of an interlaced image, which is why it needs the table with every row's
    // address.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    qz_close(file);
    // Only quiet decoding sets this flag. The libpng structures and the file are already gone, so
    // just the pixels are left to free.
    if (context.warned) {
        free(buffer);
        return false;
    }

    *pixels = buffer;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *side = s;
    *hasAlpha = alpha;
    return true;
}

bool PngLoadImage(char const* name, unsigned char** pixels, int* width, int* height, int* side,
                  int* hasAlpha) {
    TFile* file = qz_open(name, kFileRead);
    if (!file) {
        return false;
    }
    // PngDecode closes the file on success and on failure, so it must not be closed here.
    return PngDecode(file, name, false, pixels, width, height, side, hasAlpha);
}

bool PngSaveImage(char const* name, unsigned char const* pixels, int width, int height,
                  int rowBytes) {
    if (!name) {
        return false;
    }
    TFile* file = qz_open(name, kFileWrite);
    if (!file) {
        return false;
    }
    TPngErrorContext context{};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngCexceptError, nullptr);
    if (!png) {
        qz_close(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        qz_close(file);
        return false;
    }
    // Assigned after setjmp and read after a jump, so it must be volatile to hold its current
    // value there.
    png_bytep* volatile rows = nullptr;
    if (setjmp(context.jump)) {
        png_destroy_write_struct(&png, &info);
        free(rows);
        qz_close(file);
        return false;
    }
    png_set_write_fn(png, file, PngWriteData, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The header says RGBA; this makes libpng swap blue and red in each row as it writes, leaving
    // the caller's pixels alone.
    png_set_bgr(png);
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (!rows) {
        png_error(png, "PNG writer: no memory for the row table");
    }
    for (int y = 0; y < height; ++y) {
        // The cast only satisfies libpng's row type. Rows are rowBytes apart, which may be more
        // than width * 4 when the image is part of a wider buffer.
        rows[y] = const_cast<png_bytep>(pixels) + static_cast<ptrdiff_t>(y) * rowBytes;
    }
    png_write_image(png, rows);
    png_write_end(png, info);
    free(rows);
    png_destroy_write_struct(&png, &info);
    qz_close(file);
    return true;
}

// ---- JPEG ----

// The library's default error exit ends the process; this one returns to the caller.
struct TJpegErrorManager {
    // Must stay the first member: JpegErrorExit gets a pointer to this part and casts it to the
    // whole structure. TJpegSource and TJpegDestination rely on the same layout.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    WriteDbg("JPEG error: %s", text);
    longjmp(reinterpret_cast<TJpegErrorManager*>(cinfo->err)->jump, 1);
}

struct TJpegSource {
    jpeg_source_mgr pub;
    TFile* file;
    JOCTET* buffer;
    // True until the first successful refill; it separates an empty file from one that ends early.
    boolean startOfFile;
};

void init_source_tfile(j_decompress_ptr cinfo) {
    reinterpret_cast<TJpegSource*>(cinfo->src)->startOfFile = TRUE;
}

// An empty file is an error. A file that ends early gets a made-up end-of-image marker (FF, then
// EOI), so the library finishes with the data it has instead of waiting for more.
boolean fill_input_buffer_tfile(j_decompress_ptr cinfo) {
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t got = qz_read(src->file, src->buffer, kJpegBufferSize);
    if (got == 0) {
        if (src->startOfFile) {
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        }
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

void skip_input_data_tfile(j_decompress_ptr cinfo, long n) {
    if (n <= 0) {
        return;
    }
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    // Skips across refills: with 4096 bytes buffered and n = 5000, the buffer is dropped and
    // refilled, and the remaining 904 bytes are skipped in the new one.
    while (n > static_cast<long>(src->pub.bytes_in_buffer)) {
        n -= static_cast<long>(src->pub.bytes_in_buffer);
        fill_input_buffer_tfile(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= static_cast<size_t>(n);
}

void term_source_tfile(j_decompress_ptr) {}

void jpeg_stdio_src_tfile(j_decompress_ptr cinfo, TFile* file) {
    if (!cinfo->src) {
        // Memory from the permanent pool lives until the decompress object is destroyed, so
        // neither the source nor its buffer is freed by hand.
        TJpegSource* src = static_cast<TJpegSource*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegSource)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
        cinfo->src = &src->pub;
    }
    TJpegSource* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    src->pub.init_source = init_source_tfile;
    src->pub.fill_input_buffer = fill_input_buffer_tfile;
    src->pub.skip_input_data = skip_input_data_tfile;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source_tfile;
    src->file = file;
    // An empty buffer makes the library call fill_input_buffer_tfile at its first read.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

struct TJpegDestination {
    jpeg_destination_mgr pub;
    TFile* file;
    JOCTET* buffer;
};

void init_dest_tfile(j_compress_ptr cinfo) {
    TJpegDestination* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    TJpegDestination* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    // The library calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says.
    if (qz_write(dest->file, dest->buffer, kJpegBufferSize) != kJpegBufferSize) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    TJpegDestination* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    // The last part is usually not a full buffer: with 1096 bytes still free, 3000 are written.
    size_t used = kJpegBufferSize - dest->pub.free_in_buffer;
    if (used > 0 && qz_write(dest->file, dest->buffer, used) != used) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

void jpeg_stdio_dest_tfile(j_compress_ptr cinfo, TFile* file) {
    if (!cinfo->dest) {
        TJpegDestination* dest = static_cast<TJpegDestination*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegDestination)));
        dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
        cinfo->dest = &dest->pub;
    }
    TJpegDestination* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    dest->file = file;
    dest->pub.init_destination = init_dest_tfile;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
}

}  // namespace

// Doubles from 1 until the larger side fits: 640x480 gives 1024, 256x100 gives 256, and sizes of 0
// or 1 give 1.
int ImageBufferSide(int width, int height) {
    int larger = width > height ? width : height;
    int side = 1;
    while (side < larger) {
        side *= 2;
    }
    return side;
}

bool EzPngLoadImage(char const* file, unsigned char** pixels, int* width, int* height, int* side,
                    unsigned long* reserved, int* hasAlpha) {
    if (reserved) {
        *reserved = 0;
    }
    return PngLoadImage(file, pixels, width, height, side, hasAlpha);
}

bool EzPngDecodeQuietly(TFile* file, unsigned char** pixels, int* width, int* height, int* side,
                        int* hasAlpha) {
    // The name is only needed for the log line of a refused size, which quiet decoding does not
    // write.
    return file && PngDecode(file, "", true, pixels, width, height, side, hasAlpha);
}

void EzPngFreeImage(unsigned char* pixels) { free(pixels); }

bool EzPngSaveImage(char const* file, float, int width, int height, int rowBytes,
                    unsigned char const* pixels) {
    return PngSaveImage(file, pixels, width, height, rowBytes);
}

bool EzJpegLoadImage(char const* name, unsigned char** pixels, int* width, int* height,
                     int* side) {
    TFile* file = qz_open(name, kFileRead);
    if (!file) {
        return false;
    }
    jpeg_decompress_struct cinfo;
    TJpegErrorManager error;
    // Set before jpeg_create_decompress, which keeps this pointer and may already report errors
    // through it.
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    unsigned char* volatile buffer = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] buffer;
        qz_close(file);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    jpeg_stdio_src_tfile(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Must follow jpeg_read_header, which resets the output format to its default. BGRA output
    // also fills alpha with 255.
    cinfo.out_color_space = JCS_EXT_BGRA;
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height, "JPEG", name)) {
        ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
    }
    int s = ImageBufferSide(static_cast<int>(cinfo.image_width),
                            static_cast<int>(cinfo.image_height));
    // The trailing parentheses zero the buffer, which keeps the area outside the image transparent
    // black.
    buffer = new unsigned char[BufferBytes(s)]();
    jpeg_start_decompress(&cinfo);
    // Scaling is never requested, so the output is the image size; check before writing rows.
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4) {
        ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
    }
    // The library advances output_scanline with each row read, which moves the target row down by
    // one stride of the square.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer + static_cast<size_t>(cinfo.output_scanline) * s * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    *side = s;
    jpeg_destroy_decompress(&cinfo);
    qz_close(file);
    *pixels = buffer;
    return true;
}

// Matches the new[] in EzJpegLoadImage; PNG buffers come from calloc and need EzPngFreeImage
// instead.
void EzJpegFreeImage(unsigned char* pixels) { delete[] pixels; }

bool EzJpegSaveImage(char const* name, float quality, int width, int height, int rowBytes,
                     unsigned char const* pixels) {
    TFile* file = qz_open(name, kFileWrite);
    if (!file) {
        return false;
    }
    jpeg_compress_struct cinfo;
    TJpegErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        qz_close(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    // Derives its settings from the input colour space, so that has to be set first; quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    float percent = quality * 100.0f;
    // Clamped to 0 to 100: 0.5 gives 50 and 1.5 gives 100. A NaN fails the first comparison and
    // gives 0.
    percent = percent > 0 ? (percent < 100 ? percent : 100) : 0;
    jpeg_set_quality(&cinfo, static_cast<int>(percent), TRUE);
    jpeg_stdio_dest_tfile(&cinfo, file);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels) +
                       static_cast<ptrdiff_t>(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes the rest of the data through term_destination, so it must come before the file is
    // closed.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    qz_close(file);
    return true;
}
