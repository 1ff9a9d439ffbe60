#include "graphics/qz_mini_vec_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "base/rect.h"
#include "files/file.h"
#include "graphics/display_handler.h"
#include "graphics/mvec_ops.h"
#include "graphics/renderer.h"
#include "graphics/screen_host.h"
#include "graphics/texture.h"

namespace {

const float kUnitsPerFontUnit = 128.0f;
const uint8_t kEndOfGlyph = 0xFF;

// Groups 0 and 1 are the outlines; shape groups start at 2 and a stream may open one more.
const int kFirstShapeGroup = 2;
const int kLastShapeGroup = 3;
const int kOutlineSlot0 = 255;

// Layers are flushed 0 to 3, so later layers paint over earlier ones: outline 0, outline 1,
// the glyph's own colours, the text colour.
int LayerOfSlot(int slot) {
    switch (slot) {
    case 1:
        return 3;
    case 254:
        return 1;
    case 255:
        return 0;
    default:
        return 2;
    }
}

// Alpha of the line shades for one to four covered quarters.
const int kLineShadeAlpha[4] = {17, 40, 73, 128};
const int kFullCoverage = 16;

// Quarter pixels from the glyph's origin that edges may reach vertically; beyond, they are
// clipped, which keeps the start-row buckets bounded whatever the transform (4,096 pixels
// either way, well inside the 16-bit rows of the span records).
const float kRowReach = 4.0f * 4096;
// Horizontal coordinates are held within this many quarter pixels so that slopes and rounded
// positions stay finite integers; the coverage window is far narrower.
const float kXReach = 1.0e7f;
// Origins and glyph positions are held within these ranges (pixels and quarter pixels).
const float kOriginReach = float(1 << 20);
// Texts are kept as pieces only this near the origin, where moved spans stay exact.
const float kPieceReach = 16384.0f;
const int32_t kCallOrigin = 0;
const int32_t kCallColour = 1;
const int32_t kCallGlyph = 2;
// The glyphs' own colours' layer.
const int kOwnColourLayer = 2;
// Pieces kept at most, and texts remembered as seen once.
const size_t kMostPieces = 64;
const size_t kPiecesSeenOnce = 64;
// Texts drawn before one that was not kept is tried again.
const unsigned long long kPieceRetryTexts = 1000;
const int kQuarterReach = 1 << 22;

const int kFirstEdgePool = 512;
const int kFirstBucketCount = 4096;

// Calibration: each test draws two one-pixel lines in a 4 x 4 cell of the top rows of a
// texture, 128 cells to a band. Start-x and end-x offsets run from -1 to 0.75 and the y offset
// from 0 to 0.75, in quarters: 8 x 8 x 4 tests.
const int kCalibrationWidth = 800;
const int kCalibrationHeight = 512;
const int kOffsetSteps = 8;
const int kYOffsetSteps = 4;
const int kCalibrationTests = kOffsetSteps * kOffsetSteps * kYOffsetSteps;
const int kTestsPerBand = 128;
const int kCalibrationStrip = 4 * (kCalibrationTests / kTestsPerBand);
// More blank tests than this share mean lines were lost, which smaller batches may mend.
const int kBlankLimitPer128 = 75;
const int kSmallBatchVertices = 64;
// Offsets used when no test lit exactly the pixels it named.
const float kFallbackOffsetX = -0.75f;
const float kFallbackOffsetY = 0.25f;

const float kVertexDepth = 0.1f;
const float kVertexRhw = 0.5f;

int ClampedInt(float v, float limit) {
    if (std::isnan(v))
        return 0;
    return int(std::max(-limit, std::min(limit, v)));
}

// Nearest integer, halves away from zero.
int Round(float v) {
    v = std::max(-kXReach, std::min(kXReach, v));
    return int(v < 0 ? v - 0.5f : v + 0.5f);
}

float Coord(unsigned char const* p) {
    return int16_t(uint16_t(p[0] | p[1] << 8)) / kUnitsPerFontUnit;
}

TColor32 WithAlpha(TColor32 colour, int alpha) {
    colour.SetAlpha(static_cast<unsigned char>(alpha));
    return colour;
}

}  // namespace

bool TQzMiniVecDraw::TCacheKey::operator==(TCacheKey const& o) const {
    return stream == o.stream && subX == o.subX && subY == o.subY && scaleX == o.scaleX &&
           scaleY == o.scaleY && outline0 == o.outline0 && outline1 == o.outline1 &&
           italic == o.italic && rotationCos == o.rotationCos && rotationSin == o.rotationSin;
}

TQzMiniVecDraw::TQzMiniVecDraw() : mVertexSet(mVertices, kBatchVertices) {
    for (TPreScaledTransformedLitVert& v : mVertices) {
        v.mPos.z = kVertexDepth;
        v.mRhw = kVertexRhw;
        v.mSpecular = TColor32(0u);
    }
    std::memset(mLineShades, 0, sizeof mLineShades);
    std::memset(mLayerShades, 0, sizeof mLayerShades);
    std::memset(mRows, 0, sizeof mRows);
    mLineColor = mLineShades[0];
    mEdges.reserve(kFirstEdgePool);
    mBuckets.assign(kFirstBucketCount, -1);
    std::fill(mCacheHeads, mCacheHeads + kCacheBuckets, -1);
}

TQzMiniVecDraw::~TQzMiniVecDraw() {
    if (mPixels && mTarget)
        mTarget->Unlock();
    if (TDisplayHandler* handler = TDisplayHandler::GetInstance()) {
        for (TPiece const& piece : mPieces)
            handler->ReleaseSpanPiece(piece.id);
    }
}

void TQzMiniVecDraw::SetOrigin(float x, float y) {
    x = std::isnan(x) ? 0 : std::max(-kOriginReach, std::min(kOriginReach, x));
    y = std::isnan(y) ? 0 : std::max(-kOriginReach, std::min(kOriginReach, y));
    mOriginX = int(x);
    mOriginY = int(y);
    mRemainderX = int(4 * x) % 4;
    mRemainderY = int(4 * y) % 4;
}

