// Every animation of the asset folder read by the engine's animation reader (which reads no
// sheet and needs no display), with the frames and anchors the stations look up and the script
// functions they play; and the string keys the game's code asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "files/string_table.h"
#include "graphics/animated_texture.h"
#include "lua/lua_compat.h"

namespace {

using assetcheck::kRestaurant;

// Runs the script in a plain Lua state and tells which of the functions it defines.
std::vector<std::string> MissingFunctions(std::string const& script,
                                          std::vector<std::string> const& functions,
                                          std::string* error) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<std::string> missing;
    if (luaL_loadbuffer(L, script.data(), script.size(), "script") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
        missing = functions;
    } else {
        for (std::string const& f : functions) {
            lua_getglobal(L, f.c_str());
            if (!lua_isfunction(L, -1)) {
                missing.push_back(f);
            }
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    return missing;
}

class Animations : public assetcheck::RealAssets {};

TEST_F(Animations, EveryAnimationParsesAndItsScriptRuns) {
    std::vector<std::string> files = assetcheck::AssetFiles(".anm");
    ASSERT_FALSE(files.empty());
    for (std::string const& name : files) {
        TAnimatedTexture anim(str(name.c_str()));
        ASSERT_TRUE(anim.ParseAnimation("", "")) << name << " does not parse";
        EXPECT_GE(anim.GetNumFrames(), 1) << name;
        // The sheet lies beside the animation, and every frame inside it.
        std::string sheet =
            std::string(anim.GetPath().c_str()) + std::string(anim.GetAnimation().image.c_str());
        assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(sheet));
        ASSERT_TRUE(size.ok) << name << ": its sheet " << sheet << " is missing";
        for (int i = 0; i < anim.GetNumFrames(); ++i) {
            TRect r = anim.GetFrameRect(i);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.width &&
                        r.bottom <= size.height && r.right > r.left && r.bottom > r.top)
                << name << ": frame " << i << " lies outside " << sheet;
        }
        std::string error;
        EXPECT_TRUE(MissingFunctions(anim.GetScript().c_str(), {}, &error).empty() && error.empty())
            << name << ": its script does not run: " << error;
    }
}

