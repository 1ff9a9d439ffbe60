// TQzMiniVecDraw: the engine's own rasteriser for glyph command streams. It scan-converts a
// glyph's outlines with 4 x 4 supersampling into horizontal pixel spans of 16 coverage levels
// and either draws the spans as one-pixel-high lines or blends them into a locked texture.
// A glyph's spans are recorded once per position-and-transform key and replayed afterwards.
//
// Units: positions given as integers (Draw, HLine, DrawBox) are quarter pixels from the origin
// that Start sets; a stream's coordinates are multiplied by the scale, so scale 4 draws one
// font unit as one pixel.
//
// Calling order for one piece of text: SetColor for slot 1 (and 255 and 254 for outlines),
// Start, then per glyph set the transform fields and call Draw (or DrawBox), then Stop.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/str.h"
#include "graphics/draw_spec.h"

class TTexture;

class TQzMiniVecDraw {
public:
    TQzMiniVecDraw();
    virtual ~TQzMiniVecDraw();
    TQzMiniVecDraw(TQzMiniVecDraw const&) = delete;
    TQzMiniVecDraw& operator=(TQzMiniVecDraw const&) = delete;

    // Sets the origin (pixels) and the target: an empty target draws lines on the screen in
    // the renderer's current 2-D pass, a texture is locked and written directly. Always true.
    bool Start(float x, float y, boost::shared_ptr<TTexture> target);
    // Flushes the batch and ends the target.
    void Stop();
    // Defines colour slot 0 to 255. Slot 1 is the text colour, 255 and 254 the outlines.
    void SetColor(int slot, TColor const& colour, float alpha);
    // Rasterises one glyph command stream at (x, y) quarter pixels from the origin with the
    // current transform, or replays its recorded spans.
    void Draw(unsigned char const* stream, int x, int y);
    // Sends the batched spans to their destination and empties the batch.
    void Flush();
    void FlushToPixelBuffer();
    // One span from quarter x0 to quarter x1 (inclusive) on quarter row y, in the current line
    // colour; draws only while span lines are on (Calibrate).
    void HLine(int x0, int x1, int y);
    // Turns the coverage rows into spans of the pixel row y (relative to the origin).
    void HLineBatchFlush(int y);
    // Edges in font units of the glyph being parsed: fills {first, second}, group 0 and 1 for
    // outlines, 2 and up for shape groups.
    void SetEdge(float x0, float y0, float x1, float y1, int const* fills, int group);
    void SetEdgeOutline(float x0, float y0, float x1, float y1, int outline);
    // Locks a texture for direct writes; false when it cannot be locked.
    bool GetPixelAccess(boost::shared_ptr<TTexture> texture);
    // Measures which sub-pixel vertex offsets make a line primitive light exactly the pixels
    // a span names, by drawing test lines into an 800 x 512 texture; needs the renderer with a
    // display at least that large, outside any frame.
    void Calibrate();
    // Calibrate, unless the user's file holds the result of one on this GL driver (vendor,
    // renderer and version) and display size; a missing, damaged or stale file is measured
    // afresh and rewritten. True when the kept result was taken. A name that has no place on
    // disk always measures.
    bool CalibrateWithCache(str file);

    // Transform of the next Draw, kept until the caller changes it.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotationCos = 1.0f;
    float mRotationSin = 0.0f;
    float mOutlineWidth[2] = {0.0f, 0.0f};  // pixels; outline 0 lies beneath outline 1
    bool mItalic = false;

    // The span cache drops everything once its records and entries would pass this many
    // bytes; a glyph too large to fit alone is drawn without being recorded.
    static constexpr size_t kSpanCacheBudget = 4u << 20;

protected:
    // Origin and target set-up shared by Start and GetPixelAccess; with them a caller can aim
    // the rasteriser at a plain BGRA buffer of the locked-texture layout.
    void SetOrigin(float x, float y);
    void AttachPixels(TColor32* pixels, int width, int height, int pitchPixels);

    int GetCacheEntryCount() const { return int(mEntries.size()); }
    // Texts kept as pieces by the display back-end.
    int GetPieceCount() const { return int(mPieces.size()); }
    size_t GetCacheBytes() const;
    size_t mCacheBudget = kSpanCacheBudget;

private:
    friend void DrawBox(TQzMiniVecDraw* draw, int x0, int y0, int x1, int y1, int x, int y);

    static constexpr int kLayers = 4;
    static constexpr int kShadesPerLayer = 32;
    static constexpr int kColorSlots = 256;
    static constexpr int kBatchVertices = 256;
    // Coverage cells: cell k is the pixel k - kCellOrigin relative to the glyph's pixel x; two
    // cells past the end take the closing differences of a span cut at the window's edge.
    static constexpr int kCells = 3200;
    static constexpr int kCellOrigin = 1600;
    static constexpr int kSpanBlockRecords = 8192;
    static constexpr int kCacheBuckets = 2039;

    struct TEdge {
        float xTop, yTop, xBottom, yBottom;  // quarter pixels after transform, top above
        float x;                             // at the current quarter row
        float step;                          // x per quarter row
        int nextInBucket;
        uint8_t colour;
        uint8_t group;
    };

    struct TSpanRecord {
        int16_t left, right, row;  // pixels relative to the glyph's pixel position
        uint8_t shade;             // kEndOfGlyph ends a glyph's list
        uint8_t layer;
    };

    struct TCacheKey {
        unsigned char const* stream;
        int subX, subY;
        float scaleX, scaleY;
        float outline0, outline1;
        bool italic;
        float rotationCos, rotationSin;
        bool operator==(TCacheKey const& o) const;
    };

    struct TCacheEntry {
        TCacheKey key;
        int block, index;  // first span record
        int next;          // next entry in the bucket, -1 at the end
        bool setsColours;  // its stream sets colour slots, which a replay sets again
    };

