// Animated textures: one sheet image holding many frames, with each frame's rectangle,
// registration point, named anchors, optional transform and alpha, and the Lua text of the
// animation's functions. The description comes from an XML "sequence" document or a binary
// ".anm" file; the sheet (and an optional mask) loads as an ordinary texture. Every sprite that
// shows the animation shares one texture and sets its current frame before each use.
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "graphics/texture.h"

struct TCompiledText;

// A frame transform whose a is this value is no transform at all.
constexpr float kNoFrameTransform = -10000000.0f;

struct TAnimationAnchor {
    str name;
    int x = 0;
    int y = 0;
};

struct TAnimationFrame {
    str name;
    // The frame's rectangle in the sheet, from its top-left corner.
    int x = 0, y = 0, width = 0, height = 0;
    // Relative to the frame's top-left corner.
    int regX = 0, regY = 0;
    std::vector<TAnimationAnchor> anchors;
    // a, b, c, d, tx, ty: the rows (a, b, 0), (c, d, 0), (tx, ty, 1).
    float transform[6] = {kNoFrameTransform, 0, 0, 0, 0, 0};
    float alpha = 1.0f;

    bool HasTransform() const { return transform[0] != kNoFrameTransform; }
};

struct TAnimation {
    str name;
    str source;
    // As given to Get, before any extension was tried; named in messages.
    str animationFile;
    str image;
    str mask;
    // The animation file's folder, up to and including its last separator.
    str path;
    str script;
    // -1 for none.
    int currentFrame = 0;
    int regX = 0, regY = 0;
    int imageWidth = 0, imageHeight = 0;
    std::vector<TAnimationFrame> frames;
};

class TAnimatedTexture : public TTexture {
public:
    // The texture shared under GetHandle(animation, image, mask), loaded on first use. Empty
    // image or mask arguments leave the file's choice. Empty on failure.
    static boost::shared_ptr<TAnimatedTexture> Get(str animation, str image, str mask);
    static str GetHandle(str animation, str image, str mask);
    static boost::shared_ptr<TAnimatedTexture> InternalGet(str handle);
    static boost::shared_ptr<TAnimatedTexture> InternalNew(str animation, str image, str mask);
    static int ClassId();

    explicit TAnimatedTexture(str animation);
    ~TAnimatedTexture() override;

    char const* GetTypeName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(int classId) const override;

    using TTexture::DrawSprite;
    // Draws the current frame with its registration point at the origin of the TDrawSpec.
    void DrawSprite(TDrawSpec const& spec) override;
    // The current frame's size; 0 without a current frame.
    unsigned int GetWidth() const override;
    unsigned int GetHeight() const override;

    // Finds the animation file (as named, then with ".xml", then with ".anm") and reads it;
    // non-empty arguments replace the sheet and mask it names.
    bool ParseAnimation(str image, str mask);
    bool ParseFromXML(str file);
    bool ParseFromANM(str file);
    // Loads the sheet beside the animation file, else by its own name.
    bool LoadTextures();
    // Plays every frame in order, 60 ms apart.
    void SetDefaultScript();

    str GetScript() const { return mAnimation->script; }
    // The script's compile, shared by every sprite that runs it.
    TCompiledText* GetScriptCode() const { return mScriptCode.get(); }
    str GetPath() const { return mAnimation->path; }
    int GetNumFrames() const { return int(mAnimation->frames.size()); }
    int GetCurrentFrame() const { return mAnimation->currentFrame; }
    // Only -1 (none) to count - 1 take effect.
    void SetCurrentFrame(int frame);
    TAnimation const& GetAnimation() const { return *mAnimation; }

    // Rectangles are (0, 0, 0, 0) and points (0, 0) for a frame outside 0 .. count - 1.
    TRect GetFrameRect(int frame) const;
    // The frame's rectangle relative to its registration point.
    TRect GetBoundingBox(int frame) const;
    // The union of every frame's box.
    TRect GetAnimationBoundingBox() const;
    TPoint GetRegistrationPoint(int frame) const;
    // The image's own registration point.
    TPoint GetRegistrationPoint() const;
    // The first anchor of the name; x and y may be null. False when there is none.
    bool GetAnchorPoint(int frame, str name, int* x, int* y) const;
    bool GetAnchorPoint(str name, int* x, int* y) const;

private:
    TAnimationFrame const* Frame(int frame) const;

    TAnimation* mAnimation;
    std::unique_ptr<TCompiledText> mScriptCode;
};
