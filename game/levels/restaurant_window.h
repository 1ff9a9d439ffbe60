// The current restaurant in miniature: its thumbnail picture, or, for a restaurant without
// one, a live scene furnished with a fireplace, the drink, snack and dessert stations and four
// set tables, all drawn scaled to the window's width. The choosers create it; the player's
// own diner windows derive from it and replace the scene and the thumbnail.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "ui/window.h"

class TDessertStation;
class TDrinkStation;
class TFireplaceStation;
class TOven;
class TRestaurant;
class TSnackStation;
class TTable;
class TTexture;

TWindow* TRestaurantWindowDynamicCreate();

class TRestaurantWindow : public TWindow {
public:
    static constexpr int kNumTables = 4;
    // Where the four tables stand, on the 800 x 600 floor.
    static int32_t const kTableX[kNumTables];
    static int32_t const kTableY[kNumTables];
    // The floor's width: the window's width over it is the draw scale.
    static constexpr float kFloorWidth = 800.0f;

    TRestaurantWindow();
    ~TRestaurantWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TRestaurantWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;
    // At the window's scale; the profile's draw scale is 1.0 again afterwards.
    void Draw() override;

    // The scene becomes a new restaurant scene.
    virtual void CreateRestaurant();
    // The thumbnail, else the live scene with its stations and tables; built anew on each
    // call.
    virtual void InitAssets();
    // The current restaurant's folder + "icon/thumb".
    virtual str GetIconName();

    // The content at the draw scale in effect.
    void DrawCurrentScale();

    boost::shared_ptr<TTexture> const& GetThumbnail() const { return mThumbnail; }
    TRestaurant* GetRestaurant() const { return mRestaurant; }
    TDrinkStation* GetDrinkStation() const { return mDrinkStation; }
    TFireplaceStation* GetFireplace() const { return mFireplace; }
    TSnackStation* GetSnackStation() const { return mSnackStation; }
    TDessertStation* GetDessertStation() const { return mDessertStation; }
    TTable* GetTable(int i) const { return i >= 0 && i < kNumTables ? mTables[i] : nullptr; }

protected:
    boost::shared_ptr<TTexture> mThumbnail;
    TRestaurant* mRestaurant;
    TDrinkStation* mDrinkStation;
    TFireplaceStation* mFireplace;
    TSnackStation* mSnackStation;
    TDessertStation* mDessertStation;
    TOven* mOven;
    TTable* mTables[kNumTables];
    int32_t mTableX[kNumTables];
    int32_t mTableY[kNumTables];

    // Deletes the drink, snack and dessert stations, the tables and the oven.
    void DeleteStationsAndTables();

private:
    // Deletes the stations, tables and oven (the scene stays).
    void DeleteFurniture();
};