bool TQzMiniVecDraw::Start(float x, float y, boost::shared_ptr<TTexture> target) {
    if (!target)
        TRenderer::GetInstance()->SetTexture(boost::shared_ptr<TTexture>());
    else if (mKeepingCalls)
        CommitPieceCalls();
    SetOrigin(x, y);
    if (!target && !mTarget) {
        // A text for the screen: its calls are kept until Stop, which may draw it as a piece.
        if (!mKeepingCalls && mBatchCount == 0 && !mPixels && std::fabs(x) < kPieceReach &&
            std::fabs(y) < kPieceReach)
            BeginPieceCalls();
        if (mKeepingCalls && !(std::fabs(x) < kPieceReach && std::fabs(y) < kPieceReach))
            CommitPieceCalls();
        if (mKeepingCalls) {
            TPieceCall call{};
            call.kind = kCallOrigin;
            call.a = mOriginX - mPieceOriginX;
            call.b = mOriginY - mPieceOriginY;
            call.c = mRemainderX;
            call.d = mRemainderY;
            mCalls.push_back(call);
        }
    }
    if (target == mTarget)
        return true;
    // Spans batched for the old target must not land in the new one.
    if (mTarget)
        Stop();
    else
        Flush();
    mTarget = target;
    if (mTarget)
        GetPixelAccess(mTarget);
    return true;
}

void TQzMiniVecDraw::Stop() {
    if (mKeepingCalls) {
        mKeepingCalls = false;
        if (!DrawPiece())
            RunPieceCalls();
        mCalls.clear();
    }
    Flush();
    if (mPixels) {
        mPixels = nullptr;
        if (mTarget)
            mTarget->Unlock();
        if (TScreenHost* screen = TScreenHost::GetInstance())
            screen->InvalidateScreen();
    }
    mTarget.reset();
}

bool TQzMiniVecDraw::GetPixelAccess(boost::shared_ptr<TTexture> texture) {
    if (mKeepingCalls)
        CommitPieceCalls();
    mPixels = nullptr;
    if (!texture)
        return false;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!texture->Lock(&pixels, &pitch) || !pixels) {
        WriteDbg("Text cannot be drawn into a texture that does not lock");
        return false;
    }
    AttachPixels(pixels, int(texture->GetWidth()), int(texture->GetHeight()), int(pitch));
    return true;
}

void TQzMiniVecDraw::AttachPixels(TColor32* pixels, int width, int height, int pitchPixels) {
    mPixels = reinterpret_cast<uint8_t*>(pixels);
    // A row is never written past its pitch.
    mWidth = std::max(0, std::min(width, pitchPixels));
    mHeight = std::max(0, height);
    mPitch = pitchPixels * 4;
}

void TQzMiniVecDraw::SetColor(int slot, TColor const& colour, float alpha) {
    if (slot < 0 || slot >= kColorSlots) {
        WriteDbg("Colour slot %d is outside 0 to %d", slot, kColorSlots - 1);
        return;
    }
    if (mKeepingCalls) {
        TPieceCall call{};
        call.kind = kCallColour;
        call.a = slot;
        call.f[0] = colour.r;
        call.f[1] = colour.g;
        call.f[2] = colour.b;
        call.f[3] = colour.a;
        call.f[4] = alpha;
        mCalls.push_back(call);
        return;
    }
    TColor32 c(colour);
    int a = ClampedInt(c.Alpha() * alpha, 2147483520.0f) & 255;
    for (int q = 0; q < 4; ++q)
        mLineShades[slot][q] = WithAlpha(c, (a * kLineShadeAlpha[q]) >> 8);
    TColor32* shades = mLayerShades[LayerOfSlot(slot)];
    for (int k = 0; k < kShadesPerLayer; ++k)
        shades[k] = WithAlpha(c, k < kFullCoverage ? (kFullCoverage * (k + 1) * a) >> 8
                                                   : (255 * a) >> 8);
}

void TQzMiniVecDraw::Draw(unsigned char const* stream, int x, int y) {
    if (mKeepingCalls) {
        if (!stream)
            return;
        TPieceCall call{};
        call.stream = stream;
        call.kind = kCallGlyph;
        call.a = x;
        call.b = y;
        call.f[0] = mScaleX;
        call.f[1] = mScaleY;
        call.f[2] = mRotationCos;
        call.f[3] = mRotationSin;
        call.f[4] = mOutlineWidth[0];
        call.f[5] = mOutlineWidth[1];
        call.f[6] = mItalic ? 1.0f : 0.0f;
        mCalls.push_back(call);
        return;
    }
    Rasterise(stream, x, y, true);
}

void TQzMiniVecDraw::BeginPieceCalls() {
    mKeepingCalls = true;
    mCalls.clear();
    mPieceOriginX = mOriginX;
    mPieceOriginY = mOriginY;
    std::memcpy(mPieceShades, mLayerShades, sizeof mPieceShades);
}

void TQzMiniVecDraw::CommitPieceCalls() {
    mKeepingCalls = false;
    RunPieceCalls();
    mCalls.clear();
}

void TQzMiniVecDraw::RunPieceCalls() {
    float const scaleX = mScaleX, scaleY = mScaleY, cosine = mRotationCos, sine = mRotationSin;
    float const outline0 = mOutlineWidth[0], outline1 = mOutlineWidth[1];
    bool const italic = mItalic;
    for (TPieceCall const& call : mCalls) {
        if (call.kind == kCallOrigin) {
            mOriginX = mPieceOriginX + call.a;
            mOriginY = mPieceOriginY + call.b;
            mRemainderX = call.c;
            mRemainderY = call.d;
        } else if (call.kind == kCallColour) {
            SetColor(call.a, TColor(call.f[0], call.f[1], call.f[2], call.f[3]), call.f[4]);
        } else {
            mScaleX = call.f[0];
            mScaleY = call.f[1];
            mRotationCos = call.f[2];
            mRotationSin = call.f[3];
            mOutlineWidth[0] = call.f[4];
            mOutlineWidth[1] = call.f[5];
            mItalic = call.f[6] != 0;
            Rasterise(call.stream, call.a, call.b, true);
        }
    }
    mScaleX = scaleX;
    mScaleY = scaleY;
    mRotationCos = cosine;
    mRotationSin = sine;
    mOutlineWidth[0] = outline0;
    mOutlineWidth[1] = outline1;
    mItalic = italic;
}

