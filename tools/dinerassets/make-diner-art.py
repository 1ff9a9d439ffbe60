#!/usr/bin/python3
"""Draws the items of the player's own diner with cairo.

    /usr/bin/python3 tools/dinerassets/make-diner-art.py [OUTDIR] [--anmpack PATH] [--preview]

Every picture goes below OUTDIR (the asset folder, "assets/" of the source tree when none is
given). Animation descriptions and scripts go to a scratch folder, and anmpack turns them into
the ".anm" beside the sheet. anmpack is taken from --anmpack, else $ANMPACK, else build/release
or build/test of the source tree. Everything is made in a scratch folder first and copied into
OUTDIR only when all of it succeeded, so a failing run writes nothing. With --preview the
items are also laid out in build/artifacts/diner_*.png.

The drawing helpers and the palette are the restaurant generator's, loaded as a module, so the
diner looks like one house with the demo restaurants. Cairo's PNG writer stamps no time and
every random choice comes from a fixed seed, so every run writes the same bytes.
"""

import importlib.util
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

try:
    import cairo  # noqa: F401  (the restaurant module needs it too)
except ImportError:
    sys.stderr.write("make-diner-art.py: python3-cairo is not installed (cairo)\n")
    sys.exit(1)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
SEED = 9807
MYDINER = "downloads/_default/mydiner"


