/*
 * Builds and draws the miniature in two stages. PostChildrenInit calls InitAssets, which drops the
 * old furniture and loads the thumbnail or, failing that, creates the scene and new furniture;
 * Draw then paints whichever is there, thumbnail first. The window owns scene and furniture
 * through raw pointers, so the delete helpers null what they free and drawing tests a pointer
 * before using it. The scale reaches the drawn objects through the shared gSettings->mDrawScale.
 */
#include "levels/restaurant_window.h"

#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "profile/settings.h"
#include "stations/drink_station.h"
#include "stations/fireplace_station.h"
#include "stations/oven.h"
#include "stations/shelf_station.h"
#include "stations/table.h"

namespace {

int const kSeats = 4;
int const kGreyChair = 5;

// Falls back to (0, 0) when there are no settings, so the furniture can still be built.
TVec2 Location(TRestaurantSettings::ELocationSettings item) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    return settings ? settings->GetLocation(item, 0) : TVec2(0, 0);
}

}  // namespace

int32_t const TRestaurantWindow::kTableX[kNumTables] = {325, 325, 475, 475};
int32_t const TRestaurantWindow::kTableY[kNumTables] = {300, 400, 300, 400};

TWindow* TRestaurantWindowDynamicCreate() { return new TRestaurantWindow(); }

int TRestaurantWindow::ClassId() {
    // The id is requested once, on the first call, and stays the same afterwards, which IsKindOf
    // relies on.
    static int const sId = qzNewWindowClassId(&TRestaurantWindowDynamicCreate);
    return sId;
}

TRestaurantWindow::TRestaurantWindow()
    : mRestaurant(nullptr),
      mDrinkStation(nullptr),
      mFireplace(nullptr),
      mSnackStation(nullptr),
      mDessertStation(nullptr),
      mOven(nullptr) {
    for (int i = 0; i < kNumTables; ++i) {
        mTables[i] = nullptr;
        // InitAssets reads these copies, not the static defaults, so positions changed before it
        // runs take effect.
        mTableX[i] = kTableX[i];
        mTableY[i] = kTableY[i];
    }
}

TRestaurantWindow::~TRestaurantWindow() {
    DeleteFurniture();
    delete mRestaurant;
    mRestaurant = nullptr;
    mThumbnail.reset();
}

void TRestaurantWindow::DeleteFurniture() {
    delete mFireplace;
    mFireplace = nullptr;
    DeleteStationsAndTables();
}

// Every pointer is nulled after its delete, so calling this again, or before anything was built,
// does nothing.
void TRestaurantWindow::DeleteStationsAndTables() {
    delete mDrinkStation;
    delete mSnackStation;
    delete mDessertStation;
    mDrinkStation = nullptr;
    mSnackStation = nullptr;
    mDessertStation = nullptr;
    for (TTable*& table : mTables) {
        delete table;
        table = nullptr;
    }
    // After the tables, which hold it.
    delete mOven;
    mOven = nullptr;
}

void TRestaurantWindow::PostChildrenInit(TWindowStyle& style) {
    // The base class finishes its own setup before any assets are loaded.
    TWindow::PostChildrenInit(style);
    InitAssets();
}

void TRestaurantWindow::CreateRestaurant() { mRestaurant = new TRestaurant(); }

str TRestaurantWindow::GetIconName() {
    return (gSettings ? gSettings->GetCurrentRestaurantFolder() : str("")) + "icon/thumb";
}

