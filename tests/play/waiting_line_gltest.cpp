// The waiting line of the demo restaurant as a player sees it, under Xvfb: five parties of a
// career level in line, drawn by the game's own screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "play/game.h"
#include "play/game_data.h"
#include "stations/table.h"
#include "game_window_fixture.h"

namespace {

class WaitingLine : public qztest::GameWindowTest {
protected:
    // The customers animate and the chairs are coloured as the game's start-up prepares them.
    void SetUp() override {
        GameWindowTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        // The game and its parties go before the manager.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TCustomerAnimationManager::Release();
        GameWindowTest::TearDown();
    }
    // The game on career level index `level` (after the first, the career choices taken
    // first), its intro played through.
    TGame* PlayLevel(int level) {
        gSettings->CreateNewUser("Ann");
        gSettings->SetCurrentLevel(level);
        TGame* game = OpenGame();
        if (!game) {
            return nullptr;
        }
        if (level > 0) {
            EXPECT_GE(StepUntilTop(TGame::kCareerChoicesScript, 40), 0);
            TWindow* top = mManager->GetTopModalWindow();
            for (int i = 0; i < 40; ++i) {
                Step();
            }
            mTimer.Advance(100);
            Click(top->GetChildWindow("offer0", -1));
            Send(TEvent::kIdle);
            mTimer.Advance(100);
            Click(top->GetChildWindow("choose", -1));
            Send(TEvent::kIdle);
            EXPECT_GE(StepUntilTop(TGame::kGameModalName), 0);
        }
        PlayThroughIntro(game);
        return game;
    }
};

// A customer's picture as drawn: the opaque part of its current frame, and its face, the
// rows above the first one that shows its clothes (the sheet's colour key), on the screen.
struct TFigure {
    TRect body;
    TRect face;
};

class TSheets {
public:
    ~TSheets() {
        for (auto& sheet : mSheets) {
            EzPngFreeImage(sheet.second.pixels);
        }
    }
    // Transparent pixels and those of the colour key tell apart nothing else.
    bool Figure(TCustomer* customer, TFigure* out) {
        boost::shared_ptr<TAnimatedTexture> art =
            customer->mAnimations.mBody ? customer->mAnimations.mBody->GetAnimatedTexture()
                                        : boost::shared_ptr<TAnimatedTexture>();
        if (!art) {
            return false;
        }
        TSheet const* sheet = Sheet(std::string(QZ_SOURCE_DIR) + "/assets/" +
                                    customer->GetArtFolder().c_str() + "/anim.png");
        if (!sheet) {
            return false;
        }
        int frame = customer->GetCurrentFrame();
        TRect cell = art->GetFrameRect(frame);
        TRect box = art->GetBoundingBox(frame);
        int top = -1, shoulders = -1, left = cell.right, right = cell.left, faceLeft = cell.right,
            faceRight = cell.left, bottom = -1;
        for (int y = cell.top; y < cell.bottom; ++y) {
            bool clothes = false;
            for (int x = cell.left; x < cell.right; ++x) {
                unsigned char const* p = sheet->pixels + (size_t(y) * sheet->side + x) * 4;
                TColor32 pixel(p[2], p[1], p[0], p[3]);
                if (p[3] < 128) {
                    continue;
                }
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                clothes = clothes || TintCustomerPixel(pixel, TColor32(255, 0, 0, 255)) != pixel;
                if (shoulders < 0 && !clothes) {
                    faceLeft = std::min(faceLeft, x);
                    faceRight = std::max(faceRight, x + 1);
                }
            }
            if (clothes && shoulders < 0 && top >= 0) {
                shoulders = y;
            }
        }
        if (top < 0 || shoulders < 0) {
            return false;
        }
        TVec2 at = customer->GetPosition();
        auto onScreen = [&](int x0, int y0, int x1, int y1) {
            int l = x0 - cell.left + box.left, r = x1 - cell.left + box.left;
            if (customer->mState.mMirrored) {
                std::swap(l, r);
                l = -l;
                r = -r;
            }
            return TRect(int(at.x) + l, int(at.y) + y0 - cell.top + box.top, int(at.x) + r,
                         int(at.y) + y1 - cell.top + box.top);
        };
        out->body = onScreen(left, top, right, bottom + 1);
        out->face = onScreen(faceLeft, top, faceRight, shoulders);
        return true;
    }

private:
    struct TSheet {
        unsigned char* pixels = nullptr;
        int side = 0;
    };
    TSheet const* Sheet(std::string const& file) {
        auto found = mSheets.find(file);
        if (found == mSheets.end()) {
            TSheet sheet;
            int width = 0, height = 0, alpha = 0;
            // "::" names a file by its own path.
            if (!EzPngLoadImage(("::" + file).c_str(), &sheet.pixels, &width, &height, &sheet.side,
                                nullptr, &alpha)) {
                return nullptr;
            }
            found = mSheets.emplace(file, sheet).first;
        }
        return &found->second;
    }
    std::map<std::string, TSheet> mSheets;
};

bool Overlap(TRect const& a, TRect const& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(TRect const& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The five heart slots of a party in line, drawn in a row left of its heart spot.
TRect Hearts(TParty* party) {
    int w = int(party->mHeartTextures[0]->GetWidth()), h = int(party->mHeartTextures[0]->GetHeight());
    TPoint spot = party->mState.mHeartSpot;
    return TRect(spot.x - 4 * w - w / 2, spot.y - h / 2, spot.x + w - w / 2, spot.y + h - h / 2);
}

// The first parties of a late career level, where parties of six come, waiting at once: every
// face and every row of hearts shows, the line stays on the floor, below the HUD and clear of
// the tables.
TEST_F(WaitingLine, FivePartiesShowEveryFaceAndEveryRowOfHearts) {
    TGame* game = PlayLevel(5);
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    while (world->mLine.size() < 5) {
        ASSERT_TRUE(world->mLevelManager->UpdateQueue(60.0f, &world->mParties, &world->mLine));
        world->AdjustQueue();
    }
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    Picture("waiting_line.png");

    std::vector<TParty*> line(world->mLine.begin(), world->mLine.end());
    size_t biggest = 0;
    for (TParty* party : line) {
        biggest = std::max(biggest, party->mCustomers.size());
    }
    EXPECT_EQ(biggest, 6u) << "the level brings a party of six among its first five";
    TSheets sheets;
    std::vector<std::vector<TFigure>> figures(line.size());
    for (size_t k = 0; k < line.size(); ++k) {
        for (TCustomer* customer : line[k]->mCustomers) {
            TFigure figure;
            ASSERT_TRUE(sheets.Figure(customer, &figure)) << customer->GetArtFolder().c_str();
            figures[k].push_back(figure);
        }
    }
    TWindow* hud = game->GetChildWindow("singlebase", -1);
    ASSERT_NE(hud, nullptr);
    TRect panel;
    hud->GetWindowRect(&panel);
    for (size_t k = 0; k < line.size(); ++k) {
        TRect hearts = Hearts(line[k]);
        std::string party = "party " + std::to_string(k) + " at (" +
                            std::to_string(line[k]->GetLocation().x) + ", " +
                            std::to_string(line[k]->GetLocation().y) + ")";
        std::vector<TRect> drawn(1, hearts);
        for (TFigure const& f : figures[k]) {
            drawn.push_back(f.body);
        }
        for (TRect const& r : drawn) {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600)
                << party << " leaves the picture: " << Text(r);
            EXPECT_FALSE(Overlap(r, panel)) << party << " is under the HUD: " << Text(r);
            for (TTable* table : world->mTables) {
                EXPECT_FALSE(Overlap(r, table->BoundingBox()))
                    << party << " stands in table " << table->GetTableNumber() << " "
                    << Text(table->BoundingBox()) << ": " << Text(r);
            }
        }
        if (k + 1 == line.size()) {
            continue;
        }
        // The next party in line: neither party's hearts on the other's faces, and the one
        // drawn later (lower on the floor) covers neither the faces nor the hearts of the other.
        size_t const next = k + 1;
        TRect nextHearts = Hearts(line[next]);
        bool nextInFront = line[next]->GetLocation().y >= line[k]->GetLocation().y;
        std::vector<TFigure> const& front = nextInFront ? figures[next] : figures[k];
        std::vector<TFigure> const& back = nextInFront ? figures[k] : figures[next];
        TRect backHearts = nextInFront ? hearts : nextHearts;
        for (TFigure const& f : figures[next]) {
            EXPECT_FALSE(Overlap(hearts, f.face))
                << party << ": its hearts " << Text(hearts) << " on a face of the next party "
                << Text(f.face);
        }
        for (TFigure const& f : figures[k]) {
            EXPECT_FALSE(Overlap(nextHearts, f.face))
                << party << ": the next party's hearts " << Text(nextHearts) << " on its face "
                << Text(f.face);
        }
        for (TFigure const& over : front) {
            EXPECT_FALSE(Overlap(over.body, backHearts))
                << party << " and the next: a figure " << Text(over.body) << " covers hearts "
                << Text(backHearts);
            for (TFigure const& under : back) {
                EXPECT_FALSE(Overlap(over.body, under.face))
                    << party << " and the next: a figure " << Text(over.body)
                    << " covers a face " << Text(under.face);
            }
        }
    }
}

}  // namespace
