// The wardrobe as the menu opens it (DoModal of "scripts/yozscloset.lua") on the committed
// paper-doll folder, under Xvfb, with the platform timer moved by hand; and the pixel helpers
// its tests compare sheets and pictures with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/yozs_closet.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "people/paper_doll.h"
#include "play/game_window_fixture.h"
#include "ui/button.h"

namespace closettest {


inline constexpr char const kDoll[] = "downloads/_default/paperdoll/";
inline constexpr char const kScreen[] = "scripts/yozscloset.lua";
inline constexpr char const kLoader[] = "scripts/closetloader.lua";
inline constexpr char const kTip[] = "scripts/bigok.lua";

inline std::string Closet(char const* folderAndItem) {
    return std::string(kDoll) + folderAndItem + "_closet.anm";
}

inline std::string Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

inline std::vector<uint32_t> Pixels(boost::shared_ptr<TTexture> texture) {
    std::vector<uint32_t> pixels;
    TColor32* data = nullptr;
    unsigned pitch = 0;
    if (!texture || !texture->Lock(&data, &pitch)) {
        ADD_FAILURE() << "the texture cannot be read";
        return pixels;
    }
    for (unsigned y = 0; y < texture->GetHeight(); ++y) {
        for (unsigned x = 0; x < texture->GetWidth(); ++x) {
            pixels.push_back(data[y * pitch + x].value);
        }
    }
    texture->Unlock();
    return pixels;
}

inline std::vector<uint32_t> SheetPixels(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return Pixels(sprite ? sprite->GetAnimatedTexture() : boost::shared_ptr<TTexture>());
}

// The untinted sheet of an animation, loaded under a name of its own, then tinted.
inline std::vector<uint32_t> Reference(std::string const& animation, char const* tag, str colour) {
    std::string file = animation.substr(animation.rfind('/') + 1);
    file = file.substr(0, file.size() - 4) + ".png?" + tag;
    boost::shared_ptr<TAnimatedTexture> sheet =
        TAnimatedTexture::Get(animation.c_str(), file.c_str(), "");
    EXPECT_NE(sheet, nullptr) << animation;
    TPaperDoll::TintClothing(sheet, colour);
    return Pixels(sheet);
}

// Every pixel of the sheet's surface, all frames and the padding.
inline std::vector<uint32_t> Surface(boost::shared_ptr<TTexture> texture) {
    std::vector<uint32_t> pixels;
    TColor32* data = nullptr;
    unsigned pitch = 0;
    if (!texture || !texture->GetTextureData() || !texture->Lock(&data, &pitch)) {
        ADD_FAILURE() << "the texture cannot be read";
        return pixels;
    }
    size_t count = size_t(pitch) * texture->GetTextureData()->mSurfaceHeight;
    for (size_t i = 0; i < count; ++i) {
        pixels.push_back(data[i].value);
    }
    texture->Unlock();
    return pixels;
}

inline std::vector<uint32_t> LayerSurface(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return Surface(sprite ? sprite->GetAnimatedTexture() : boost::shared_ptr<TTexture>());
}

// The whole surface of the untinted sheet, loaded under a name of its own, then tinted.
inline std::vector<uint32_t> ReferenceSurface(std::string const& animation, char const* tag,
                                       str colour) {
    std::string file = animation.substr(animation.rfind('/') + 1);
    file = file.substr(0, file.size() - 4) + ".png?" + tag;
    boost::shared_ptr<TAnimatedTexture> sheet =
        TAnimatedTexture::Get(animation.c_str(), file.c_str(), "");
    EXPECT_NE(sheet, nullptr) << animation;
    TPaperDoll::TintClothing(sheet, colour);
    return Surface(sheet);
}

inline std::string LayerFile(TYozsCloset* closet, int category) {
    boost::shared_ptr<TAnimatedSprite> layer = closet->GetLayer(category);
    return layer && layer->GetAnimatedTexture()
               ? Text(layer->GetAnimatedTexture()->GetAnimation().animationFile)
               : "";
}

class ClosetTest : public qztest::GameWindowTest {
protected:
    // The wardrobe's modal on top; null (and a failure) without a wardrobe in it.
    TYozsCloset* OpenCloset() {
        mManager->GetScript()->DoLuaString("return function() DoModal('scripts/yozscloset.lua') end",
                                           -1, 0);
        EXPECT_EQ(TopName(), kScreen);
        TWindow* top = mManager->GetTopModalWindow();
        TYozsCloset* closet =
            top ? TWindow::GetCast<TYozsCloset>(top->GetChildWindow("yozscloset", -1)) : nullptr;
        EXPECT_NE(closet, nullptr);
        return closet;
    }
    // Past the tip (already seen) and the loader, to the first rack.
    TYozsCloset* OpenLoaded() {
        gSettings->SetBoolSetting("firstyozscloset", false);
        TYozsCloset* closet = OpenCloset();
        EXPECT_GE(StepUntilTop(kLoader, 4), 0);
        EXPECT_GE(StepUntilTop(kScreen, 200), 0);
        for (int i = 0; i < 4 && closet && closet->GetRackType() != 2; ++i) {
            Step();
        }
        return closet;
    }
    std::string Saved(int slot) {
        str item, colour;
        gSettings->GetClothing(slot, &item, &colour, "<default>", "<default>");
        return Text(item) + " " + Text(colour);
    }
    // Steps until only the root screen is left; the number of steps, -1 when it never was.
    int StepUntilClosed(int limit) {
        for (int steps = 0; steps <= limit; ++steps) {
            if (mManager->GetTopModalWindow() == mScreen) {
                return steps;
            }
            Step();
        }
        return -1;
    }
    void CloseScreen() {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
    }
};

}  // namespace closettest