void TRestaurantWindow::InitAssets() {
    // The old furniture goes even when a thumbnail is found, since the thumbnail is then drawn in
    // its place.
    DeleteFurniture();
    mThumbnail = TTexture::Get(GetIconName(), 0);
    if (mThumbnail) {
        return;
    }
    delete mRestaurant;
    mRestaurant = nullptr;
    // A virtual call that a derived window may answer with its own scene or with none, hence the
    // null test before Initialize.
    CreateRestaurant();
    if (mRestaurant) {
        mRestaurant->Initialize();
    }

    // Built outside any world: the level's station ids and the game's Lua state are not
    // theirs.
    IStation::TOutsideWorld outside;
    // The guard object above is a local, so it covers everything down to the end of this function,
    // tables included.
    mFireplace = new TFireplaceStation(Location(TRestaurantSettings::kFireplaceStation));
    mFireplace->SetupStation(1.0f, 1, 1.0f, 1.0f, 1.0f);
    mFireplace->ForceActive();

    mDrinkStation = new TDrinkStation(Location(TRestaurantSettings::kDrinkStation));
    mDrinkStation->SwitchOn(1.0f, 1);
    mDrinkStation->ForceActive();

    mSnackStation = new TSnackStation(Location(TRestaurantSettings::kSnackStation));
    mSnackStation->mState.mEnabled = true;
    mDessertStation = new TDessertStation(Location(TRestaurantSettings::kDessertStation));
    mDessertStation->mState.mEnabled = true;

    // Created before the tables because each of them is handed this pointer.
    mOven = new TOven();
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str seating = settings ? settings->GetSeatingFolder() : str("");
    for (int i = 0; i < kNumTables; ++i) {
        int colours[kSeats] = {kGreyChair, kGreyChair, kGreyChair, kGreyChair};
        mTables[i] = new TTable(seating, 0, kSeats, colours, TPoint(mTableX[i], mTableY[i]),
                                false, 0, mOven);
        // A set table, though no party sits there.
        mTables[i]->mState.mShowcase = 1;
    }
}

void TRestaurantWindow::Draw() {
    // A window 400 wide gives 400 / 800 = 0.5.
    float scale = float(GetWindowWidth()) / kFloorWidth;
    if (gSettings) {
        // Shared by everything that draws through the settings, so it is put back to 1.0 right
        // after the content is drawn; otherwise later drawing elsewhere would be scaled too.
        gSettings->mDrawScale = scale;
    }
    DrawCurrentScale();
    if (gSettings) {
        gSettings->mDrawScale = 1.0f;
    }
}

void TRestaurantWindow::DrawCurrentScale() {
    TRenderer* renderer = TRenderer::GetInstance();
    // True when this call opened the 2D block. If one was already open, it is left open for
    // whoever began it.
    bool began = renderer->Begin2d();
    if (mThumbnail) {
        unsigned width = mThumbnail->GetWidth();
        // Measured against the picture's own width, not the floor's: a picture 200 wide in a
        // window 400 wide is drawn at 2.0. A width of zero falls back to 1.0 and avoids the
        // division.
        float scale = width ? float(GetWindowWidth()) / float(width) : 1.0f;
        TDrawSpec spec(TVec2(0, 0), 1.0f, scale, TDrawSpec::kUseCenter);
        spec.mCenter = TVec2(0, 0);
        mThumbnail->DrawSprite(spec);
    } else if (mRestaurant) {
        // Later calls paint over earlier ones: scene and counter lie behind the furniture, and the
        // overlay comes last, in front of it.
        mRestaurant->Draw(false, false);
        mRestaurant->DrawCounter();
        // A station without its art is left out quietly: in play it would name what is
        // missing, which a miniature has no business doing.
        if (mFireplace && mFireplace->HasLooks()) {
            mFireplace->Draw();
        }
        if (mDrinkStation && mDrinkStation->mReadyTexture) {
            mDrinkStation->Draw();
        }
        if (mSnackStation && mSnackStation->mBaseTexture) {
            mSnackStation->Draw();
        }
        if (mDessertStation && mDessertStation->mBaseTexture) {
            mDessertStation->Draw();
        }
        for (TTable* table : mTables) {
            if (table) {
                table->Draw();
            }
        }
        mRestaurant->DrawOverlay();
    }
    if (began) {
        renderer->End2d();
    }
}