    // One call of a text being drawn, kept until Stop decides how to draw the text; positions
    // are relative to the first origin. No padding: a text's calls compare as bytes.
    struct TPieceCall {
        unsigned char const* stream;  // glyphs only
        int32_t kind;
        int32_t a, b, c, d;  // origin: x, y, remainders; colour: slot; glyph: x, y
        int32_t unused;
        float f[8];  // colour: r, g, b, a, alpha; glyph: the transform
    };
    static_assert(sizeof(TPieceCall) == 64, "piece call without padding");
    struct TPiece {
        std::vector<unsigned char> key;
        int id;
        int originX, originY;
        unsigned long long used;
    };
    void BeginPieceCalls();
    void PieceKey(std::vector<unsigned char>* key) const;
    // Makes the calls kept so far as they came, and keeps no more for this text.
    void CommitPieceCalls();
    void RunPieceCalls();
    bool DrawPiece();
    void ReleaseOldestPiece();

    void Rasterise(unsigned char const* stream, int x, int y, bool cache);
    void Parse(unsigned char const* stream);
    void Segment(float x0, float y0, float x1, float y1, int const* fills);
    void Fill();
    void Walk(int rowY);
    void Output(int s, int e);
    void EmitSpan(int x0, int x1, int row, TColor32 colour);
    void Replay(TCacheEntry const& entry);
    // The next of a stream's own colour slots, from a colour command's red, green and blue.
    void StreamColour(int* count, unsigned char const* rgb);
    // The colour commands of a stream that a replay skips past: slot 0 cleared and the
    // stream's own slots set, as its parse leaves them.
    void ReplayColours(unsigned char const* stream);
    void SetCalibrationOffsets(int test);
    std::string CalibrationKey() const;
    bool ReadCalibration(str file, std::string const& key);
    void WriteCalibration(str file, std::string const& key) const;

    int FindEntry(TCacheKey const& key) const;
    void BeginRecording(TCacheKey const& key);
    void AppendRecord(TSpanRecord const& record);
    void AbandonRecording();
    void ClearCache();

    // Vertex batch: two vertices per span.
    int mBatchCapacity = kBatchVertices;
    TPreScaledTransformedLitVert mVertices[kBatchVertices];
    TVertexSet mVertexSet;
    int mBatchCount = 0;

    TColor32 const* mLineColor;  // four line shades of the current slot
    TColor32 mLineShades[kColorSlots][4];

    std::vector<TEdge> mEdges;
    std::vector<int> mBuckets;  // first edge per start row, -1 when none
    std::vector<int> mActive;   // edges crossing the current row, by x
    int mLowRow = 0;
    int mHighRow = 0;

    // Origin pixel and the quarter remainders of 4x and 4y (-3 to 3).
    int mOriginX = 0, mOriginY = 0;
    int mRemainderX = 0, mRemainderY = 0;
    // The glyph being drawn: its pixel x, its quarter y from the origin and its sub x.
    int mGlyphX = 0;
    int mQuarterY = 0;
    int mSubX = 0;
    int mGroup = 2;  // current shape group id
    int mCurrentSlot = 0;

    int16_t mRows[kLayers][kCells + 2];
    int mLowCell = kCells - 1, mHighCell = 0;
    TColor32 mLayerShades[kLayers][kShadesPerLayer];
    int mLayer = 2;
    bool mLayerUsed[kLayers] = {false, false, false, false};

    // Span cache: entries hashed by stream address, records in blocks.
    int mCacheHeads[kCacheBuckets];
    std::vector<TCacheEntry> mEntries;
    std::vector<std::unique_ptr<TSpanRecord[]>> mBlocks;
    int mBlock = 0;      // block being filled
    int mBlockNext = 0;  // next free record in it
    bool mRecording = false;
    bool mStreamColours = false;  // the stream being parsed set colour slots

    // Text pieces: the calls of the text in hand, kept pieces and texts seen once.
    bool mKeepingCalls = false;
    int mPieceOriginX = 0, mPieceOriginY = 0;
    std::vector<TPieceCall> mCalls;
    TColor32 mPieceShades[kLayers][kShadesPerLayer];
    // Set while a text's calls run when its spans depend on more than its calls.
    bool mPieceUnsure = false;
    std::vector<TPiece> mPieces;
    struct TSeenText {
        std::vector<unsigned char> key;
        unsigned long long retryAt;  // the piece clock before which it is not tried again
    };
    std::vector<TSeenText> mSeenOnce;
    size_t mNextSeen = 0;
    unsigned long long mPieceClock = 0;
    std::vector<unsigned char> mKey;

    bool mSpanLines = false;
    float mStartOffsetX = 0.25f, mEndOffsetX = 0.25f, mOffsetY = 0.25f;

    boost::shared_ptr<TTexture> mTarget;
    uint8_t* mPixels = nullptr;
    int mWidth = 0, mHeight = 0;
    int mPitch = 0;  // bytes
};

// The two GPU work-arounds, each decided once per run by an exact OpenGL renderer name:
// calibration on that Radeon prefers the first of equally good offsets, and texture fills on
// that GeForce under system version 10.4 upload pixel blocks instead.
bool IsMacATIRadeonHD2400();
bool FillRectIsBuggy();

// The current GL context's vendor, renderer and version strings, one per line (control
// characters as blanks); what a kept calibration is tied to.
std::string GLDriverIdentity();

// A filled rectangle in colour 1 from (x0, y0) to (x1, y1) whole font units, scaled, outlined
// and sheared like a glyph, drawn at (x, y) quarter pixels.
void DrawBox(TQzMiniVecDraw* draw, int x0, int y0, int x1, int y1, int x, int y);