def load_restaurant_module():
    path = os.path.join(SOURCE, "tools", "restaurantassets", "make-restaurant-art.py")
    # No bytecode cache beside another tool's source.
    sys.dont_write_bytecode = True
    spec = importlib.util.spec_from_file_location("restaurant_art", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


R = load_restaurant_module()


class Output(R.Output):
    """The restaurant generator's writer, which also remembers its animations so that anmpack
    can run on every description at the end."""

    def __init__(self, stage, work):
        super().__init__(stage, work)
        self.stage = stage
        self.work = work
        self.anims = []

    def anim(self, name, sheet, frames, script, reg=(0, 0), image=None):
        super().anim(name, sheet, frames, script, reg, image)
        self.anims.append(name)

    def item(self, name, sheet, x, y):
        """A diner item: one frame, the whole sheet, shown with its top-left corner at (x, y)
        (the sheet's registration point, where the overlay puts it)."""
        w, h = sheet.get_width(), sheet.get_height()
        self.anim(name, sheet, [{"x": 0, "y": 0, "w": w, "h": h, "regx": 0, "regy": 0}],
                  "function DoAnim()\nend\n", reg=(x, y))

    def pack(self, anmpack):
        for name in sorted(self.anims):
            result = subprocess.run([anmpack, os.path.join(self.work, name + ".xml"),
                                     os.path.join(self.work, name + ".lua"),
                                     self.path(name + ".anm")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if result.returncode != 0:
                raise SystemExit("make-diner-art.py: anmpack failed on %s: %s"
                                 % (name, result.stderr.decode("utf-8", "replace").strip()))


# =============================================================================================
# Floors: 800 x 600, calm and low in contrast, so the seating and the people read on them.

STONE_GREY_A = R.rgb("C9C6C0")
STONE_GREY_B = R.rgb("C2BFB8")
STONE_GREY_C = R.rgb("CDCAC3")
GROUT_GREY = R.rgb("B8B4AC")


def cobbles(c, rnd, size, tones):
    """Rounded cobbles in staggered rows, each a little uneven, with a soft top light."""
    rows = int(600 / (size * 0.78)) + 2
    for r in range(rows):
        y = -size * 0.3 + r * size * 0.78
        offset = (r % 2) * size * 0.5
        for k in range(int(800 / size) + 2):
            x = -offset + k * size
            w = size * rnd.uniform(0.94, 1.0)
            h = size * 0.78 * rnd.uniform(0.92, 1.0)
            R.rounded_rect(c, x + 2, y + 2, w - 4, h - 4, size * 0.2)
            c.set_source_rgb(*rnd.choice(tones))
            c.fill_preserve()
            c.set_source_rgba(*R.CHARCOAL, 0.07)
            c.set_line_width(1.5)
            c.stroke()
            R.rounded_rect(c, x + 10, y + 6, w - 24, h * 0.26, size * 0.1)
            c.set_source_rgba(1, 1, 1, 0.05)
            c.fill()


def soft_shade(c):
    # A gentle darkening towards the bottom edge, as on the restaurants' floors.
    g = cairo.LinearGradient(0, 420, 0, 600)
    g.add_color_stop_rgba(0, *R.CHARCOAL, 0)
    g.add_color_stop_rgba(1, *R.CHARCOAL, 0.08)
    c.rectangle(0, 0, 800, 600)
    c.set_source(g)
    c.fill()


def draw_cobblestone_floor(c, rnd):
    c.rectangle(0, 0, 800, 600)
    c.set_source_rgb(*GROUT_GREY)
    c.fill()
    cobbles(c, rnd, 64, [STONE_GREY_A, STONE_GREY_B, STONE_GREY_C])
    soft_shade(c)


def draw_plank_floor(c, rnd):
    # Long honey planks of staggered lengths, the boards running across the room.
    c.rectangle(0, 0, 800, 600)
    c.set_source_rgb(*R.darker(R.PLANK_B, 0.12))
    c.fill()
    board = 40
    for r in range(600 // board + 1):
        y = r * board
        x = -rnd.uniform(0, 160)
        while x < 800:
            length = rnd.uniform(160, 300)
            R.rounded_rect(c, x + 1.5, y + 1.5, length - 3, board - 3, 3)
            c.set_source_rgb(*rnd.choice([R.PLANK_A, R.PLANK_B, R.lighter(R.PLANK_B, 0.06)]))
            c.fill()
            # A few quiet grain lines and the nail heads at the board's ends.
            for g in range(2):
                gy = y + 10 + g * 14 + rnd.uniform(-2, 2)
                c.move_to(x + 12, gy)
                c.curve_to(x + length * 0.4, gy + rnd.uniform(-3, 3),
                           x + length * 0.6, gy + rnd.uniform(-3, 3), x + length - 12, gy)
                c.set_source_rgba(*R.OAK, 0.08)
                c.set_line_width(1.2)
                c.stroke()
            for nx in (x + 8, x + length - 8):
                R.ellipse(c, nx, y + board / 2, 1.8, 1.8)
                c.set_source_rgba(*R.OAK, 0.3)
                c.fill()
            x += length
    soft_shade(c)


FLOORS = [
    ("floor_default/cobblestone-gray/item", draw_cobblestone_floor),
    ("floor_wood/honeyplanks/item", draw_plank_floor),
]


def make_floors(out):
    for i, (name, draw) in enumerate(FLOORS):
        s, c = R.surface(800, 600, cairo.FORMAT_RGB24)
        draw(c, random.Random(SEED + i))
        out.png(MYDINER + "/" + name, s)


# =============================================================================================
# The back wall and what is seen through its windows. Both lie over the top of the floor at
# (0, 0), WALL_W x WALL_H; the wall's "m" mask has the size of the scenery and is opaque in the
# window glass, so the scenery shows there only. The counter stands in front of the wall's
# lower part, so the windows end above it.

WALL_W, WALL_H = 800, 160
WINDOWS = [(150, 14, 96, 66), (400, 14, 96, 66), (650, 14, 96, 66)]  # centre x, top, w, h

SKY_TOP = R.rgb("8EC9E8")
SKY_LOW = R.rgb("D3ECF5")
CLOUD = R.rgb("FFFFFF")
CLOUD_SHADE = R.rgb("E3EEF4")
HILL = R.rgb("7DB56E")
HILL_FAR = R.rgb("A6CB8E")
DUSK_TOP = R.rgb("F3A86B")
DUSK_LOW = R.rgb("FBE3B0")
BLUE_WALL = R.rgb("7FA7C9")
BLUE_PANEL = R.rgb("5F86AA")
CREAM_BRICK = R.rgb("E8D6B8")
CREAM_MORTAR = R.rgb("D6C19E")


def window_hole(c, cx, top, w, h):
    """The glass of an arched window: a half circle on a rectangle."""
    r = w / 2
    c.new_sub_path()
    c.arc(cx, top + r, r, math.pi, 2 * math.pi)
    c.line_to(cx + r, top + h)
    c.line_to(cx - r, top + h)
    c.close_path()


def sky(c, top, low):
    g = cairo.LinearGradient(0, 0, 0, WALL_H)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *low)
    c.rectangle(0, 0, WALL_W, WALL_H)
    c.set_source(g)
    c.fill()


def cloud(c, cx, cy, size):
    puffs = [(-1.0, 0.15, 0.55), (-0.45, -0.2, 0.7), (0.2, -0.3, 0.8), (0.85, 0.05, 0.6),
             (0.0, 0.25, 0.7)]
    for tone, drop in ((CLOUD_SHADE, 4), (CLOUD, 0)):
        for dx, dy, r in puffs:
            R.ellipse(c, cx + dx * size, cy + dy * size + drop, r * size, r * size * 0.8)
            c.set_source_rgb(*tone)
            c.fill()


def draw_clouds(c, rnd):
    sky(c, SKY_TOP, SKY_LOW)
    # A cloud or two in every window, drifting at different heights.
    for cx, top, w, h in WINDOWS:
        for k in range(2):
            cloud(c, cx - 28 + k * 50 + rnd.uniform(-6, 6), top + 22 + k * 20 + rnd.uniform(-4, 4),
                  rnd.uniform(11, 15))


def draw_sunset_hills(c, rnd):
    sky(c, DUSK_TOP, DUSK_LOW)
    R.ellipse(c, 420, 64, 22, 22)
    c.set_source_rgba(*R.lighter(R.MUSTARD, 0.5), 0.9)
    c.fill()
    for tone, base, amp in ((HILL_FAR, 62, 9), (HILL, 72, 7)):
        c.move_to(0, WALL_H)
        for x in range(0, WALL_W + 20, 20):
            c.line_to(x, base + amp * math.sin(x / 53.0 + base) + rnd.uniform(-1.5, 1.5))
        c.line_to(WALL_W, WALL_H)
        c.close_path()
        c.set_source_rgb(*tone)
        c.fill()


SCENERIES = [
    ("scenery_default/clouds/item", draw_clouds),
    ("scenery_outdoors/sunsethills/item", draw_sunset_hills),
]


def draw_wall(c, rnd, plaster, lower, trim, bricks):
    c.rectangle(0, 0, WALL_W, WALL_H)
    c.set_source_rgb(*plaster)
    c.fill()
    if bricks:
        # Soft bricks in the plaster, kept faint so the decorations read on them.
        for row in range(0, 104, 16):
            off = (row // 16) % 2 * 22
            for x in range(-22 + off, WALL_W, 44):
                R.rounded_rect(c, x + 1, row + 1, 42, 14, 3)
                c.set_source_rgb(*rnd.choice([bricks[0], R.lighter(bricks[0], 0.05)]))
                c.fill()
    # The wainscot behind the counter, its rail and a skirting shade at the floor.
    c.rectangle(0, 104, WALL_W, WALL_H - 104)
    c.set_source_rgb(*lower)
    c.fill()
    for x in range(10, WALL_W, 50):
        R.rounded_rect(c, x, 116, 40, 34, 4)
        c.set_source_rgba(*R.CHARCOAL, 0.08)
        c.set_line_width(1.5)
        c.stroke()
    c.rectangle(0, 100, WALL_W, 7)
    c.set_source_rgb(*trim)
    c.fill()
    c.rectangle(0, WALL_H - 6, WALL_W, 6)
    c.set_source_rgba(*R.CHARCOAL, 0.18)
    c.fill()
    for cx, top, w, h in WINDOWS:
        # The frame, the sill, then the glass cut out for the scenery and the mullions on it.
        window_hole(c, cx, top - 6, w + 12, h + 10)
        c.set_source_rgb(*trim)
        c.fill_preserve()
        c.set_source_rgb(*R.CHARCOAL)
        c.set_line_width(R.OUTLINE)
        c.stroke()
        R.rounded_rect(c, cx - w / 2 - 12, top + h + 2, w + 24, 8, 3)
        c.set_source_rgb(*R.lighter(trim, 0.2))
        c.fill_preserve()
        c.set_source_rgb(*R.CHARCOAL)
        c.stroke()
        c.save()
        c.set_operator(cairo.OPERATOR_CLEAR)
        window_hole(c, cx, top, w, h)
        c.fill()
        c.restore()
        c.save()
        window_hole(c, cx, top, w, h)
        c.clip()
        c.set_source_rgba(1, 1, 1, 0.18)
        c.move_to(cx - w / 2 + 8, top + h)
        c.line_to(cx - w / 2 + 26, top + 4)
        c.line_to(cx - w / 2 + 34, top + 4)
        c.line_to(cx - w / 2 + 16, top + h)
        c.fill()
        c.restore()
        c.set_source_rgb(*trim)
        c.set_line_width(4)
        c.move_to(cx, top)
        c.line_to(cx, top + h)
        c.move_to(cx - w / 2, top + h * 0.62)
        c.line_to(cx + w / 2, top + h * 0.62)
        c.stroke()
        window_hole(c, cx, top, w, h)
        c.set_source_rgb(*R.CHARCOAL)
        c.set_line_width(R.OUTLINE)
        c.stroke()


WALLS = [
    ("wall_arched/archedwall-basicwall_blue/item",
     lambda c, rnd: draw_wall(c, rnd, BLUE_WALL, BLUE_PANEL, R.CREAM, None)),
    ("wall_arched/archedwall-creambrick/item",
     lambda c, rnd: draw_wall(c, rnd, CREAM_MORTAR, R.OAK_LIGHT, R.OAK, [CREAM_BRICK])),
]


def window_mask():
    s, c = R.surface(WALL_W, WALL_H)
    for cx, top, w, h in WINDOWS:
        window_hole(c, cx, top, w, h)
        c.set_source_rgb(*R.WHITE)
        c.fill()
    return s


def make_scenery_and_walls(out):
    for i, (name, draw) in enumerate(SCENERIES):
        s, c = R.surface(WALL_W, WALL_H)
        draw(c, random.Random(SEED + 100 + i))
        out.item(MYDINER + "/" + name, s, 0, 0)
    for i, (name, draw) in enumerate(WALLS):
        s, c = R.surface(WALL_W, WALL_H)
        draw(c, random.Random(SEED + 200 + i))
        out.item(MYDINER + "/" + name, s, 0, 0)
        folder, base = os.path.split(name)
        out.png(MYDINER + "/" + folder + "/m/" + base, window_mask())


# =============================================================================================
# The path: the way from the door up to the head of the waiting line, on the left of the room
# (the layouts whose line stands on the right mirror it, so it is drawn to read both ways).

PATH_X, PATH_Y, PATH_W, PATH_H = 14, 232, 84, 360
GLOW = R.rgb("BFE9F2")
GLOW_CORE = R.rgb("F2FCFF")
RUNNER = R.rgb("B8463A")


def draw_glass_cubes(c, rnd):
    # Three glowing glass cubes a row, set into the floor in a soft frame.
    R.rounded_rect(c, 2, 2, PATH_W - 4, PATH_H - 4, 10)
    c.set_source_rgba(*R.CHARCOAL, 0.12)
    c.fill()
    cube = 22
    gap = (PATH_W - 3 * cube) / 4
    y = 10.0
    while y + cube <= PATH_H - 8:
        for k in range(3):
            x = gap + k * (cube + gap)
            g = cairo.RadialGradient(x + cube / 2, y + cube / 2, 2, x + cube / 2, y + cube / 2,
                                     cube * 0.75)
            g.add_color_stop_rgb(0, *GLOW_CORE)
            g.add_color_stop_rgb(1, *R.darker(GLOW, 0.08 * rnd.random()))
            R.rounded_rect(c, x, y, cube, cube, 4)
            c.set_source(g)
            c.fill_preserve()
            c.set_source_rgba(*R.CHARCOAL, 0.35)
            c.set_line_width(1.5)
            c.stroke()
            R.rounded_rect(c, x + 4, y + 3, cube - 8, 4, 2)
            c.set_source_rgba(1, 1, 1, 0.6)
            c.fill()
        y += cube + gap


def draw_red_runner(c, rnd):
    # A woven runner with a fringe at both ends and a border along both sides.
    R.shape(c, lambda cc: R.rounded_rect(cc, 8, 8, PATH_W - 16, PATH_H - 16, 6), RUNNER,
            shadow=0, highlight=False)
    for x in (16, PATH_W - 22):
        c.rectangle(x, 14, 6, PATH_H - 28)
        c.set_source_rgb(*R.MUSTARD)
        c.fill()
    for y in range(30, PATH_H - 30, 40):
        c.move_to(PATH_W / 2, y)
        c.line_to(PATH_W / 2 + 12, y + 14)
        c.line_to(PATH_W / 2, y + 28)
        c.line_to(PATH_W / 2 - 12, y + 14)
        c.close_path()
        c.set_source_rgb(*R.lighter(R.MUSTARD, 0.3))
        c.fill()
    for y in (4, PATH_H - 10):
        for x in range(14, PATH_W - 12, 6):
            c.rectangle(x, y, 2, 6)
            c.set_source_rgb(*R.CREAM_DARK)
            c.fill()


PATHS = [
    ("path_default/3litglasscubes/item", draw_glass_cubes),
    ("path_woven/redrunner/item", draw_red_runner),
]


def make_paths(out):
    for i, (name, draw) in enumerate(PATHS):
        s, c = R.surface(PATH_W, PATH_H)
        draw(c, random.Random(SEED + 300 + i))
        out.item(MYDINER + "/" + name, s, PATH_X, PATH_Y)


# =============================================================================================
# The wall decorations. The left and right ones hang in the wall between the windows (the
# windows stand symmetric about x = 400, so a mirrored decoration lands in the other gap); the
# centre one sits in the arch of the middle window.

# Both end above the counter top (y = 84).
DECOR_W, DECOR_H = 112, 76
DECOR_LEFT = (219, 6)
DECOR_RIGHT = (800 - DECOR_LEFT[0] - DECOR_W, 6)
FAN_W, FAN_H = 96, 48
FAN_AT = (400 - FAN_W // 2, 14)
GLASS = [R.TERRACOTTA, R.MUSTARD, R.TEAL, R.PLUM, R.MUSTARD, R.TERRACOTTA]


def draw_banjo(c, x, y, angle):
    c.save()
    c.translate(x, y)
    c.rotate(angle)
    c.scale(0.85, 0.85)
    R.shape(c, lambda cc: R.rounded_rect(cc, -4, -62, 8, 50, 3), R.WOOD_DARK, shadow=2,
            highlight=False)
    R.shape(c, lambda cc: R.rounded_rect(cc, -6, -72, 12, 12, 3), R.WOOD_DARK, shadow=0)
    R.shape(c, lambda cc: R.ellipse(cc, 0, 0, 19, 19), R.WOOD, shadow=2)
    R.shape(c, lambda cc: R.ellipse(cc, 0, 0, 15, 15), R.BONE, shadow=0)
    c.set_source_rgba(*R.CHARCOAL, 0.6)
    c.set_line_width(0.8)
    for dx in (-2, 0, 2):
        c.move_to(dx, 8)
        c.line_to(dx * 0.6, -64)
    c.stroke()
    c.restore()


def draw_banjos(c, rnd):
    draw_banjo(c, 36, 58, 0.42)
    draw_banjo(c, 76, 58, -0.42)


def draw_guitar(c, x, y, angle, body):
    c.save()
    c.translate(x, y)
    c.rotate(angle)
    c.scale(0.78, 0.78)

    def outline(cc):
        cc.move_to(0, -18)
        cc.curve_to(12, -20, 15, -6, 10, -2)
        cc.curve_to(20, 4, 20, 22, 0, 22)
        cc.curve_to(-20, 22, -20, 4, -10, -2)
        cc.curve_to(-15, -6, -12, -20, 0, -18)
        cc.close_path()
    R.shape(c, lambda cc: R.rounded_rect(cc, -3.5, -66, 7, 50, 2), R.WOOD_DARK, shadow=2,
            highlight=False)
    R.shape(c, lambda cc: R.rounded_rect(cc, -5, -76, 10, 13, 3), R.OAK, shadow=0)
    R.shape(c, outline, body, shadow=2)
    R.ellipse(c, 0, 2, 5, 5)
    c.set_source_rgb(*R.CHARCOAL)
    c.fill()
    c.set_source_rgba(*R.CHARCOAL, 0.55)
    c.set_line_width(0.8)
    for dx in (-1.5, 0, 1.5):
        c.move_to(dx, 16)
        c.line_to(dx, -66)
    c.stroke()
    c.restore()


def draw_guitars(c, rnd):
    draw_guitar(c, 34, 56, 0.38, R.lighter(R.WOOD, 0.15))
    draw_guitar(c, 78, 56, -0.38, R.TERRACOTTA)


def draw_frames(c, rnd):
    # Three little framed pictures: a pot, a fish, a sun.
    for fx, fy, fw, fh, tone in ((8, 8, 44, 36, R.TEAL), (60, 4, 44, 52, R.MUSTARD),
                                 (14, 46, 36, 28, R.PLUM)):
        R.shape(c, lambda cc, fx=fx, fy=fy, fw=fw, fh=fh: R.rounded_rect(cc, fx, fy, fw, fh, 3),
                R.OAK_LIGHT, shadow=2)
        c.rectangle(fx + 5, fy + 5, fw - 10, fh - 10)
        c.set_source_rgb(*R.lighter(tone, 0.55))
        c.fill()
        R.ellipse(c, fx + fw / 2, fy + fh / 2, fw * 0.2, fh * 0.2)
        c.set_source_rgb(*tone)
        c.fill()


def draw_plates(c, rnd):
    # Painted plates on the wall, one large between two small.
    for cx, cy, r, tone in ((24, 36, 18, R.TEAL), (56, 44, 26, R.TERRACOTTA),
                            (88, 36, 18, R.MUSTARD)):
        R.shape(c, lambda cc, cx=cx, cy=cy, r=r: R.ellipse(cc, cx, cy, r, r), R.CREAM,
                shadow=2)
        R.ellipse(c, cx, cy, r * 0.62, r * 0.62)
        c.set_source_rgb(*tone)
        c.set_line_width(3)
        c.stroke()
        R.ellipse(c, cx, cy, r * 0.25, r * 0.25)
        c.set_source_rgb(*R.lighter(tone, 0.3))
        c.fill()


def draw_glass_fan(c, rnd):
    # Stained glass in the arch of the middle window, its panes between leads from one centre.
    cx, cy, r = FAN_W / 2, FAN_H, FAN_W / 2
    for i, tone in enumerate(GLASS):
        a0 = math.pi + i * math.pi / len(GLASS)
        c.move_to(cx, cy)
        c.arc(cx, cy, r - 1, a0, a0 + math.pi / len(GLASS))
        c.close_path()
        c.set_source_rgba(*R.lighter(tone, 0.2), 0.78)
        c.fill_preserve()
        c.set_source_rgb(*R.CHARCOAL)
        c.set_line_width(2)
        c.stroke()
    R.ellipse(c, cx, cy, 12, 12)
    c.set_source_rgb(*R.CREAM)
    c.fill()


def draw_bunting(c, rnd):
    # Little flags hung across the middle window's arch.
    c.move_to(4, 14)
    c.curve_to(30, 34, 66, 34, FAN_W - 4, 14)
    c.set_source_rgb(*R.CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    for i in range(7):
        t = (i + 0.5) / 7
        x = 4 + t * (FAN_W - 8)
        y = 14 + 4 * 20 * t * (1 - t) * 0.9
        c.move_to(x - 6, y)
        c.line_to(x + 6, y)
        c.line_to(x, y + 14)
        c.close_path()
        c.set_source_rgb(*GLASS[i % len(GLASS)])
        c.fill_preserve()
        c.set_source_rgb(*R.CHARCOAL)
        c.set_line_width(1)
        c.stroke()


DECORATIONS = [
    ("decor_left_default/banjos_9/item", draw_banjos, (DECOR_W, DECOR_H), DECOR_LEFT),
    ("decor_left_frames/pictureframes/item", draw_frames, (DECOR_W, DECOR_H), DECOR_LEFT),
    ("decor_center_default/archedglass_10/item", draw_glass_fan, (FAN_W, FAN_H), FAN_AT),
    ("decor_center_flags/bunting/item", draw_bunting, (FAN_W, FAN_H), FAN_AT),
    ("decor_right_default/acousticguitars_11/item", draw_guitars, (DECOR_W, DECOR_H),
     DECOR_RIGHT),
    ("decor_right_china/paintedplates/item", draw_plates, (DECOR_W, DECOR_H), DECOR_RIGHT),
]


def decoration_surface(i):
    _, draw, (w, h), _ = DECORATIONS[i]
    s, c = R.surface(w, h)
    draw(c, random.Random(SEED + 400 + i))
    return s


def make_decorations(out):
    for i, (name, _, _, at) in enumerate(DECORATIONS):
        out.item(MYDINER + "/" + name, decoration_surface(i), at[0], at[1])


# =============================================================================================
# The counters. Layouts 1 and 2 draw the counter mirrored at x = 800 - x - width, so a counter
# is drawn for the unmirrored room: mirrored, it covers the kitchen of the restaurant whose
# layout it serves (the counter boxes of the restaurant generator's position tables).

WALNUT = R.rgb("7A4B2C")
WALNUT_LIGHT = R.rgb("A06A42")
WALNUT_DARK = R.rgb("5A3520")
BRASS = R.rgb("D6A63C")
MARBLE = R.rgb("EFEBE4")
MARBLE_VEIN = R.rgb("CFC8BD")


def unmirrored(box):
    return 800 - box["x"] - box["w"], box["y"], box["w"], box["h"]


COUNTER_BOX = unmirrored(R.PLACES["counter"])
if unmirrored(R.TAVERN_PLACES["counter"]) != COUNTER_BOX:
    raise SystemExit("make-diner-art.py: the two restaurants' counters differ; a counter per "
                     "layout is needed")
COUNTER_TOP = 56  # the top surface the stations stand on, then the front


def draw_counter(c, rnd, w, h, top, top_light, front, trim, veins=False):
    R.shape(c, lambda cc: R.rounded_rect(cc, 2, 2, w - 4, COUNTER_TOP, 6), top, shadow=0)
    if veins:
        c.save()
        R.rounded_rect(c, 2, 2, w - 4, COUNTER_TOP, 6)
        c.clip()
        for _ in range(9):
            x = rnd.uniform(0, w)
            c.move_to(x, 2)
            c.curve_to(x + rnd.uniform(-30, 30), 20, x + rnd.uniform(-30, 30), 40,
                       x + rnd.uniform(-40, 40), COUNTER_TOP)
            c.set_source_rgb(*MARBLE_VEIN)
            c.set_line_width(1.2)
            c.stroke()
        c.restore()
    else:
        for k in range(4):
            y = 10 + k * 12 + rnd.uniform(-2, 2)
            c.move_to(12, y)
            c.curve_to(w * 0.3, y + rnd.uniform(-3, 3), w * 0.7, y + rnd.uniform(-3, 3),
                       w - 12, y)
            c.set_source_rgba(*top_light, 0.5)
            c.set_line_width(1.5)
            c.stroke()
    R.shape(c, lambda cc: R.rounded_rect(cc, 2, COUNTER_TOP - 2, w - 4, h - COUNTER_TOP, 4),
            front, shadow=0, highlight=False)
    panels = 6
    pw = (w - 24) / panels
    for k in range(panels):
        R.rounded_rect(c, 14 + k * pw, COUNTER_TOP + 6, pw - 10, h - COUNTER_TOP - 16, 3)
        c.set_source_rgba(*R.CHARCOAL, 0.14)
        c.set_line_width(1.5)
        c.stroke()
    c.rectangle(4, h - 10, w - 8, 4)
    c.set_source_rgb(*trim)
    c.fill()


COUNTERS = [
    ("counters_walnut/layout_1/item", COUNTER_BOX,
     lambda c, rnd, w, h: draw_counter(c, rnd, w, h, WALNUT_LIGHT, R.lighter(WALNUT_LIGHT, 0.25),
                                       WALNUT, BRASS)),
    ("counters_walnut/layout_4/item", COUNTER_BOX,
     lambda c, rnd, w, h: draw_counter(c, rnd, w, h, WALNUT_LIGHT, R.lighter(WALNUT_LIGHT, 0.25),
                                       WALNUT, BRASS)),
    ("counters_walnut/layout_5/item", (150, COUNTER_BOX[1], COUNTER_BOX[2], COUNTER_BOX[3]),
     lambda c, rnd, w, h: draw_counter(c, rnd, w, h, WALNUT_LIGHT, R.lighter(WALNUT_LIGHT, 0.25),
                                       WALNUT, BRASS)),
    ("counters_marble/layout_1/item", COUNTER_BOX,
     lambda c, rnd, w, h: draw_counter(c, rnd, w, h, MARBLE, R.WHITE, R.TEAL, BRASS,
                                       veins=True)),
]


def counter_surface(i):
    _, (x, y, w, h), draw = COUNTERS[i]
    s, c = R.surface(w, h)
    draw(c, random.Random(SEED + 500 + i), w, h)
    return s


def make_counters(out):
    for i, (name, (x, y, _, _), _) in enumerate(COUNTERS):
        out.item(MYDINER + "/" + name, counter_surface(i), x, y)


# =============================================================================================
# Seating: whole seating folders in the form a restaurant's tables and chairs take, drawn by
# the restaurant generator's seating program with the diner's woods and colours. Looks by
# upgrade level as there: table top, edge and legs; chair frames.

SEATINGS = [
    ("seating_12/12",
     [(R.rgb("B07A4E"), WALNUT, WALNUT_DARK), (R.rgb("C08A5A"), WALNUT, WALNUT_DARK),
      (R.rgb("D9CFC2"), R.rgb("A99C8C"), R.CHARCOAL), (R.rgb("E6C48E"), WALNUT, WALNUT_DARK)],
     [WALNUT_LIGHT, R.rgb("8C5A34"), R.rgb("B59E82"), R.rgb("C9873E")]),
    ("seating_cherry/red",
     [(R.rgb("D98B7A"), R.rgb("9E4A3A"), R.CHARCOAL), (R.rgb("E2A08C"), R.rgb("9E4A3A"),
                                                        R.CHARCOAL),
      (R.rgb("B9D3CF"), R.rgb("6F9993"), R.CHARCOAL), (R.rgb("F0D9A8"), R.rgb("B8863F"),
                                                        R.CHARCOAL)],
     [R.rgb("B8463A"), R.rgb("9E3A30"), R.TEAL, R.MUSTARD]),
]


def make_seating_folders(out):
    saved = (R.RESTAURANT, R.TABLE_LOOKS, R.CHAIR_LOOKS)
    try:
        for folder, tables, chairs in SEATINGS:
            R.RESTAURANT, R.TABLE_LOOKS, R.CHAIR_LOOKS = MYDINER + "/" + folder, tables, chairs
            R.make_seating(out)
    finally:
        R.RESTAURANT, R.TABLE_LOOKS, R.CHAIR_LOOKS = saved


# =============================================================================================
# The diner's own stations, the defaults of the drink station, dessert shelf and snack station:
# a soda fountain, a glass cake stand and a basket of fries. They live in the folder "zoo",
# which is no catalogue restaurant and only holds these defaults. Sizes as the tavern's.

ZOO = "downloads/_default/restaurants/zoo"
SODA = R.rgb("8A3B22")
GLASS_TINT = R.rgb("DDF1F6")
STRAWBERRY = R.rgb("E86A7A")
SPONGE = R.rgb("F2D49A")
FRIES = R.rgb("F2C14E")


def soda_cup(c, x, y, full=True, straw=True):
    def cup(cc):
        cc.move_to(x - 8, y - 10)
        cc.line_to(x + 8, y - 10)
        cc.line_to(x + 6, y + 10)
        cc.line_to(x - 6, y + 10)
        cc.close_path()
    R.shape(c, cup, GLASS_TINT, shadow=0)
    if full:
        c.move_to(x - 7, y - 5)
        c.line_to(x + 7, y - 5)
        c.line_to(x + 5.6, y + 9)
        c.line_to(x - 5.6, y + 9)
        c.close_path()
        c.set_source_rgb(*SODA)
        c.fill()
    if straw:
        c.move_to(x + 2, y - 4)
        c.line_to(x + 6, y - 18)
        c.set_source_rgb(*R.TERRACOTTA)
        c.set_line_width(2.5)
        c.stroke()


def fountain(c, cups):
    R.shape(c, lambda cc: R.rounded_rect(cc, 8, 4, 48, 34, 8), R.TEAL)
    R.shape(c, lambda cc: R.rounded_rect(cc, 14, 10, 36, 10, 4), R.CREAM, shadow=0)
    for k in range(3):
        R.shape(c, lambda cc, k=k: R.rounded_rect(cc, 16 + k * 12, 36, 6, 8, 2), R.PEWTER,
                shadow=0)
    R.shape(c, lambda cc: R.rounded_rect(cc, 4, 44, 56, 8, 3), R.darker(R.TEAL, 0.25),
            shadow=2, highlight=False)
    for k in range(cups):
        soda_cup(c, 14 + k * 18, 48 - 4, straw=False)


def cake(c, x, y, portion=1.0):
    R.shape(c, lambda cc: R.ellipse(cc, x, y + 3, 12, 6), R.CREAM, shadow=0)
    if portion <= 0:
        return
    # A part eaten from the right.
    c.save()
    c.rectangle(x - 10, y - 12, 20 * portion, 20)
    c.clip()
    R.shape(c, lambda cc: R.rounded_rect(cc, x - 9, y - 7, 18, 10, 4), SPONGE, shadow=0)
    R.shape(c, lambda cc: R.rounded_rect(cc, x - 9, y - 9, 18, 5, 2), STRAWBERRY, shadow=0,
            highlight=False)
    c.restore()


def cake_stand(c, cakes):
    R.shape(c, lambda cc: R.rounded_rect(cc, 6, 4, 68, 54, 8), R.lighter(GLASS_TINT, 0.3))
    for sy in (30, 54):
        c.rectangle(10, sy, 60, 4)
        c.set_source_rgb(*R.PEWTER)
        c.fill()
    for k in range(cakes):
        cake(c, 24 + (k % 2) * 32, 22 + (k // 2) * 24)
    c.set_source_rgba(1, 1, 1, 0.35)
    c.move_to(14, 50)
    c.line_to(30, 8)
    c.set_line_width(3)
    c.stroke()


def fries(c, x, y, many=True):
    for k in range(7 if many else 4):
        fx = x - 6 + k * (12 / (6 if many else 3))
        c.move_to(fx, y + 2)
        c.line_to(fx + (k % 3 - 1) * 1.5, y - 10 - (k % 2) * 3)
        c.set_source_rgb(*R.darker(FRIES, 0.15))
        c.set_line_width(3.5)
        c.stroke()
        c.move_to(fx, y + 2)
        c.line_to(fx + (k % 3 - 1) * 1.5, y - 10 - (k % 2) * 3)
        c.set_source_rgb(*FRIES)
        c.set_line_width(2)
        c.stroke()

    def cone(cc):
        cc.move_to(x - 9, y - 2)
        cc.line_to(x + 9, y - 2)
        cc.line_to(x + 6, y + 10)
        cc.line_to(x - 6, y + 10)
        cc.close_path()
    R.shape(c, cone, R.TERRACOTTA, shadow=0)


def fries_basket(c, portions):
    R.shape(c, lambda cc: (cc.move_to(6, 30), cc.line_to(58, 30), cc.line_to(50, 58),
                           cc.line_to(14, 58), cc.close_path()), R.rgb("C9A46A"))
    for y in (38, 46):
        c.move_to(10, y)
        c.line_to(54, y)
        c.set_source_rgba(*R.CHARCOAL, 0.25)
        c.set_line_width(1.5)
        c.stroke()
    for k in range(portions):
        fries(c, 16 + (k % 3) * 16, 28 - (k // 3) * 10)


def make_zoo_stations(out):
    f = ZOO + "/furniture/"
    for letter, cups in zip("abc", (3, 2, 0)):
        R.single(out, f + "drinkstation_" + letter, 64, 60, lambda c, n=cups: fountain(c, n))
    R.single(out, f + "drinkstation_cup", 30, 30, lambda c: soda_cup(c, 15, 17))
    R.single(out, f + "drinkstation_customercup", 30, 30,
             lambda c: soda_cup(c, 15, 17, full=False))
    for letter, cakes in zip("ab", (4, 2)):
        R.single(out, f + "dessert_shelf_" + letter, 80, 64, lambda c, n=cakes: cake_stand(c, n))
    R.single(out, f + "dessert_shelf_prop", 30, 24, lambda c: cake(c, 15, 13))
    R.single(out, f + "dessert_shelf_request", 50, 50,
             lambda c: (R.request_bubble(c), cake(c, 25, 21)))
    for letter, portion in zip("abc", (1.0, 0.5, 0.0)):
        R.single(out, f + "dessert_shelf_plate_" + letter, 28, 22,
                 lambda c, p=portion: cake(c, 14, 12, p))
    for letter, portions in zip("ab", (5, 2)):
        R.single(out, f + "snackstation_" + letter, 64, 62,
                 lambda c, n=portions: fries_basket(c, n))
    R.single(out, f + "snackstation_prop", 30, 24, lambda c: fries(c, 15, 12, many=False))
    R.single(out, f + "snackstation_request", 50, 50,
             lambda c: (R.request_bubble(c), fries(c, 25, 20, many=False)))


# =============================================================================================
# The diner's default entree: kebabs, on five plates from full to empty as the oven and the
# trays show them (40 x 30, as the restaurants' entrees), and a larger icon of the full plate.

KEBAB = "food/entre/kebabs"
MEAT = R.rgb("A8562E")
PEPPER = R.rgb("5E9E5A")
ONION = R.rgb("F3E9D2")


def skewer(c, x0, y0, x1, y1):
    c.move_to(x0 - 2, y0)
    c.line_to(x1 + 2, y1)
    c.set_source_rgb(*R.WOOD_DARK)
    c.set_line_width(1.5)
    c.stroke()
    for k, tone in enumerate((MEAT, PEPPER, MEAT, ONION, MEAT)):
        t = (k + 0.5) / 5
        cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        R.shape(c, lambda cc, cx=cx, cy=cy: R.rounded_rect(cc, cx - 2.6, cy - 3, 5.2, 6, 1.6),
                tone, shadow=0, outline=False)


def draw_kebab_plate(c, left, scale=1.0):
    c.save()
    c.scale(scale, scale)
    R.shape(c, lambda cc: R.ellipse(cc, 20, 16, 18, 11), R.CREAM, shadow=2)
    R.ellipse(c, 20, 15, 13, 7)
    c.set_source_rgb(*R.CREAM_DARK)
    c.fill()
    if left <= 0:
        R.ellipse(c, 16, 14, 3, 1.2)
        c.set_source_rgba(*MEAT, 0.6)
        c.fill()
    for k in range(left):
        y = 9 + k * 4.4
        skewer(c, 8, y, 32, y + 1.5)
    c.restore()


def make_kebabs(out):
    for frame in range(5):
        s, c = R.surface(40, 30)
        draw_kebab_plate(c, 4 - frame)
        out.png(KEBAB + "/frame%d" % (frame + 1), s)
    s, c = R.surface(80, 60)
    draw_kebab_plate(c, 4, 2.0)
    out.png(KEBAB + "/icon", s)


# =============================================================================================
# The diner editor's and diner screen's interface, in the house style of level play's
# interface: cream plates, charcoal outlines, teal and mustard for what is pointed at.
# Buttons in three states: _a normal, _b pointed at, _c pressed.

UI = "mydinerui"
STATES = [("a", R.TEAL, 0), ("b", R.lighter(R.TEAL, 0.25), 0), ("c", R.darker(R.TEAL, 0.2), 2)]


def icon_frame(c, ring, glow):
    if glow:
        for k in range(4):
            R.rounded_rect(c, 2 + k, 2 + k, 96 - 2 * k, 96 - 2 * k, 16)
            c.set_source_rgba(*R.MUSTARD, 0.12)
            c.set_line_width(2)
            c.stroke()
    c.new_path()
    R.rounded_rect(c, 6, 6, 88, 88, 14)
    R.rounded_rect(c, 13, 13, 74, 74, 9)
    c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    c.set_source_rgb(*ring)
    c.fill()
    c.set_fill_rule(cairo.FILL_RULE_WINDING)
    for x, y, w, h, r in ((6, 6, 88, 88, 14), (13, 13, 74, 74, 9)):
        R.rounded_rect(c, x, y, w, h, r)
        c.set_source_rgb(*R.CHARCOAL)
        c.set_line_width(R.OUTLINE)
        c.stroke()


def arrow_button(c, w, h, fill, press, right):
    R.shape(c, lambda cc: R.rounded_rect(cc, 3, 3 + press, w - 6, h - 8, 10), fill,
            shadow=0 if press else R.SHADOW_DROP)
    cx, cy = w / 2, (h - 8) / 2 + 3 + press
    d = 1 if right else -1

    def tip(cc):
        cc.move_to(cx - d * w * 0.16, cy - h * 0.24)
        cc.line_to(cx + d * w * 0.2, cy)
        cc.line_to(cx - d * w * 0.16, cy + h * 0.24)
        cc.close_path()
    R.shape(c, tip, R.CREAM, shadow=0, highlight=False)


def draw_unknown_card(c):
    # A friendly card: a little diner front under a striped awning, and a question mark.
    R.shape(c, lambda cc: R.rounded_rect(cc, 4, 4, 192, 140, 14), R.CREAM)
    R.shape(c, lambda cc: R.rounded_rect(cc, 44, 56, 112, 70, 6), BLUE_WALL, shadow=0)
    for k in range(7):
        colour = R.TERRACOTTA if k % 2 == 0 else R.WHITE
        R.shape(c, lambda cc, k=k: R.rounded_rect(cc, 38 + k * 18, 38, 18, 22, 4), colour,
                shadow=0, highlight=False)
    R.shape(c, lambda cc: R.rounded_rect(cc, 86, 84, 28, 42, 4), R.WOOD, shadow=0)
    for wx in (54, 124):
        R.shape(c, lambda cc, wx=wx: R.rounded_rect(cc, wx, 72, 22, 22, 4), SKY_LOW, shadow=0)
    R.shape(c, lambda cc: R.ellipse(cc, 160, 34, 20, 20), R.MUSTARD)
    R.text(c, 160, 35, "?", 26, R.CHARCOAL)


def draw_new_badge(c):
    # A mustard burst with a white star.
    cx, cy = 24, 24

    def burst(cc):
        for k in range(24):
            a = k * math.pi / 12
            r = 21 if k % 2 == 0 else 16
            cc.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
        cc.close_path()
    R.shape(c, burst, R.TERRACOTTA, shadow=2)

    def star(cc):
        for k in range(10):
            a = -math.pi / 2 + k * math.pi / 5
            r = 10 if k % 2 == 0 else 4.2
            cc.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
        cc.close_path()
    R.shape(c, star, R.CREAM, shadow=0, highlight=False)


def draw_plate(c, w, h):
    R.shape(c, lambda cc: R.rounded_rect(cc, 4, 4, w - 8, h - 10, (h - 10) / 2), R.CREAM)
    R.rounded_rect(c, 10, 9, w - 20, h - 20, (h - 20) / 2)
    c.set_source_rgba(*R.TEAL, 0.6)
    c.set_line_width(2)
    c.stroke()


def draw_note(c, w, h):
    # A paper note pinned to the wall.
    c.save()
    c.translate(w / 2, h / 2)
    c.rotate(-0.02)
    c.translate(-w / 2, -h / 2)
    R.shape(c, lambda cc: R.rounded_rect(cc, 6, 8, w - 12, h - 16, 4), R.lighter(R.MUSTARD, 0.7))
    c.restore()
    R.shape(c, lambda cc: R.ellipse(cc, w / 2, 12, 6, 6), R.TERRACOTTA, shadow=2)


DOOR_W, DOOR_H = 96, 84
# The pointed-at door's glow reaches this far past the door on every side; every state's
# picture has the glow's size, so that the button keeps one size.
DOOR_GLOW = 8


def draw_map_diner(c):
    # The player's diner as the map draws restaurants: a little diner front under a striped
    # awning, its door open, a plate with a star on the roof.
    w, h = DOOR_W, DOOR_H
    R.shape(c, lambda cc: R.rounded_rect(cc, 8, 34, w - 16, h - 40, 5), BLUE_WALL)
    R.shape(c, lambda cc: R.rounded_rect(cc, 30, 8, w - 60, 22, 6), R.CREAM, shadow=2)
    R.shape(c, lambda cc: R.ellipse(cc, w / 2, 19, 7, 7), R.MUSTARD, shadow=0, highlight=False)
    for k in range(6):
        colour = R.TERRACOTTA if k % 2 == 0 else R.WHITE
        R.shape(c, lambda cc, k=k: R.rounded_rect(cc, 4 + k * 14.67, 28, 14.67, 16, 4), colour,
                shadow=0, highlight=False)
    R.shape(c, lambda cc: R.rounded_rect(cc, w / 2 - 11, 50, 22, h - 56, 3), R.TEAL, shadow=0)
    R.shape(c, lambda cc: R.ellipse(cc, w / 2 + 6, 50 + (h - 56) / 2, 2, 2), R.MUSTARD, shadow=0,
            highlight=False)
    for wx in (15, w - 33):
        R.shape(c, lambda cc, wx=wx: R.rounded_rect(cc, wx, 52, 18, 16, 3), R.FIRE_CORE, shadow=0)


def map_door_states():
    g = DOOR_GLOW
    door, dc = R.surface(DOOR_W, DOOR_H)
    draw_map_diner(dc)
    states = []
    normal, c = R.surface(DOOR_W + 2 * g, DOOR_H + 2 * g)
    c.set_source_surface(door, g, g)
    c.paint()
    states.append(normal)
    pointed, c = R.surface(DOOR_W + 2 * g, DOOR_H + 2 * g)
    for r in range(g, 0, -1):
        for i in range(16):
            a = i * math.pi / 8
            c.set_source_rgba(*R.lighter(R.MUSTARD, 0.4), 0.16)
            c.mask_surface(door, g + r * math.cos(a), g + r * math.sin(a))
    c.set_source_surface(door, g, g)
    c.paint()
    states.append(pointed)
    # Pressed: lower by the buttons' drop and a shade darker.
    pressed, c = R.surface(DOOR_W + 2 * g, DOOR_H + 2 * g)
    c.set_source_surface(door, g, g + 2)
    c.paint()
    c.set_operator(cairo.OPERATOR_ATOP)
    c.set_source_rgba(*R.CHARCOAL, 0.15)
    c.paint()
    states.append(pressed)
    return states


def make_diner_ui(out):
    s, c = R.surface(100, 100)
    icon_frame(c, R.CREAM, False)
    out.png(UI + "/iconbox_a", s)
    s, c = R.surface(100, 100)
    icon_frame(c, R.MUSTARD, True)
    out.png(UI + "/iconbox_b", s)
    s, c = R.surface(100, 100)
    R.rounded_rect(c, 8, 8, 84, 84, 12)
    c.set_source_rgb(*R.lighter(R.CREAM, 0.4))
    c.fill()
    out.png(UI + "/iconbox_background", s)
    R.single(out, UI + "/mydiner_unknown", 200, 150, draw_unknown_card)
    R.single(out, UI + "/newitem", 48, 48, draw_new_badge)
    for name, w, h in (("iconleft", 40, 72), ("iconright", 40, 72), ("categoryleft", 48, 48),
                       ("categoryright", 48, 48)):
        for state, fill, press in STATES:
            R.single(out, "%s/%s_%s" % (UI, name, state), w, h,
                     lambda c, w=w, h=h, fill=fill, press=press, right=name.endswith("right"):
                     arrow_button(c, w, h, fill, press, right))
    R.single(out, UI + "/category_plate", 280, 52, lambda c: draw_plate(c, 280, 52))
    R.single(out, UI + "/walldecor_note", 240, 84, lambda c: draw_note(c, 240, 84))
    for state, picture in zip("abc", map_door_states()):
        out.png("%s/mapdoor_%s" % (UI, state), picture)


# =============================================================================================

def make_previews(target_dir, stage):
    os.makedirs(target_dir, exist_ok=True)
    # The floors side by side at half size, for a look at their calm.
    s, c = R.surface(800, 300)
    for i, (_, draw) in enumerate(FLOORS):
        c.save()
        c.translate(i * 400, 0)
        c.scale(0.5, 0.5)
        c.rectangle(0, 0, 800, 600)
        c.clip()
        draw(c, random.Random(SEED + i))
        c.restore()
    s.write_to_png(os.path.join(target_dir, "diner_floors.png"))
    # Every wall over every scenery, the scenery through the wall's window mask.
    s, c = R.surface(WALL_W, WALL_H * len(WALLS) * len(SCENERIES))
    row = 0
    for i, (_, draw_scenery) in enumerate(SCENERIES):
        for k, (_, draw_w) in enumerate(WALLS):
            c.save()
            c.translate(0, row * WALL_H)
            scenery, sc = R.surface(WALL_W, WALL_H)
            draw_scenery(sc, random.Random(SEED + 100 + i))
            c.set_source_surface(scenery, 0, 0)
            c.mask_surface(window_mask(), 0, 0)
            wall, wc = R.surface(WALL_W, WALL_H)
            draw_w(wc, random.Random(SEED + 200 + k))
            c.set_source_surface(wall, 0, 0)
            c.paint()
            c.restore()
            row += 1
    s.write_to_png(os.path.join(target_dir, "diner_walls.png"))
    # The paths on the default floor, as drawn and mirrored.
    s, c = R.surface(800, 600)
    draw_cobblestone_floor(c, random.Random(SEED))
    for i, (_, draw) in enumerate(PATHS):
        path, pc = R.surface(PATH_W, PATH_H)
        draw(pc, random.Random(SEED + 300 + i))
        c.set_source_surface(path, PATH_X + i * 120, PATH_Y)
        c.paint()
        c.save()
        c.translate(800, 0)
        c.scale(-1, 1)
        c.set_source_surface(path, PATH_X + i * 120, PATH_Y)
        c.paint()
        c.restore()
    s.write_to_png(os.path.join(target_dir, "diner_paths.png"))
    # The default wall and scenery with the defaults and then the other decorations.
    s, c = R.surface(WALL_W, WALL_H * 2)
    for row in range(2):
        c.save()
        c.translate(0, row * WALL_H)
        scenery, sc = R.surface(WALL_W, WALL_H)
        draw_clouds(sc, random.Random(SEED + 100))
        c.set_source_surface(scenery, 0, 0)
        c.mask_surface(window_mask(), 0, 0)
        wall, wc = R.surface(WALL_W, WALL_H)
        WALLS[0][1](wc, random.Random(SEED + 200))
        c.set_source_surface(wall, 0, 0)
        c.paint()
        for i in range(row, len(DECORATIONS), 2):
            at = DECORATIONS[i][3]
            c.set_source_surface(decoration_surface(i), at[0], at[1])
            c.paint()
        c.restore()
    s.write_to_png(os.path.join(target_dir, "diner_decorations.png"))
    # The default room of each layout a catalogue restaurant has: floor, scenery through the
    # mask, path, wall, the decorations (the side ones mirrored, as on an unflipped layout) and
    # the layout's counter mirrored, with that restaurant's kitchen spots marked.
    for layout, counter, places in ((1, 0, R.PLACES), (2, 1, R.TAVERN_PLACES)):
        s, c = R.surface(800, 600)
        draw_cobblestone_floor(c, random.Random(SEED))
        scenery, sc = R.surface(WALL_W, WALL_H)
        draw_clouds(sc, random.Random(SEED + 100))
        c.set_source_surface(scenery, 0, 0)
        c.mask_surface(window_mask(), 0, 0)
        path, pc = R.surface(PATH_W, PATH_H)
        draw_glass_cubes(pc, random.Random(SEED + 300))
        c.set_source_surface(path, PATH_X, PATH_Y)
        c.paint()
        wall, wc = R.surface(WALL_W, WALL_H)
        WALLS[0][1](wc, random.Random(SEED + 200))
        c.set_source_surface(wall, 0, 0)
        c.paint()
        for i in (0, 2, 4):
            at = DECORATIONS[i][3]
            c.save()
            if i != 2:
                c.translate(800, 0)
                c.scale(-1, 1)
            c.set_source_surface(decoration_surface(i), at[0], at[1])
            c.paint()
            c.restore()
        # Four tables of the default seating with their chairs.
        saved = (R.TABLE_LOOKS, R.CHAIR_LOOKS)
        R.TABLE_LOOKS, R.CHAIR_LOOKS = SEATINGS[0][1], SEATINGS[0][2]
        for tx, ty, seats in ((260, 300, 2), (460, 300, 4), (300, 470, 4), (580, 460, 6)):
            t = R.TABLES[seats]
            for ax, ay in t["chairs"]:
                chair, cc = R.surface(R.CHAIR_W, R.CHAIR_H)
                R.draw_chair(cc, 0, False)
                c.save()
                c.translate(tx + ax, ty + ay)
                if ax < 0:
                    c.scale(-1, 1)
                c.set_source_surface(chair, -R.CHAIR_REG[0], -R.CHAIR_REG[1])
                c.paint()
                c.restore()
            c.set_source_surface(R.table_picture(seats, 0), tx - t["w"] // 2, ty - t["h"] // 2)
            c.paint()
        R.TABLE_LOOKS, R.CHAIR_LOOKS = saved
        x, y, w, h = COUNTER_BOX
        c.set_source_surface(counter_surface(counter), 800 - x - w, y)
        c.paint()
        spots = [places["ticketstation"], places["drinkstation"]] + places["foodstation"]
        for p in spots:
            R.ellipse(c, p["x"], p["y"], 4, 4)
            c.set_source_rgb(*R.PLUM)
            c.fill()
        s.write_to_png(os.path.join(target_dir, "diner_layout_%d.png" % layout))
    # The diner's stations, twice their size, on the default floor's grey.
    names = sorted(n for n in os.listdir(os.path.join(stage, ZOO, "furniture")))
    s, c = R.surface(8 * 170, 2 * 140)
    c.rectangle(0, 0, 8 * 170, 2 * 140)
    c.set_source_rgb(*STONE_GREY_A)
    c.fill()
    for i, name in enumerate(names):
        pic = cairo.ImageSurface.create_from_png(os.path.join(stage, ZOO, "furniture", name))
        c.save()
        c.translate((i % 8) * 170 + 10, (i // 8) * 140 + 10)
        c.scale(2, 2)
        c.set_source_surface(pic, 0, 0)
        c.paint()
        c.restore()
    s.write_to_png(os.path.join(target_dir, "diner_stations.png"))
    s, c = R.surface(6 * 90, 70)
    c.rectangle(0, 0, 6 * 90, 70)
    c.set_source_rgb(*STONE_GREY_A)
    c.fill()
    for i in range(5):
        c.save()
        c.translate(i * 90 + 5, 5)
        draw_kebab_plate(c, 4 - i, 2.0)
        c.restore()
    icon = cairo.ImageSurface.create_from_png(os.path.join(stage, KEBAB, "icon.png"))
    c.set_source_surface(icon, 5 * 90 + 5, 5)
    c.paint()
    s.write_to_png(os.path.join(target_dir, "diner_entree.png"))
    # The interface pieces on the default floor, an item's picture shrunk into the icon frame.
    names = sorted(os.listdir(os.path.join(stage, UI)))
    s, c = R.surface(900, 330)
    draw_cobblestone_floor(c, random.Random(SEED))
    x, y, row = 10, 10, 0
    for name in names:
        pic = cairo.ImageSurface.create_from_png(os.path.join(stage, UI, name))
        if x + pic.get_width() > 890:
            x, y, row = 10, y + row + 10, 0
        if name == "iconbox_background.png":
            c.set_source_surface(pic, x, y)
            c.paint()
            item = cairo.ImageSurface.create_from_png(os.path.join(
                stage, MYDINER, "decor_left_default/banjos_9/item.png"))
            c.save()
            c.translate(x + 14, y + 14)
            c.scale(72 / item.get_width(), 72 / item.get_width())
            c.set_source_surface(item, 0, 0)
            c.paint()
            c.restore()
        else:
            c.set_source_surface(pic, x, y)
            c.paint()
        x += pic.get_width() + 10
        row = max(row, pic.get_height())
    s.write_to_png(os.path.join(target_dir, "diner_ui.png"))


def find_anmpack(argv):
    if "--anmpack" in argv:
        i = argv.index("--anmpack")
        if i + 1 < len(argv):
            return argv[i + 1]
    if os.environ.get("ANMPACK"):
        return os.environ["ANMPACK"]
    for build in ("release", "test"):
        candidate = os.path.join(SOURCE, "build", build, "tools", "anmpack", "anmpack")
        if os.path.exists(candidate):
            return candidate
    return os.path.join(SOURCE, "build", "release", "tools", "anmpack", "anmpack")


def main(argv):
    args = []
    skip = False
    for a in argv[1:]:
        if skip:
            skip = False
            continue
        if a == "--anmpack":
            skip = True
            continue
        if not a.startswith("--"):
            args.append(a)
    if len(args) > 1:
        sys.stderr.write("usage: make-diner-art.py [OUTDIR] [--anmpack PATH] [--preview]\n")
        return 2
    outdir = args[0] if args else os.path.join(SOURCE, "assets")
    anmpack = find_anmpack(argv)
    if not (os.path.isfile(anmpack) and os.access(anmpack, os.X_OK)):
        sys.stderr.write("make-diner-art.py: anmpack is not built: %s\n" % anmpack)
        return 1
    scratch = tempfile.mkdtemp(prefix="diner-art-")
    try:
        out = Output(os.path.join(scratch, "stage"), os.path.join(scratch, "work"))
        make_floors(out)
        make_scenery_and_walls(out)
        make_paths(out)
        make_decorations(out)
        make_counters(out)
        make_seating_folders(out)
        make_zoo_stations(out)
        make_kebabs(out)
        make_diner_ui(out)
        out.pack(anmpack)
        if "--preview" in argv:
            make_previews(os.path.join(SOURCE, "build", "artifacts"), out.stage)
        # Everything succeeded: copy the staged set into place.
        for root, _, files in os.walk(out.stage):
            for name in sorted(files):
                src = os.path.join(root, name)
                dst = os.path.join(outdir, os.path.relpath(src, out.stage))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