void TQzMiniVecDraw::PieceKey(std::vector<unsigned char>* key) const {
    // Everything the text's spans depend on besides its calls: the line offsets, the batch
    // size, and the shades its outlines and text start from (the glyphs' own colours are never
    // in a kept piece).
    key->clear();
    auto put = [key](void const* data, size_t size) {
        unsigned char const* bytes = static_cast<unsigned char const*>(data);
        key->insert(key->end(), bytes, bytes + size);
    };
    float const offsets[3] = {mStartOffsetX, mEndOffsetX, mOffsetY};
    int const modes[2] = {mBatchCapacity, mSpanLines ? 1 : 0};
    put(offsets, sizeof offsets);
    put(modes, sizeof modes);
    for (int layer : {0, 1, 3})
        put(mPieceShades[layer], sizeof mPieceShades[layer]);
    put(mCalls.data(), mCalls.size() * sizeof(TPieceCall));
}

bool TQzMiniVecDraw::DrawPiece() {
    TDisplayHandler* handler = TDisplayHandler::GetInstance();
    if (!handler || mCalls.empty())
        return false;
    PieceKey(&mKey);
    ++mPieceClock;
    for (TPiece& piece : mPieces) {
        if (piece.key == mKey) {
            if (!handler->DrawSpanPiece(piece.id, mPieceOriginX - piece.originX,
                                        mPieceOriginY - piece.originY))
                return false;
            piece.used = mPieceClock;
            return true;
        }
    }
    // A text is kept the second time it is drawn: one that changes every frame never is. One
    // the back-end would not keep (cut by the clip, say) is tried again only some texts later.
    auto seen = std::find_if(mSeenOnce.begin(), mSeenOnce.end(),
                             [this](TSeenText const& text) { return text.key == mKey; });
    if (seen == mSeenOnce.end()) {
        TSeenText text = {mKey, 0};
        if (mSeenOnce.size() < kPiecesSeenOnce) {
            mSeenOnce.push_back(text);
        } else {
            mSeenOnce[mNextSeen] = text;
            mNextSeen = (mNextSeen + 1) % kPiecesSeenOnce;
        }
        return false;
    }
    if (seen->retryAt > mPieceClock)
        return false;
    seen->retryAt = mPieceClock + kPieceRetryTexts;
    if (!handler->BeginSpanPiece())
        return false;
    mPieceUnsure = false;
    RunPieceCalls();
    Flush();
    int id = handler->EndSpanPiece();
    if (id < 0) {
        // Perhaps the back-end's room is full: the piece drawn longest ago makes room.
        ReleaseOldestPiece();
        return true;
    }
    if (mPieceUnsure) {
        handler->ReleaseSpanPiece(id);
        return true;
    }
    seen->key.clear();
    if (mPieces.size() >= kMostPieces)
        ReleaseOldestPiece();
    mPieces.push_back(TPiece{mKey, id, mPieceOriginX, mPieceOriginY, mPieceClock});
    return true;
}

void TQzMiniVecDraw::ReleaseOldestPiece() {
    TDisplayHandler* handler = TDisplayHandler::GetInstance();
    if (mPieces.empty() || !handler)
        return;
    auto oldest = std::min_element(
        mPieces.begin(), mPieces.end(),
        [](TPiece const& a, TPiece const& b) { return a.used < b.used; });
    handler->ReleaseSpanPiece(oldest->id);
    mPieces.erase(oldest);
}

void TQzMiniVecDraw::Rasterise(unsigned char const* stream, int x, int y, bool cache) {
    if (mKeepingCalls)
        CommitPieceCalls();
    if (!stream)
        return;
    int qx = mRemainderX + std::max(-kQuarterReach, std::min(kQuarterReach, x));
    mQuarterY = mRemainderY + std::max(-kQuarterReach, std::min(kQuarterReach, y));
    mGlyphX = qx >> 2;
    mSubX = qx & 3;

    if (cache) {
        TCacheKey key = {stream,           mSubX,           mQuarterY & 3, mScaleX,
                         mScaleY,          mOutlineWidth[0], mOutlineWidth[1], mItalic,
                         mRotationCos,     mRotationSin};
        int found = FindEntry(key);
        if (found >= 0) {
            Replay(mEntries[found]);
            return;
        }
        BeginRecording(key);
    }
    mStreamColours = false;
    size_t entry = mEntries.size() - 1;
    Parse(stream);
    if (mRecording) {
        AppendRecord(TSpanRecord{0, 0, 0, kEndOfGlyph, 0});
        // Abandoned, the entry is gone; else it is the last.
        if (mRecording && entry < mEntries.size())
            mEntries[entry].setsColours = mStreamColours;
        mRecording = false;
    }
}