TEST_F(Animations, StationsFindTheirFramesAnchorsAndFunctions) {
    std::string const R = kRestaurant;
    std::vector<std::string> tableAnchors[7];
    for (int seats : {2, 4, 6}) {
        for (int k = 1; k <= seats; ++k) {
            tableAnchors[seats].push_back("chair" + std::to_string(k));
            tableAnchors[seats].push_back("plate" + std::to_string(k));
        }
        for (char const* a : {"shadow", "heart", "number", "dirt"}) {
            tableAnchors[seats].push_back(a);
        }
    }
    std::vector<std::string> seats;
    for (int k = 1; k <= 6; ++k) {
        seats.push_back("seat" + std::to_string(k));
    }
    struct TWanted {
        std::string name;
        std::string image;  // the image the caller passes, or empty
        int frames;         // at least
        std::vector<std::string> anchors;
        std::vector<std::string> functions;
    };
    std::vector<TWanted> wanted = {
        {R + "tables/2topinfo.anm", "table1_2top", 1, tableAnchors[2], {}},
        {R + "tables/4topinfo.anm", "table1_4top", 1, tableAnchors[4], {}},
        {R + "tables/6topinfo.anm", "table1_6top", 1, tableAnchors[6], {}},
        {R + "tables/2top.anm", "", 1, {}, {}},
        {R + "tables/4top.anm", "", 1, {}, {}},
        {R + "tables/6top.anm", "", 1, {}, {}},
        {R + "tables/2_2top.anm", "", 1, {}, {}},
        {R + "chairs/chairinfo.anm", "chair1_base", 1, {"sit", "flag"}, {}},
        {R + "furniture/ticketwheel.anm", "", 2, {}, {"DoAnim"}},
        {R + "furniture/dishcart.anm", "", 6, {}, {}},
        {R + "anims/torch1.anm", "", 2, {}, {"DoAnim"}},
        {R + "anims/hearthfire.anm", "", 2, {}, {"DoAnim"}},
        {"furniture/bench.anm", "", 1, seats, {}},
        {"furniture/luxury_bench.anm", "", 1, seats, {}},
        {"furniture/spill.anm", "", 1, {}, {"DoAnim"}},
        {"furniture/highchairbaby.anm", "highchairbaby_base", 2, {}, {"Happy", "Sad"}},
        {"furniture/highchairbaby.anm", "highchairbaby_tint", 2, {}, {"Happy", "Sad"}},
        {"furniture/ticketstation.anm", "", 2, {}, {"DoAnim"}},
        {"furniture/dishcart.anm", "", 6, {}, {}},
        {"ui/foodpoof.anm", "", 2, {}, {"DoAnim"}},
        {"ui/coinflip.anm", "", 2, {}, {"DoAnim"}},
        {"ui/angersmoke.anm", "", 2, {}, {"DoAnim", "LoopAnim"}},
        {"ui/leavesmoke.anm", "", 2, {}, {"DoAnim"}},
        {"ui/personpoof.anm", "", 2, {}, {"DoAnim"}},
        {"ui/ui_timer.anm", "", 2, {}, {"DoAnim"}},
        {"furniture/podium_heart.anm", "", 3, {}, {"DoAnim"}},
        {"furniture/barstools/green.anm", "green_base", 1, {"sit", "flag"}, {}},
        {"furniture/barstools/green.anm", "green_tint", 1, {"sit", "flag"}, {}},
        {"ui/smooch.anm", "", 2, {}, {"DoAnim"}},
        {"ui/heatring.anm", "", 2, {}, {"DoAnim"}},
    };
    // The bar: its stools, their plates and the dividers between its stations.
    std::vector<std::string> barAnchors = {"heart", "number", "dirt"};
    for (int k = 0; k <= 8; ++k) {
        barAnchors.push_back("divider" + std::to_string(k));
        if (k > 0) {
            barAnchors.push_back("chair" + std::to_string(k));
            barAnchors.push_back("plate" + std::to_string(k));
        }
    }
    std::string const T = assetcheck::kRestaurants[1];
    wanted.push_back({"furniture/bar.anm", "", 1, barAnchors, {}});
    wanted.push_back({T + "furniture/bar.anm", "", 1, barAnchors, {}});
    wanted.push_back({T + "anims/fire.anm", "", 2, {}, {"DoAnim"}});
    wanted.push_back({T + "anims/fire_fizzle.anm", "", 2, {}, {"DoAnim"}});
    wanted.push_back({T + "furniture/phone_station.anm", "", 2, {}, {"Idle", "Charge1"}});
    wanted.push_back({T + "simplestations/bell/swing.anm", "", 2, {}, {"DoAnim", "Ring"}});
    for (std::string const& r : assetcheck::kRestaurants) {
        for (char const* own : {"tables/2topinfo.anm", "furniture/ticketwheel.anm",
                                "anims/torch1.anm", "anims/hearthfire.anm"}) {
            wanted.push_back({r + own, "", 1, {}, {}});
        }
        // Joined tables: every seat of both partners, the lower partner's place.
        for (auto [upper, lower] : {std::pair<int, int>{2, 4}, {4, 2}, {4, 4}, {2, 2}}) {
            if (upper == 2 && lower == 2 && r == kRestaurant) {
                continue;  // the first restaurant's older side-by-side art
            }
            std::vector<std::string> anchors = {"shadow", "heart", "number", "dirt", "table"};
            for (int k = 1; k <= upper + lower; ++k) {
                anchors.push_back("chair" + std::to_string(k));
                anchors.push_back("plate" + std::to_string(k));
            }
            wanted.push_back({r + "tables/" + std::to_string(upper) + "_" +
                                  std::to_string(lower) + "top.anm",
                              "table1_2top", 1, anchors, {}});
        }
    }
    for (auto const& w : wanted) {
        TAnimatedTexture anim(str(w.name.c_str()));
        ASSERT_TRUE(anim.ParseAnimation(str(w.image.c_str()), "")) << w.name;
        EXPECT_GE(anim.GetNumFrames(), w.frames) << w.name;
        for (std::string const& a : w.anchors) {
            EXPECT_TRUE(anim.GetAnchorPoint(0, str(a.c_str()), nullptr, nullptr))
                << w.name << ": frame 0 has no anchor " << a;
        }
        std::string error;
        std::vector<std::string> missing =
            MissingFunctions(anim.GetScript().c_str(), w.functions, &error);
        EXPECT_TRUE(missing.empty())
            << w.name << ": no function " << missing.front() << " " << error;
        // The image the caller passes must be a picture beside the animation, and the frames
        // must lie in it.
        std::string image =
            std::string(anim.GetPath().c_str()) + std::string(anim.GetAnimation().image.c_str());
        if (image.find(".png") == std::string::npos) {
            image += ".png";
        }
        assetcheck::TPngSize size = assetcheck::PngSize(assetcheck::AssetPath(image));
        ASSERT_TRUE(size.ok) << w.name << ": no picture " << image;
        for (int i = 0; i < anim.GetNumFrames(); ++i) {
            TRect r = anim.GetFrameRect(i);
            EXPECT_TRUE(r.right <= size.width && r.bottom <= size.height)
                << w.name << ": frame " << i << " lies outside " << image;
        }
    }
}