void TQzMiniVecDraw::Parse(unsigned char const* stream) {
    mEdges.clear();
    SetColor(0, TColor(0, 0, 0, 0), 1);
    mLowRow = 99999;
    mHighRow = -99999;
    mGroup = kFirstShapeGroup;
    int colourCount = 0;
    int colourBase = 0;
    int fills[2] = {0, 0};
    float penX = 0, penY = 0;

    unsigned char const* p = stream;
    for (;;) {
        int op = *p++;
        switch (op) {
        case kOpGroup:
            // A stream holds at most two shape groups; further groups merge into the second.
            mGroup = std::min(mGroup + 1, kLastShapeGroup);
            colourBase = colourCount;
            fills[0] = fills[1] = 0;
            break;
        case kOpFill1:
        case kOpFill2:
            fills[op - kOpFill1] = *p ? std::min(colourBase + *p, kColorSlots - 1) : 0;
            ++p;
            break;
        case kOpMove:
            penX = Coord(p);
            penY = Coord(p + 2);
            p += 4;
            break;
        case kOpLine: {
            float x = Coord(p), y = Coord(p + 2);
            p += 4;
            Segment(penX, penY, x, y, fills);
            penX = x;
            penY = y;
            break;
        }
        case kOpCurve: {
            float qx = Coord(p), qy = Coord(p + 2);
            float x = Coord(p + 4), y = Coord(p + 6);
            p += 8;
            float ax = penX - 2 * qx + x, ay = penY - 2 * qy + y;
            float bx = 2 * (qx - penX), by = 2 * (qy - penY);
            float lastX = penX, lastY = penY;
            for (int i = 1; i <= 3; ++i) {
                float t = i / 3.0f;
                // The last piece ends exactly on the end point, so the next edge joins it.
                float px = i == 3 ? x : (ax * t + bx) * t + penX;
                float py = i == 3 ? y : (ay * t + by) * t + penY;
                Segment(lastX, lastY, px, py, fills);
                lastX = px;
                lastY = py;
            }
            penX = x;
            penY = y;
            break;
        }
        case kOpColor:
            // A replay sets these slots again (ReplayColours).
            mStreamColours = true;
            mPieceUnsure = true;
            StreamColour(&colourCount, p);
            p += 3;
            break;
        case kOpEnd:
            Fill();
            return;
        default:
            WriteDbg("Glyph stream holds an unknown command %d; drawing what came before", op);
            Fill();
            return;
        }
    }
}

void TQzMiniVecDraw::Segment(float x0, float y0, float x1, float y1, int const* fills) {
    if (mOutlineWidth[0] != 0) {
        SetEdgeOutline(x0, y0, x1, y1, 0);
        if (mOutlineWidth[1] != 0)
            SetEdgeOutline(x0, y0, x1, y1, 1);
    }
    SetEdge(x0, y0, x1, y1, fills, mGroup);
}

void TQzMiniVecDraw::SetEdge(float x0, float y0, float x1, float y1, int const* fills,
                             int group) {
    if (mKeepingCalls)
        CommitPieceCalls();
    if (mItalic) {
        x0 -= y0 / 3;
        x1 -= y1 / 3;
    }
    x0 *= mScaleX;
    y0 *= mScaleY;
    x1 *= mScaleX;
    y1 *= mScaleY;
    // Any turn but the identity, including a half turn (sine 0, cosine -1).
    if (mRotationSin != 0 || mRotationCos != 1) {
        float rx0 = x0 * mRotationCos - y0 * mRotationSin;
        float ry0 = x0 * mRotationSin + y0 * mRotationCos;
        float rx1 = x1 * mRotationCos - y1 * mRotationSin;
        float ry1 = x1 * mRotationSin + y1 * mRotationCos;
        x0 = rx0;
        y0 = ry0;
        x1 = rx1;
        y1 = ry1;
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    bool upward = y1 < y0;
    if (upward) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Clip to the rows the buckets can hold; only the rows inside decide the fill there.
    if (y1 < -kRowReach || y0 > kRowReach)
        return;
    if (y0 < -kRowReach) {
        x0 += (x1 - x0) * (-kRowReach - y0) / (y1 - y0);
        y0 = -kRowReach;
    }
    if (y1 > kRowReach) {
        x1 -= (x1 - x0) * (y1 - kRowReach) / (y1 - y0);
        y1 = kRowReach;
    }
    x0 = std::max(-kXReach, std::min(kXReach, x0));
    x1 = std::max(-kXReach, std::min(kXReach, x1));

    int top = int(std::floor(y0));
    int bottom = int(std::floor(y1));
    if (top == bottom)
        return;
    TEdge edge;
    edge.xTop = x0;
    edge.yTop = y0;
    edge.xBottom = x1;
    edge.yBottom = y1;
    edge.x = 0;
    edge.step = 0;
    edge.nextInBucket = -1;
    int colour = fills[0] ? fills[0] : fills[1];
    // An outline edge's colour only says which way it winds.
    if (group < kFirstShapeGroup && !upward)
        colour = 0;
    edge.colour = uint8_t(colour);
    edge.group = uint8_t(std::max(0, std::min(group, kLastShapeGroup)));
    mEdges.push_back(edge);
    mLowRow = std::min(mLowRow, top);
    mHighRow = std::max(mHighRow, bottom);
}

void TQzMiniVecDraw::SetEdgeOutline(float x0, float y0, float x1, float y1, int outline) {
    if (outline < 0 || outline > 1)
        return;
    float dx = x1 - x0, dy = y1 - y0;
    float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    float w = 4 * mOutlineWidth[outline];
    float p = w / mScaleX * (dx / length);
    float q = w / mScaleY * (dy / length);
    // The segment widened by w to both sides, with pointed caps reaching w beyond each end.
    float const hexagon[6][2] = {
        {x0 + q, y0 - p}, {x0 - p, y0 - q}, {x0 - q, y0 + p},
        {x1 - q, y1 + p}, {x1 + p, y1 + q}, {x1 + q, y1 - p},
    };
    int const fills[2] = {1, 0};
    for (int i = 0; i < 6; ++i) {
        int j = (i + 1) % 6;
        SetEdge(hexagon[i][0], hexagon[i][1], hexagon[j][0], hexagon[j][1], fills, outline);
    }
}

void TQzMiniVecDraw::Fill() {
    mCurrentSlot = 0;
    mLineColor = mLineShades[0];
    mLayer = LayerOfSlot(0);
    mActive.clear();
    int lastPixelRow = mQuarterY >> 2;
    if (!mEdges.empty()) {
        size_t count = size_t(mHighRow - mLowRow + 1);
        if (count > mBuckets.size()) {
            size_t capacity = mBuckets.size();
            while (capacity < count)
                capacity *= 2;
            mBuckets.assign(capacity, -1);
        }
        for (size_t i = 0; i < mEdges.size(); ++i) {
            int b = int(std::floor(mEdges[i].yTop)) - mLowRow;
            mEdges[i].nextInBucket = mBuckets[b];
            mBuckets[b] = int(i);
        }

        for (int b = 0; b < int(count); ++b) {
            int rowY = mLowRow + b;
            int quarterRow = mQuarterY + rowY;

            mActive.erase(std::remove_if(mActive.begin(), mActive.end(),
                                         [&](int e) { return mEdges[e].yBottom < rowY; }),
                          mActive.end());
            for (int e : mActive)
                mEdges[e].x += mEdges[e].step;
            // Insertion sort: the list was sorted a row ago and edges rarely cross.
            for (size_t i = 1; i < mActive.size(); ++i) {
                int e = mActive[i];
                float x = mEdges[e].x;
                size_t j = i;
                for (; j > 0 && mEdges[mActive[j - 1]].x > x; --j)
                    mActive[j] = mActive[j - 1];
                mActive[j] = e;
            }
            for (int e = mBuckets[b]; e >= 0; e = mEdges[e].nextInBucket) {
                TEdge& edge = mEdges[e];
                edge.step = (edge.xBottom - edge.xTop) / (edge.yBottom - edge.yTop);
                edge.x = edge.xTop + (rowY - edge.yTop) * edge.step + mSubX;
                size_t at = 0;
                while (at < mActive.size() && mEdges[mActive[at]].x < edge.x)
                    ++at;
                mActive.insert(mActive.begin() + at, e);
            }
            mBuckets[b] = -1;

            Walk(rowY);
            lastPixelRow = quarterRow >> 2;
            if ((quarterRow & 3) == 3)
                HLineBatchFlush(lastPixelRow);
        }
    }
    HLineBatchFlush(lastPixelRow);
}

void TQzMiniVecDraw::Walk(int rowY) {
    // States of the outlines and shape groups (a colour slot, or 0) and the outlines' windings.
    int state[kLastShapeGroup + 1] = {0, 0, 0, 0};
    int winding[2] = {0, 0};
    // The pending span [s, e] in quarter x, both ends inclusive; empty while s == e.
    int s = 0, e = 0;
    for (int index : mActive) {
        TEdge const& edge = mEdges[index];
        // An edge counts in the rows below its upper end.
        if (!(edge.yTop < rowY))
            continue;
        int left = 0;
        for (int g = mGroup; g >= 0; --g) {
            if (state[g]) {
                left = state[g];
                break;
            }
        }
        int x = Round(edge.x);
        if (left == 0) {
            if (s != e)
                Output(s, e);
            s = x;
        } else if (left != mCurrentSlot) {
            if (s != e)
                Output(s, e);
            s = e;
            mCurrentSlot = left;
            mLineColor = mLineShades[left];
            mLayer = LayerOfSlot(left);
        }
        int g = edge.group;
        if (g < kFirstShapeGroup) {
            winding[g] += edge.colour ? 1 : -1;
            state[g] = winding[g] ? kOutlineSlot0 - g : 0;
        } else {
            state[g] = state[g] == edge.colour ? 0 : edge.colour;
        }
        e = x;
    }
    if (s != e)
        Output(s, e);
}

void TQzMiniVecDraw::Output(int s, int e) {
    // Quarter positions from the window's left edge; the span covers [a, b).
    int a = s + 4 * kCellOrigin;
    int b = e + 4 * kCellOrigin + 1;
    if (b <= 0 || a >= 4 * kCells)
        return;
    a = std::max(a, 0);
    b = std::min(b, 4 * kCells);
    int first = a >> 2, last = b >> 2;
    int16_t* row = mRows[mLayer];
    row[first] += 4 - (a & 3);
    row[first + 1] += a & 3;
    row[last] += (b & 3) - 4;
    row[last + 1] -= b & 3;
    mLowCell = std::min(mLowCell, first);
    mHighCell = std::max(mHighCell, last);
    mLayerUsed[mLayer] = true;
}

void TQzMiniVecDraw::HLineBatchFlush(int y) {
    if (mKeepingCalls)
        CommitPieceCalls();
    if (mLowCell <= mHighCell) {
        int relativeRow = y - (mQuarterY >> 2);
        for (int layer = 0; layer < kLayers; ++layer) {
            if (!mLayerUsed[layer])
                continue;
            mLayerUsed[layer] = false;
            int16_t* row = mRows[layer];
            int sum = 0, coverage = 0, start = 0;
            for (int c = mLowCell; c <= mHighCell + 1; ++c) {
                sum += row[c];
                row[c] = 0;
                if (sum == coverage)
                    continue;
                if (coverage > 0 && start < kCells) {
                    // The glyphs' own colours depend on more than the text's calls.
                    if (layer == kOwnColourLayer)
                        mPieceUnsure = true;
                    int end = std::min(c, kCells);
                    int shade = std::min(coverage, kShadesPerLayer) - 1;
                    EmitSpan(start - kCellOrigin + mGlyphX + mOriginX,
                             end - kCellOrigin + mGlyphX + mOriginX, y + mOriginY,
                             mLayerShades[layer][shade]);
                    if (mRecording)
                        AppendRecord(TSpanRecord{int16_t(start - kCellOrigin),
                                                 int16_t(end - kCellOrigin), int16_t(relativeRow),
                                                 uint8_t(shade), uint8_t(layer)});
                }
                coverage = sum;
                start = c;
            }
        }
    }
    mLowCell = kCells - 1;
    mHighCell = 0;
}

void TQzMiniVecDraw::EmitSpan(int x0, int x1, int row, TColor32 colour) {
    TPreScaledTransformedLitVert* v = mVertices + mBatchCount;
    v[0].mPos.x = float(x0) + mStartOffsetX;
    v[0].mPos.y = float(row) + mOffsetY;
    v[0].mDiffuse = colour;
    v[1].mPos.x = float(x1) + mEndOffsetX;
    v[1].mPos.y = float(row) + mOffsetY;
    v[1].mDiffuse = colour;
    mBatchCount += 2;
    if (mBatchCount + 2 > mBatchCapacity)
        Flush();
}

void TQzMiniVecDraw::HLine(int x0, int x1, int y) {
    if (mKeepingCalls)
        CommitPieceCalls();
    if (!mSpanLines)
        return;
    if (mBatchCapacity - mBatchCount <= 6)
        Flush();
    int row = (y >> 2) + mOriginY;
    int first = (x0 >> 2) + mOriginX;
    int last = (x1 >> 2) + mOriginX;
    if (first == last) {
        int quarters = (x1 & 3) - (x0 & 3) + 1;
        if (quarters >= 1 && quarters <= 4)
            EmitSpan(first, first + 1, row, mLineColor[quarters - 1]);
        return;
    }
    if (last < first)
        return;
    int firstQuarters = 4 - (x0 & 3);
    int lastQuarters = (x1 & 3) + 1;
    int fullFrom = first + 1, fullTo = last;  // full pixels [fullFrom, fullTo)
    if (firstQuarters == 4)
        fullFrom = first;
    else
        EmitSpan(first, first + 1, row, mLineColor[firstQuarters - 1]);
    if (lastQuarters == 4)
        fullTo = last + 1;
    if (fullTo > fullFrom)
        EmitSpan(fullFrom, fullTo, row, mLineColor[3]);
    if (lastQuarters != 4)
        EmitSpan(last, last + 1, row, mLineColor[lastQuarters - 1]);
}

void TQzMiniVecDraw::Flush() {
    if (mKeepingCalls)
        CommitPieceCalls();
    if (mBatchCount == 0)
        return;
    if (mTarget || mPixels) {
        FlushToPixelBuffer();
    } else {
        mVertexSet.SetCount(unsigned(mBatchCount));
        TRenderer::GetInstance()->DrawVertices(TRenderer::kDrawLines, mVertexSet);
    }
    mBatchCount = 0;
}

void TQzMiniVecDraw::FlushToPixelBuffer() {
    if (!mPixels)
        return;
    for (int i = 0; i + 1 < mBatchCount; i += 2) {
        TPreScaledTransformedLitVert const& v0 = mVertices[i];
        TPreScaledTransformedLitVert const& v1 = mVertices[i + 1];
        int row = int(v0.mPos.y - mOffsetY);
        if (row < 0 || row >= mHeight)
            continue;
        int left = int(v0.mPos.x - mStartOffsetX);
        if (left >= mWidth)
            continue;
        left = std::max(left, 0);
        int right = std::min(int(v1.mPos.x - mEndOffsetX), mWidth);
        TColor32 colour = v0.mDiffuse;
        int a = colour.Alpha();
        int b = colour.Blue(), g = colour.Green(), r = colour.Red();
        uint8_t* p = mPixels + size_t(row) * size_t(mPitch) + size_t(left) * 4;
        // Bytes lie blue, green, red, alpha; the alpha byte is left as it was.
        for (int x = left; x < right; ++x, p += 4) {
            p[0] = uint8_t((p[0] * (255 - a) + b * a) / 255);
            p[1] = uint8_t((p[1] * (255 - a) + g * a) / 255);
            p[2] = uint8_t((p[2] * (255 - a) + r * a) / 255);
        }
    }
}

void TQzMiniVecDraw::StreamColour(int* count, unsigned char const* rgb) {
    *count = std::min(*count + 1, kColorSlots - 1);
    SetColor(*count, TColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1), 1);
}