class Pictures : public assetcheck::RealAssets {};

// The pictures the code loads by name (each with its ".png" in the asset folder).
TEST_F(Pictures, NamedPicturesExist) {
    std::string const R = kRestaurant;
    std::string const T = assetcheck::kRestaurants[1];
    std::vector<std::string> names = {"furniture/podium",
                                      "furniture/radio",
                                      "furniture/stereo",
                                      "furniture/highchair_prop_b",
                                      "furniture/bar_divider",
                                      "furniture/barstools/green_base",
                                      "furniture/barstools/green_tint",
                                      "ui/phone_busser_a",
                                      "ui/phone_busser_b",
                                      "ui/phone_drinkserver_a",
                                      "ui/phone_drinkserver_b",
                                      "ui/phone_hostess_a",
                                      "ui/phone_hostess_b",
                                      "ui/flirtnoise",
                                      "ui/heatring",
                                      T + "furniture/drinkstation_cup",
                                      T + "furniture/dessert_shelf_prop",
                                      T + "furniture/snackstation_prop",
                                      T + "furniture/bar_divider",
                                      T + "furniture/lute",
                                      T + "ui/phone_entertainer_a",
                                      T + "ui/phone_entertainer_b",
                                      T + "simplestations/bell/post",
                                      T + "simplestations/bell/shadow"};
    for (std::string const& r : assetcheck::kRestaurants) {
        for (char const* name :
             {"background", "mask", "path", "upgrades/counter-default",
              "furniture/drinkstation_customercup", "furniture/dessert_shelf_request",
              "furniture/snackstation_request", "furniture/dessert_shelf_plate_a",
              "furniture/dessert_shelf_plate_b", "furniture/dessert_shelf_plate_c"}) {
            names.push_back(r + name);
        }
    }
    // Station looks: the station's asset with "_a", "_b" and "_c".
    for (char const* look : {"_a", "_b", "_c"}) {
        for (char const* shared : {"furniture/flowerstation", "furniture/mop_station",
                                   "furniture/zone2-2top", "furniture/zone2-4top"}) {
            names.push_back(shared + std::string(look));
        }
        for (char const* own : {"furniture/drinkstation", "furniture/logstation"}) {
            names.push_back(T + own + look);
        }
    }
    for (char const* look : {"_a", "_b"}) {
        names.push_back(T + "furniture/dessert_shelf" + look);
        names.push_back(T + "furniture/snackstation" + look);
    }
    for (char note = 'a'; note <= 'f'; ++note) {
        names.push_back(std::string("ui/notes/music_boost_") + note);
    }
    names.insert(names.end(), {
                                      "furniture/dirt2top",
                                      "furniture/dirt4top",
                                      "furniture/dirt6top",
                                      "furniture/tableshadow",
                                      "furniture/highchairbaby_base",
                                      "furniture/highchairbaby_tint",
                                      "furniture/flowervase",
                                      "furniture/highchair_prop_a",
                                      "furniture/closed",
                                      "accessories/heart1",
                                      "accessories/heart2",
                                      "accessories/heart3",
                                      "accessories/ticket",
                                      "accessories/dirty_dishes",
                                      "accessories/menu_up",
                                      "accessories/menu_down",
                                      "accessories/mop_prop",
                                      "accessories/camera",
                                      "accessories/foodtray",
                                      "accessories/foodtray1",
                                      "accessories/foodtray2",
                                      "ui/checkmark",
                                      "ui/check",
                                      "ui/closed",
                                      "ui/dropshadow",
                                      "ui/tablenumber_a",
                                      "ui/tablenumber_b",
                                      "ui/reservation",
                                      "ui/reservation_stand",
                                      "ui/reservation_pulse",
                                      "ui/reservation_timer_on",
                                      "ui/reservation_timer_off",
                                      "ui/traynumber",
                                      "ui/dashbar",
                                      "ui/4hand",
                                      "ui/tutorialbox",
                                      "ui/tutorialarrow",
                                      "ui/flashlight_fill",
                                      "ui/noisering",
                                      "ui/bubbles/request_bubble",
                                      "ui/bubbles/request_mop",
                                      "ui/bubbles/request_camera",
                                      "ui/levelover_win",
                                      "ui/levelover_lose",
                                      "ui/expert_badge",
                                      "ui/hud/avatar-base_purple",
                                      "ui/hud/avatar-base_turqoise",
                                      "ui/hud/score-base_purple",
                                      "ui/hud/score-base_turqoise",
                                      "ui/hud/battle-meter_purple",
                                      "ui/hud/battle-meter_turqoise",
                                      "ui/hud/ui_multi-compete_needle",
                                      "ui/hud/ui_single_story_goal-bar",
                                      "ui/hud/ui_single_story_expert-bar",
                                      "ui/hud/ui_single_endless_goal-bar",
                                      "ui/hud/ui_single_story_base",
                                      "ui/hud/ui_single_endless_base",
                                      "ui/hud/compete_dial",
                                      "ui/hud/lives_star"});
    for (std::string const& r : assetcheck::kRestaurants) {
        for (int look = 1; look <= 4; ++look) {
            for (int seats : {2, 4, 6}) {
                names.push_back(r + "tables/table" + std::to_string(look) + "_" +
                                std::to_string(seats) + "top");
            }
            names.push_back(r + "chairs/chair" + std::to_string(look) + "_base");
            names.push_back(r + "chairs/chair" + std::to_string(look) + "_tint");
        }
    }
    for (int seats : {2, 4, 6}) {
        for (char zone : {'a', 'b', 'c'}) {
            names.push_back("furniture/zone" + std::to_string(seats) + "top_" + zone);
        }
    }
    for (char const* colour : {"red", "blue", "green", "yellow", "purple"}) {
        names.push_back(std::string("ui/flag_") + colour);
    }
    for (char const* cursor : {"arrow", "open", "grab", "click", "click2"}) {
        names.push_back(std::string("cursor/") + cursor);
        names.push_back(std::string("cursor/") + cursor + "_hw");
    }
    for (std::string const& name : names) {
        EXPECT_TRUE(assetcheck::Exists(name + ".png")) << name << ".png is missing";
    }
}