void TQzMiniVecDraw::ReplayColours(unsigned char const* stream) {
    SetColor(0, TColor(0, 0, 0, 0), 1);
    int count = 0;
    for (unsigned char const* p = stream;;) {
        switch (*p++) {
        case kOpGroup:
            break;
        case kOpFill1:
        case kOpFill2:
            p += 1;
            break;
        case kOpMove:
        case kOpLine:
            p += 4;
            break;
        case kOpCurve:
            p += 8;
            break;
        case kOpColor:
            StreamColour(&count, p);
            p += 3;
            break;
        default:
            // The end, or a command the parse stopped at as well.
            return;
        }
    }
}

void TQzMiniVecDraw::Replay(TCacheEntry const& entry) {
    if (entry.setsColours) {
        // The slots become what the parse left, before the spans take their shades.
        mPieceUnsure = true;
        ReplayColours(entry.key.stream);
    }
    int block = entry.block, index = entry.index;
    int rowBase = (mQuarterY >> 2) + mOriginY;
    int xBase = mGlyphX + mOriginX;
    for (;;) {
        if (index == kSpanBlockRecords) {
            ++block;
            index = 0;
        }
        TSpanRecord const& record = mBlocks[block][index++];
        if (record.shade == kEndOfGlyph)
            return;
        if (record.layer == kOwnColourLayer)
            mPieceUnsure = true;
        EmitSpan(record.left + xBase, record.right + xBase, record.row + rowBase,
                 mLayerShades[record.layer][record.shade]);
    }
}

int TQzMiniVecDraw::FindEntry(TCacheKey const& key) const {
    int bucket = int(reinterpret_cast<uintptr_t>(key.stream) % kCacheBuckets);
    for (int e = mCacheHeads[bucket]; e >= 0; e = mEntries[e].next) {
        if (mEntries[e].key == key)
            return e;
    }
    return -1;
}

size_t TQzMiniVecDraw::GetCacheBytes() const {
    size_t records = size_t(mBlock) * kSpanBlockRecords + size_t(mBlockNext);
    return records * sizeof(TSpanRecord) + mEntries.size() * sizeof(TCacheEntry);
}

void TQzMiniVecDraw::BeginRecording(TCacheKey const& key) {
    if (GetCacheBytes() + sizeof(TCacheEntry) > mCacheBudget)
        ClearCache();
    int bucket = int(reinterpret_cast<uintptr_t>(key.stream) % kCacheBuckets);
    mEntries.push_back(TCacheEntry{key, mBlock, mBlockNext, mCacheHeads[bucket], false});
    mCacheHeads[bucket] = int(mEntries.size()) - 1;
    mRecording = true;
}

void TQzMiniVecDraw::AppendRecord(TSpanRecord const& record) {
    if (GetCacheBytes() + sizeof(TSpanRecord) > mCacheBudget) {
        AbandonRecording();
        return;
    }
    if (mBlockNext == kSpanBlockRecords) {
        ++mBlock;
        mBlockNext = 0;
    }
    if (mBlock == int(mBlocks.size()))
        mBlocks.emplace_back(new TSpanRecord[kSpanBlockRecords]);
    mBlocks[mBlock][mBlockNext++] = record;
}

void TQzMiniVecDraw::AbandonRecording() {
    // The cache is full: start it afresh, so the next draw of this glyph records it into an
    // empty store. One that does not fit even then is always scan-converted.
    mRecording = false;
    ClearCache();
}

void TQzMiniVecDraw::ClearCache() {
    mEntries.clear();
    std::fill(mCacheHeads, mCacheHeads + kCacheBuckets, -1);
    // Blocks stay allocated for reuse; they never exceed the budget.
    mBlock = 0;
    mBlockNext = 0;
}

void TQzMiniVecDraw::SetCalibrationOffsets(int test) {
    mStartOffsetX = float((test / kOffsetSteps) % kOffsetSteps) * 0.25f - 1;
    mEndOffsetX = float(test % kOffsetSteps) * 0.25f - 1;
    mOffsetY = float(test / (kOffsetSteps * kOffsetSteps)) * 0.25f;
}

void TQzMiniVecDraw::Calibrate() {
    if (mKeepingCalls)
        CommitPieceCalls();
    TRenderer* renderer = TRenderer::GetInstance();
    // The test texture is drawn through the back buffer, which must hold all of it.
    TRect display;
    renderer->GetViewport(&display);
    if (display.right - display.left < kCalibrationWidth ||
        display.bottom - display.top < kCalibrationHeight) {
        WriteDbg("Line calibration needs a display of at least %d x %d; the default line "
                 "offsets stay", kCalibrationWidth, kCalibrationHeight);
        return;
    }
    mSpanLines = true;
    boost::shared_ptr<TTexture> texture =
        TTexture::Create(kCalibrationWidth, kCalibrationHeight, true);
    if (!texture) {
        WriteDbg("Line calibration: no test texture; the default line offsets stay");
        mSpanLines = false;
        return;
    }
    boost::shared_ptr<TTexture> screen;
    TURect const strip(0, 0, kCalibrationWidth, kCalibrationStrip);
    bool matched[kCalibrationTests] = {};
    uint32_t score[kCalibrationTests] = {};
    int blank = 0;
    // What is measured is the driver's lines, not what the back-end may send in their place.
    TDisplayHandler* handler = TDisplayHandler::GetInstance();
    TDisplayHandler::ESpanDrawing spans =
        handler ? handler->GetSpanDrawing() : TDisplayHandler::kSpansAsLines;
    if (handler)
        handler->SetSpanDrawing(TDisplayHandler::kSpansAsLines);
    if (renderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque)) {
        renderer->FillRect(strip, TColor(0, 0, 0, 1), screen);
        renderer->Begin2d();
        SetColor(0, TColor(1, 1, 1, 1), 1);
        mLineColor = mLineShades[0];
        Start(0, 0, screen);
        // Test i lights pixel (1, 1) and pixel (2, 2) of its cell, one line each.
        for (int i = 0; i < kCalibrationTests; ++i) {
            int x = 16 * (i % kTestsPerBand), y = 16 * (i / kTestsPerBand);
            SetCalibrationOffsets(i);
            HLine(x + 4, x + 7, y + 4);
            HLine(x + 8, x + 11, y + 8);
        }
        Stop();
        renderer->End2d();
        renderer->EndRenderTarget();

        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (texture->Lock(&pixels, &pitch) && pixels && pitch >= unsigned(kCalibrationWidth)) {
            for (int i = 0; i < kCalibrationTests; ++i) {
                int x = 4 * (i % kTestsPerBand), y = 4 * (i / kTestsPerBand);
                auto colour = [&](int dx, int dy) {
                    return pixels[size_t(y + dy) * pitch + size_t(x + dx)].value & 0xFFFFFFu;
                };
                auto lit = [&](int dx, int dy) { return colour(dx, dy) != 0; };
                if (lit(0, 1))
                    continue;
                bool strays = lit(2, 1) || lit(1, 0) || lit(1, 2) || lit(3, 2) || lit(2, 3);
                if (!lit(1, 1) && !strays && !lit(2, 2)) {
                    ++blank;
                } else if (lit(1, 1) && lit(2, 2) && !strays) {
                    matched[i] = true;
                    score[i] = colour(1, 1) + colour(2, 2);
                }
            }
            texture->Unlock();
        }
    }

    if (handler)
        handler->SetSpanDrawing(spans);

    // A match whose neighbouring offsets fail sits on a tie of the line rule, where lines at
    // other positions may gain or lose an end pixel: the pick is the match with the most
    // matching neighbours, then the best score.
    int best = -1, bestNeighbours = -1;
    uint32_t bestScore = 0;
    for (int i = 0; i < kCalibrationTests; ++i) {
        if (!matched[i])
            continue;
        int s = (i / kOffsetSteps) % kOffsetSteps, e = i % kOffsetSteps;
        int y = i / (kOffsetSteps * kOffsetSteps);
        auto at = [&](int ns, int ne, int ny) {
            return ns >= 0 && ns < kOffsetSteps && ne >= 0 && ne < kOffsetSteps && ny >= 0 &&
                   ny < kYOffsetSteps &&
                   matched[(ny * kOffsetSteps + ns) * kOffsetSteps + ne];
        };
        int neighbours = at(s - 1, e, y) + at(s + 1, e, y) + at(s, e - 1, y) + at(s, e + 1, y) +
                         at(s, e, y - 1) + at(s, e, y + 1);
        bool better = neighbours > bestNeighbours ||
                      (neighbours == bestNeighbours &&
                       (IsMacATIRadeonHD2400() ? score[i] > bestScore : score[i] >= bestScore));
        if (better) {
            best = i;
            bestNeighbours = neighbours;
            bestScore = score[i];
        }
    }
    if (best >= 0) {
        SetCalibrationOffsets(best);
    } else {
        WriteDbg("Line calibration: no offsets light exactly the pixels asked for (%d blank)",
                 blank);
        mStartOffsetX = mEndOffsetX = kFallbackOffsetX;
        mOffsetY = kFallbackOffsetY;
        if (blank * 128 > kBlankLimitPer128 * kCalibrationTests &&
            mBatchCapacity != kSmallBatchVertices) {
            mSpanLines = false;
            mBatchCapacity = kSmallBatchVertices;
            Calibrate();
        }
    }
    renderer->FillRect(strip, TColor(0, 0, 0, 0), screen);
}