// The keys the level-play code asks the string table for; later batches add theirs as they
// add the code that asks. Once the catalogue merges the restaurant's sheet itself, the second
// sheet is merged through it.
std::vector<std::string> const kGameKeys = {
    "windowtitle_single", "open", "closed", "bump1a", "bump1b", "bump1c", "goal", "expertgoal",
    "level", "introgoal", "introexpert", "introgoalai", "introexpertai", "orderchain", "foodchain",
    "dessertchain", "disheschain", "checkchain", "snackchain", "mopchain", "starstruck",
    "flirtbonus", "warmthbonus", "colorchain", "currencyval", "genericwin", "genericlose", "minute",
    "minutes", "second", "seconds", "endless_levelover", "endlessshifttutorial", "locallevel",
    "autopilot",
    // The two-player intro, connection, lag wait, rematch and result texts, and the dialogs.
    "mpintro_player1_color", "mpintro_player2_color", "mptutorial_intro", "mpintro_team_open",
    "mpintro_showdown_open", "mpintro_team_assigned", "mpintro_showdown_assigned",
    "connectingtoopponent", "mpconnect1", "mpconnect2", "mpconnect3", "waitingforlag",
    "mp_playerleft", "mpfinalscoreregular", "mpfinalscoreendless", "mptutorial_12", "mpteamwork",
    "mptie", "mpwinner", "mprematchdeclined", "gamewillexit", "differentversion",
    // The two-player lesson's step texts.
    "mptutorial_1", "mptutorial_2", "mptutorial_3", "mptutorial_4", "mptutorial_5",
    "mptutorial_6", "mptutorial_7", "mptutorial_8", "mptutorial_9", "mptutorial_10",
    "mptutorial_11",
    // The pre-game loader's status lines and its other version dialog.
    "differentversion2", "mpload1", "mpload2", "mpload3", "mpload4", "mpload5", "mpload6",
    // The chat's separator and labels.
    "mpchatseparator", "mpchat_send", "mpchat_close", "mpchat_open", "mpchat_up", "mpchat_down",
    // The title screen's and its dialogs'.
    "GAME_TITLE", "DIALOG_OK", "CLOSE_TITLE",
    "CLOSE_TEXT", "CLOSE_YES", "CLOSE_NO",
    // The two-player screens' and the demo's two-player level's title, under the name the
    // statistics make from its file too.
    "MPINTRO_TITLE", "MPINTRO_IAMWAITING", "MPINTRO_YOUAREWAITING", "MPLEVELOVER_TITLE",
    "MPLEVELOVER_REMATCH", "MPLEVELOVER_CANCEL",
    "MPLEVELOVER_ACCEPT", "MPLEVELOVER_DECLINE", "MPLEVELOVER_ASKED", "mplevel_quickshift",
    "mplevel__default/mplevels/_default/quickshift",
    // The other demo two-player levels' titles, both ways, and the game-type chooser's texts.
    "mplevel_assignedshift", "mplevel__default/mplevels/_default/assignedshift",
    "mplevel_busyshift", "mplevel__default/mplevels/_default/busyshift", "mplevel_teamfloor",
    "mplevel__default/mplevels/_default/teamfloor", "mplevel_teamassigned",
    "mplevel__default/mplevels/_default/teamassigned", "mplevel_tutorial",
    "mplevel__default/mplevels/_default/tutorial", "mppickgametypeinfo", "mpgamemode1",
    "mpgamemode2", "mptablemode1", "mptablemode2", "mpdifficulty_0", "mpdifficulty_1",
    "mpdifficulty_2"};