namespace {

char const kCalibrationMagic[] = "line calibration 1\n";
// A kept calibration is a few hundred bytes; anything much longer is not one.
const long kCalibrationFileLimit = 4096;

// A kept offset: a step of the measured grid, or the fallback.
bool ValidOffset(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high &&
           std::fabs(value * 4 - std::round(value * 4)) < 1e-4f;
}

std::string CalibrationValues(int spanLines, int batch, float startX, float endX, float y) {
    char values[128];
    std::snprintf(values, sizeof values, "span lines %d\nbatch %d\noffsets %g %g %g\n",
                  spanLines, batch, double(startX), double(endX), double(y));
    return values;
}

}  // namespace

std::string TQzMiniVecDraw::CalibrationKey() const {
    TRect display;
    TRenderer::GetInstance()->GetViewport(&display);
    char size[64];
    std::snprintf(size, sizeof size, "display %d x %d\n", int(display.right - display.left),
                  int(display.bottom - display.top));
    return kCalibrationMagic + GLDriverIdentity() + size;
}

bool TQzMiniVecDraw::ReadCalibration(str file, std::string const& key) {
    TFile in;
    if (!in.Open(file, kFileRead)) {
        return false;
    }
    long size = in.Size();
    std::string text;
    if (size > 0 && size <= kCalibrationFileLimit) {
        text.resize(size_t(size));
        text.resize(in.Read(&text[0], (unsigned long)size));
    }
    in.Close();
    if (text.compare(0, std::strlen(kCalibrationMagic), kCalibrationMagic) != 0) {
        WriteDbg("Line calibration: %s is damaged; measuring again", file.c_str());
        return false;
    }
    if (text.compare(0, key.size(), key) != 0) {
        // Another driver or display size: not an error, only out of date.
        return false;
    }
    int spanLines = -1, batch = 0;
    float startX = NAN, endX = NAN, y = NAN;
    std::string rest = text.substr(key.size());
    // The values must read back exactly as they are written: a cut or edited line is damage.
    if (std::sscanf(rest.c_str(), "span lines %d\nbatch %d\noffsets %f %f %f", &spanLines,
                    &batch, &startX, &endX, &y) != 5 ||
        rest != CalibrationValues(spanLines, batch, startX, endX, y) ||
        (spanLines != 0 && spanLines != 1) ||
        (batch != kBatchVertices && batch != kSmallBatchVertices) ||
        !ValidOffset(startX, -1, 0.75f) || !ValidOffset(endX, -1, 0.75f) ||
        !ValidOffset(y, 0, 0.75f)) {
        WriteDbg("Line calibration: %s is damaged; measuring again", file.c_str());
        return false;
    }
    mSpanLines = spanLines != 0;
    mBatchCapacity = batch;
    mStartOffsetX = startX;
    mEndOffsetX = endX;
    mOffsetY = y;
    return true;
}

void TQzMiniVecDraw::WriteCalibration(str file, std::string const& key) const {
    std::string text =
        key + CalibrationValues(mSpanLines ? 1 : 0, mBatchCapacity, mStartOffsetX, mEndOffsetX,
                                mOffsetY);
    TFile::ReplaceFile(file, text.data(), (unsigned long)text.size());
}

bool TQzMiniVecDraw::CalibrateWithCache(str file) {
    if (TFile::TranslateResource(file, false).length() == 0) {
        Calibrate();
        return false;
    }
    std::string key = CalibrationKey();
    if (ReadCalibration(file, key)) {
        return true;
    }
    Calibrate();
    // Only a finished measurement is kept: without span lines the display was too small or
    // the test texture could not be made, which the next start may not meet again.
    if (mSpanLines) {
        WriteCalibration(file, key);
    }
    return false;
}

void DrawBox(TQzMiniVecDraw* draw, int x0, int y0, int x1, int y1, int x, int y) {
    if (!draw)
        return;
    // Coordinates are whole font units, stored in 1/128 units as 16-bit values.
    auto put = [](unsigned char*& p, int op, int px, int py) {
        const int kLimit = 255;
        int ux = std::max(-kLimit, std::min(kLimit, px)) * 128;
        int uy = std::max(-kLimit, std::min(kLimit, py)) * 128;
        *p++ = uint8_t(op);
        *p++ = uint8_t(ux & 0xFF);
        *p++ = uint8_t((ux >> 8) & 0xFF);
        *p++ = uint8_t(uy & 0xFF);
        *p++ = uint8_t((uy >> 8) & 0xFF);
    };
    unsigned char stream[2 + 5 * 5 + 1];
    unsigned char* p = stream;
    *p++ = kOpFill1;
    *p++ = 1;
    put(p, kOpMove, x0, y0);
    put(p, kOpLine, x1, y0);
    put(p, kOpLine, x1, y1);
    put(p, kOpLine, x0, y1);
    put(p, kOpLine, x0, y0);
    *p = kOpEnd;
    // The stream lives on this stack frame, whose address says nothing about the box it
    // holds: a box is scan-converted every time rather than recorded under that address.
    draw->Rasterise(stream, x, y, false);
}