// The game's Lua side of the stations, run as the game runs it: in a fresh state, then the
// calls the stations make, for ids that exist, do not exist or come twice.
TEST(GameLua, StationTablesAndCallsAreHarmlessForAnyId) {
    std::string script = qztest::ReadWholeFile(assetcheck::AssetPath("scripts/gameapi.lua"));
    ASSERT_FALSE(script.empty()) << "scripts/gameapi.lua is missing";
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadbuffer(L, script.data(), script.size(), "gameapi.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    char const* calls[] = {
        "assert(type(stations) == 'table' and type(yozs) == 'table')",
        "CreateStation(3); assert(type(stations[3]) == 'table')",
        "stations[3].OnEnter = function(yoz) end; CreateStation(3);"
        " assert(stations[3].OnEnter ~= nil, 'a second create keeps the hooks')",
        "DestroyStation(3); assert(stations[3] == nil); DestroyStation(3)",
        "DestroyStation(999); DestroyStation(-1); DestroyStation(nil); CreateStation(nil)",
        // The per-step copy of the first waitress that the game runs.
        "local yoz = yozs[1];\nif (not(yoz == nil)) then\n\tyoz.position = {12,34};\n"
        "\tyoz.currentStation = 2;\n\tyoz.destinationStation = -1;end\n"
        "assert(yozs[1].position[2] == 34)",
    };
    for (char const* call : calls) {
        EXPECT_EQ(luaL_dostring(L, call), 0) << call << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    lua_close(L);
}

// Plates lie on the table top and chairs beside it, as the table draws them from its info
// frame.
TEST_F(Animations, PlatesLieOnTheTableAndChairsBesideIt) {
    for (int seats : {2, 4, 6}) {
        std::string name = kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm";
        TAnimatedTexture info(str(name.c_str()));
        ASSERT_TRUE(info.ParseAnimation("", "")) << name;
        TRect box = info.GetBoundingBox(0);
        for (int k = 1; k <= seats; ++k) {
            int px = 0, py = 0, cx = 0, cy = 0;
            ASSERT_TRUE(info.GetAnchorPoint(0, str::getFormatted("plate%d", k), &px, &py));
            ASSERT_TRUE(info.GetAnchorPoint(0, str::getFormatted("chair%d", k), &cx, &cy));
            EXPECT_TRUE(px > box.left && px < box.right && py > box.top && py < box.bottom)
                << name << ": plate" << k << " is off the table";
            EXPECT_TRUE(cx <= box.left || cx >= box.right) << name << ": chair" << k
                                                           << " stands in the table";
            // The plate is on the side of its own chair.
            EXPECT_EQ(px < 0, cx < 0) << name << ": plate" << k << " faces away from its chair";
        }
    }
}

// The keys the front end's code asks for (the map, the main menu, the expert browser, the
// hiscore screen, the upgrade picker's new table) and the labels its screens show.
std::vector<std::string> const kFrontEndKeys = {
    "changeplayer", "login_notconnected", "rest_downloadcontent", "bestscore",
    "howtounlockexpert", "expertleveltag", "newtable", "tabledescrip",
    "hs_zarnoby-pellmoor_career", "hs_endlesseasy", "hs_endlessmedium", "hs_endlesshard",
    "yourrank", "mainmenu_loading", "mainmenu_welcome", "mainmenu_career", "mainmenu_endless",
    "mainmenu_twoplayer", "mainmenu_hiscores", "mainmenu_wardrobe", "mainmenu_options",
    "mainmenu_credits",
    "mplobby_title", "mplobby_host", "mplobby_hostrandom", "mplobby_join", "mplobby_practice",
    "mplobby_back", "mplobby_cancel", "mplobby_choosing", "mplobby_waiting",
    "mplobby_connecting", "mplobby_paired", "mplobby_badport", "mplobby_badaddress",
    "mplobby_nolevels", "mplobby_unknownlevel", "mplobby_portbusy", "mplobby_connectfailed",
    "mplobby_peerleft", "mplobby_badpeer",
    "mplobby_tutorial", "mplobby_tutorialoffer_title", "mplobby_tutorialoffer",
    "mainmenu_quit", "mainmenu_tip1_title", "mainmenu_tip1_text", "mainmenu_tip2_title",
    "mainmenu_tip2_text", "mainmenu_tip3_title", "mainmenu_tip3_text", "mainmenu_tip4_title",
    "mainmenu_tip4_text", "player_title", "player_choose", "player_new", "player_delete",
    "player_rename", "player_cancel", "player_deleteconfirm", "entername_title",
    "entername_prompt", "entername_ok", "entername_cancel", "md_nametitle", "md_nameprompt",
    "md_nameok", "md_namecancel",
    "md_flooring", "md_scenery", "md_paths", "md_walls", "md_leftdecor", "md_centerdecor",
    "md_rightdecor", "md_counters", "md_drink", "md_dessert", "md_snack", "md_entre", "md_music",
    "md_seating", "md_intro", "md_downloadcontent", "md_title", "md_random", "md_undo",
    "md_picture", "md_done", "md_walldecor", "md_picturesaved", "md_picturefailed",
    "md_menutitle", "md_nodiner", "md_new", "md_edit", "md_rename",
    "md_delete", "md_play", "md_back", "md_deleteconfirm", "md_preparing", "md_waitingcontent",
    "md_cancel", "md_mapdoor", "defaultmydiner", "defaultmydinernumber", "options_title", "options_sfx",
    "options_music", "options_ambience", "options_mute", "options_fullscreen", "options_done",
    "credits_title", "credits_back", "map_title", "map_careerinfo", "map_yozscareer",
    "map_endlessinfo", "map_endlessshift", "map_selectarestaurant", "map_levels", "map_play",
    "map_back", "map_lockedlevels", "difficulty_title", "difficulty_easy", "difficulty_easy_desc",
    "difficulty_medium", "difficulty_medium_desc", "difficulty_hard", "difficulty_hard_desc",
    "difficulty_cancel", "upgrade_title", "upgrade_prompt", "upgrade_continue", "upgrade_owned",
    "upgrade_benchheader", "expert_title", "expert_play", "expert_back", "hiscore_title",
    "hiscore_local", "hiscore_global", "hiscore_topplayers", "hiscore_rank", "hiscore_name",
    "hiscore_score", "hiscore_level", "hiscore_submit", "hiscore_view", "hiscore_viewlocal",
    "hiscore_moreinfo", "hiscore_back", "hiscore_eligible", "hiscore_info", "hiscore_server",
    "hiscore_congratulations", "hiscore_dnq", "hiscore_yourrankglobalinfo", "submit_title",
    "submit_name", "submit_account", "submit_password", "submit_remember", "submit_send",
    "submit_cancel", "submit_connecting", "submit_done",
    // The name entry's refusals, the menu's first tip and hidden buttons, the question dialog.
    "entername_field", "entername_empty", "entername_inuse", "entername_full", "menutip_title", "menutip_text",
    "mainmenu_moregames", "mainmenu_editors", "yesno_yes", "yesno_no",
    // The wardrobe's tips, notices, lock texts and labels.
    "yozsclosettip", "mywaitertip", "mw_downloadcontent", "lockedinfo", "lockedinforestaurant",
    "lockedinfonotavail", "mw_nopallette", "closet_title", "closet_shoes", "closet_bottom",
    "closet_top", "closet_apron", "closet_face", "closet_hair", "closet_accessory",
    "closet_remove", "closet_shuffle", "closet_save", "closet_cancel", "closet_male",
    "closet_female"};

class Strings : public assetcheck::RealAssets {};

TEST_F(Strings, EveryKeyTheCodeAsksForIsInTheTable) {
    TStringTable table;
    ASSERT_TRUE(table.LoadStringTable("strings.xml"));
    std::vector<std::string> keys = kGameKeys;
    keys.insert(keys.end(), kFrontEndKeys.begin(), kFrontEndKeys.end());
    // Each demo restaurant's sheet: its name, map page, levels, expert level and the career's
    // offers from choice point 2 (point 1 is never offered).
    for (auto const& [name, page] : std::vector<std::pair<std::string, std::string>>{
             {"prehistoric", "map_page_valley"}, {"medieval", "map_page_valley"}}) {
        ASSERT_TRUE(table.MergeStringTable(
            str(("downloads/_default/restaurants/" + name + "/strings.xml").c_str())));
        keys.push_back(name + "_name");
        keys.push_back(page);
        keys.push_back("expertlevel_" + name + "_name");
        keys.push_back("expertlevel_" + name + "_description");
        for (int n = 1; n <= 10; ++n) {
            std::string level = "career_" + name + "_" + std::to_string(n);
            keys.push_back(level + "_intro");
            keys.push_back(level + "_succeed");
            keys.push_back(level + "_fail");
            if (n == 1) {
                continue;
            }
            keys.push_back("career_" + name + "_upgrade_title_" + std::to_string(n));
            for (char letter : {'a', 'b', 'c'}) {
                std::string item =
                    "career_" + name + "_upgrade_item_" + std::to_string(n) + "_" + letter;
                keys.push_back(item);
                keys.push_back(item + "_long");
            }
        }
    }
    // The endless upgrades' names and descriptions.
    auto upgrades = assetcheck::ParseAsset("config/endlessupgrades.xml");
    for (auto const& up :
         assetcheck::Children(upgrades ? upgrades->GetChild("upgrades") : nullptr)) {
        for (auto const& level : assetcheck::Children(up.second, "level")) {
            keys.push_back(assetcheck::Attr(level.second, "name"));
            keys.push_back(assetcheck::Attr(level.second, "description"));
        }
    }
    testing::internal::CaptureStderr();
    std::vector<std::string> missing;
    for (std::string const& key : keys) {
        if (table.GetString(str(key.c_str()), "1", "2", "3", "4", "5") == "#####") {
            missing.push_back(key);
        }
    }
    testing::internal::GetCapturedStderr();
    for (std::string const& key : missing) {
        ADD_FAILURE() << "no string for " << key;
    }
    // Keys the code looks up without arguments must not ask for one.
    testing::internal::CaptureStderr();
    for (char const* key : {"locallevel", "autopilot"}) {
        std::string text = table.GetString(key, 0, nullptr).c_str();
        EXPECT_NE(text, "#####") << key;
        EXPECT_EQ(text.find("%1%"), std::string::npos) << key << ": " << text;
    }
    testing::internal::GetCapturedStderr();
}

// A party's full, half and empty hearts, drawn a full heart's width apart: one size, and the
// lost part clear inside the outline.
TEST_F(Pictures, TheMoodHeartsReadAtAGlance) {
    assetcheck::TAlphaMap hearts[3];
    for (int n = 0; n < 3; ++n) {
        std::string name = "accessories/heart" + std::to_string(n + 1) + ".png";
        hearts[n] = assetcheck::LoadAlpha(name);
        ASSERT_GT(hearts[n].width, 0) << name;
        EXPECT_EQ(hearts[n].width, hearts[0].width) << name;
        EXPECT_EQ(hearts[n].height, hearts[0].height) << name;
    }
    EXPECT_EQ(hearts[0].width, 18);
    EXPECT_EQ(hearts[0].height, 20);
    // The heart's middle: half its width, two fifths down (a heart tapers to its tip).
    int const mx = hearts[0].width / 2, my = hearts[0].height * 2 / 5;
    EXPECT_GT(hearts[0].At(mx, my), 200) << "the full heart is opaque at its middle";
    EXPECT_GT(hearts[1].At(mx - 3, my), 200) << "the half heart is filled left";
    EXPECT_LT(hearts[1].At(mx + 3, my), 20) << "the half heart is clear right";
    EXPECT_LT(hearts[2].At(mx, my), 20) << "the empty heart is clear inside";
    int outline = 0;
    for (int x = 0; x < hearts[2].width; ++x) {
        outline = std::max(outline, hearts[2].At(x, my));
    }
    EXPECT_GT(outline, 200) << "the empty heart has an opaque outline";
}

// The scripted stations' fall-backs and the tavern's bell, run as the game runs them: the
// hooks get the station's table first, and the bell rings once, then rests ten seconds.
TEST(GameLua, DefaultHooksAndTheBellTouchOnlyTheirTable) {
    std::string api = qztest::ReadWholeFile(assetcheck::AssetPath("scripts/gameapi.lua"));
    std::string bell = qztest::ReadWholeFile(
        assetcheck::AssetPath(assetcheck::kRestaurants[1] + "scripts/stations/bell.lua"));
    ASSERT_FALSE(bell.empty()) << "the bell's script is missing";
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, api.c_str()), 0) << lua_tostring(L, -1);
    ASSERT_EQ(luaL_dostring(L,
                            "now = 1000; sounds = {}; boosts = 0\n"
                            "function _Internal_Now() return now end\n"
                            "function _Internal_PlaySound(name) sounds[#sounds + 1] = name end\n"
                            "function _Internal_DoHeartBoost(x, y) boosts = boosts + 1 end\n"),
              0);
    ASSERT_EQ(luaL_dostring(L, bell.c_str()), 0) << lua_tostring(L, -1);
    char const* calls[] = {
        "for _, id in ipairs({3, 999, -1}) do CreateStation(id); local s = stations[id]\n"
        "  DefaultOnLevelInit(s); DefaultOnEnter(s, yozs[1]); DefaultOnUpdate(s, 16)\n"
        "  DefaultOnHit(s, 0, 1); DefaultOnExit(s); assert(next(s) == nil) end\n"
        "DefaultOnUpdate(nil, 16); DefaultOnHit(nil, 0, 0)",
        "assert(type(bell.OnUpdate) == 'function')",
        // Not rung yet: an update leaves the station open.
        "s = {location = {206, 562}, PlayAnim = function(self, file, anim) self.played = anim "
        "end}\n"
        "bell.OnUpdate(s, 16); assert(s.active == true)",
        "bell.Ring(s); assert(s.played == 'Ring' and #sounds == 1 and boosts == 1)\n"
        "assert(sounds[1]:find('bell.ogg'))",
        "now = 5000; bell.OnUpdate(s, 16); assert(s.active == false, 'resting')",
        "now = 11000; bell.OnUpdate(s, 16); assert(s.active == true, 'rested')",
    };
    for (char const* call : calls) {
        EXPECT_EQ(luaL_dostring(L, call), 0) << call << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    // The hooks written in the setup, made into functions as the station's creator makes
    // them and called with the station's table first: the inline ring takes the table.
    auto setup = assetcheck::ParseAsset(assetcheck::kRestaurants[1] + "setup.xml");
    TXmlNode* station = setup && setup->GetChild("restaurant")
                            ? setup->GetChild("restaurant")->GetChild("simplestation0")
                            : nullptr;
    ASSERT_TRUE(station);
    int inline_hooks = 0;
    for (auto const& hook : assetcheck::Children(station, "luascript")) {
        std::string name = assetcheck::Attr(hook.second, "hook");
        std::string text = assetcheck::Content(hook.second);
        for (auto const& line : assetcheck::Children(hook.second)) {
            text = assetcheck::Content(line.second).empty() ? text
                                                            : assetcheck::Content(line.second);
        }
        if (text.empty()) {
            continue;
        }
        ++inline_hooks;
        std::string params = name == "OnEnter" ? "yoz" : name == "OnUpdate" ? "elapsedTime" : "";
        std::string code = "now = 30000; sounds = {}; boosts = 0\n"
                           "local s = {location = {1, 2}, PlayAnim = function(self, f, a) "
                           "self.played = a end}\nlocal hook = function (" + params + ")\n" +
                           text + "\nend\nhook(s, yozs[1])\n";
        if (name == "OnEnter") {
            code += "assert(s.played == 'Ring' and #sounds == 1 and s.rang == 30000)\n"
                    "s.played = nil; s.active = false; hook(s, yozs[1])\n"
                    "assert(s.played == nil and #sounds == 1, 'a resting bell stays quiet')\n";
        }
        EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << name << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    EXPECT_EQ(inline_hooks, 2) << "the bell's element text and child text hooks";
    lua_close(L);
}

}  // namespace
