#!/usr/bin/python3
"""Draws the demo restaurant and the floor and interface art of level play with cairo.

    /usr/bin/python3 tools/restaurantassets/make-restaurant-art.py OUTDIR WORKDIR [--preview]

Every picture and animation sheet goes below OUTDIR (the asset folder), the restaurant's
"setup.xml" and "upgrades/upgrades.xml" too. Each animation's description (the XML "sequence"
form) and its Lua script go below WORKDIR, for anmpack to turn into the ".anm" beside the sheet
(make-restaurant-assets.sh runs both). With --preview a composite of the level-1 floor is
written to build/artifacts/restaurant_preview.png.

One table of positions (PLACES, below) drives the background, the walking map "path.png", the
preview and the location items of "setup.xml", so picture, map and setup cannot drift apart.
The scattered details come from a generator with a fixed seed; cairo's PNG writer stamps no
time, so every run writes the same bytes.
"""

import math
import os
import random
import re
import sys

import cairo

SEED = 3301
RESTAURANT = "downloads/_default/restaurants/prehistoric"
ENTREE = "food/entre/mammothribs"


def rgb(hex_code):
    return tuple(int(hex_code[i:i + 2], 16) / 255 for i in (0, 2, 4))


CREAM = rgb("F6EBD9")
CREAM_DARK = rgb("ECDCC2")
TERRACOTTA = rgb("D9693B")
TEAL = rgb("2A8C8C")
MUSTARD = rgb("E8B43A")
PLUM = rgb("7A3E6B")
CHARCOAL = rgb("2E2A27")
WHITE = (1.0, 1.0, 1.0)
LEAF = rgb("5E9E5A")
LEAF_DARK = rgb("457A43")
WOOD = rgb("B7834F")
WOOD_DARK = rgb("8E5F33")
STONE = rgb("C9B79C")
STONE_DARK = rgb("A8957A")
SAND_A = rgb("E9D8BC")
SAND_B = rgb("E2CFAF")
WALL = rgb("D8B890")
WALL_DARK = rgb("BF9A6E")
BONE = rgb("F3E9D2")
FIRE = rgb("F29A2E")
FIRE_CORE = rgb("FFE08A")

# The tavern, the second demo restaurant, and its palette: dark oak, plaster, honey planks.
TAVERN = "downloads/_default/restaurants/medieval"
TAVERN_ENTREE = "food/entre/roastchicken"

OAK = rgb("6E4226")
OAK_LIGHT = rgb("9C6A3E")
PLANK_A = rgb("D9B98C")
PLANK_B = rgb("D2B083")
PLASTER = rgb("EFE1C6")
BRICK = rgb("B8643F")
PEWTER = rgb("A3ABB0")
ALE = rgb("E0A232")
BANNER = rgb("A8322D")

# The customer colours: red, blue, green, yellow, purple (and grey for no colour).
CUSTOMER = [rgb("E0413A"), rgb("3A7BE0"), rgb("3DAF4A"), rgb("F2C230"), rgb("9B4FC8"),
            rgb("9A9A9A")]
COLOUR_NAMES = ["red", "blue", "green", "yellow", "purple"]

SHADOW_ALPHA = 0.25
SHADOW_DROP = 3
OUTLINE = 2

# The floor plan, in screen pixels on the 800 x 600 playfield. Station items are written into
# setup.xml as they stand here; "stand" is the standing spot relative to the position.
PLACES = {
    "counter": {"x": 238, "y": 84, "w": 500, "h": 92},
    "ticketstation": {"x": 292, "y": 118, "stand": (0, 78)},
    "foodstation": [{"x": 430, "y": 132, "stand": (0, 64)},
                    {"x": 530, "y": 132, "stand": (0, 64)},
                    {"x": 630, "y": 132, "stand": (0, 64)}],
    "dishcart": {"x": 748, "y": 258, "stand": (-52, 6)},
    # The waiting line: its head below the bench, each party a little right of and below the
    # one ahead: deeper than the top half of a customer's cell, so that the party behind never
    # covers the faces of the one ahead nor the middle where it is picked up, and slanting so
    # that it hides less than half of it; every place on the floor, clear of the bench, the
    # door, the ferns and the tables of the left column.
    "queue": {"x": 52, "y": 262, "xspacing": 12, "yspacing": 65, "max_limit": 6},
    "bench": {"x": 120, "y": 168},
    # The closed sign (120 pixels wide) ends wholly on the screen, 6 pixels from its edge.
    "closedsign": {"x": -90, "y": 520, "endx": 66, "speed": 240},
    "yoz1": {"x": 400, "y": 214},
    "yoz2": {"x": 560, "y": 214},
    # Fixed decoration, blocked on the walking map: potted ferns and the stone pillar.
    "ferns": [(770, 560), (176, 566)],
    "door": {"x": 0, "y": 420, "w": 26, "h": 150},
    "torches": [(776, 44)],
    "lamp": {"x": 602, "y": -6},
    # The wall left of the counter is kept plain for the head-up display, which the career's
    # panel draws there; the level clock stands in it.
    "hud": {"x": 4, "y": 4, "w": 228, "h": 104},
    "timer": (142, 76),
    "fx": {"x": 690, "y": 70},
    # Points for the optional stations, which no layout of this restaurant switches on.
    "drinkstation": {"x": 362, "y": 124, "stand": (0, 72)},
    "dessertstation": {"x": 756, "y": 380, "stand": (-56, 0)},
    "snackstation": {"x": 756, "y": 466, "stand": (-56, 0)},
    "podium": {"x": 150, "y": 236, "stand": (30, 0)},
    "radio": {"x": 722, "y": 106},
    "stereo": {"x": 722, "y": 106},
    "fireplacestation": {"x": 500, "y": 578, "stand": (0, -34)},
}

# Walkable floor: below the counter, inside the walls. Everything else is blocked.
FLOOR_TOP = 180
FLOOR_LEFT = 30
FLOOR_RIGHT = 786
FLOOR_BOTTOM = 592
COUNTER_LEFT = 230


def lighter(colour, amount):
    return tuple(c + (1 - c) * amount for c in colour)


def darker(colour, amount):
    return tuple(c * (1 - amount) for c in colour)


def surface(width, height, fmt=cairo.FORMAT_ARGB32):
    s = cairo.ImageSurface(fmt, width, height)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GOOD)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    return s, c


def rounded_rect(c, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    c.new_sub_path()
    c.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    c.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    c.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    c.close_path()


def ellipse(c, cx, cy, rx, ry):
    c.save()
    c.translate(cx, cy)
    c.scale(rx, ry)
    c.new_sub_path()
    c.arc(0, 0, 1, 0, 2 * math.pi)
    c.restore()


def shape(c, path, fill, shadow=SHADOW_DROP, outline=True, highlight=True):
    """A filled shape in the house style: soft shadow below, flat fill, one lighter band on
    its upper part, charcoal outline."""
    if shadow:
        c.save()
        c.translate(0, shadow)
        path(c)
        c.set_source_rgba(*CHARCOAL, SHADOW_ALPHA)
        c.fill()
        c.restore()
    path(c)
    c.set_source_rgb(*fill)
    c.fill_preserve()
    if highlight:
        x1, y1, x2, y2 = c.fill_extents()
        c.save()
        c.clip()
        c.new_path()
        c.rectangle(x1, y1, x2 - x1, (y2 - y1) * 0.32)
        c.set_source_rgba(1, 1, 1, 0.22)
        c.fill()
        c.restore()
    else:
        c.new_path()
    if outline:
        path(c)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(OUTLINE)
        c.stroke()


def text(c, x, y, words, size, colour=CHARCOAL, bold=True, centre=True):
    c.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL,
                       cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(size)
    ext = c.text_extents(words)
    if centre:
        x -= ext.width / 2 + ext.x_bearing
        y -= ext.height / 2 + ext.y_bearing
    c.move_to(x, y)
    c.set_source_rgb(*colour)
    c.show_text(words)


class Output:
    """Writes pictures below the asset folder and animation sources below the work folder."""

    def __init__(self, outdir, workdir):
        self.outdir = outdir
        self.workdir = workdir
        self.written = []

    def path(self, name):
        full = os.path.join(self.outdir, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        return full

    def png(self, name, surf):
        if max(surf.get_width(), surf.get_height()) > 1024:
            raise SystemExit("%s: larger than 1024 px" % name)
        surf.write_to_png(self.path(name + ".png"))
        self.written.append(name + ".png")

    def text_file(self, name, body):
        with open(self.path(name), "w", encoding="utf-8", newline="\n") as f:
            f.write(body)
        self.written.append(name)

    def anim(self, name, sheet, frames, script, reg=(0, 0), image=None):
        """An animation: the sheet picture (written unless image names an existing one), its
        description and script for anmpack. frames: dicts with x, y, w, h, regx, regy,
        optional name, alpha and anchors [(name, x, y)]."""
        folder, base = os.path.split(name)
        if image is None:
            image = base + ".png"
            self.png(os.path.join(folder, base), sheet)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<sequence name="%s" source="make-restaurant-art.py">' % base,
                 '  <img name="%s" regx="%d" regy="%d" w="%d" h="%d"/>'
                 % (image, reg[0], reg[1], sheet.get_width() if sheet else 0,
                    sheet.get_height() if sheet else 0),
                 '  <framelist>']
        for i, f in enumerate(frames):
            attrs = 'name="%s" x="%d" y="%d" w="%d" h="%d" regx="%d" regy="%d"' % (
                f.get("name", "frame%d" % (i + 1)), f["x"], f["y"], f["w"], f["h"],
                f["regx"], f["regy"])
            if "alpha" in f:
                attrs += ' alpha="%g"' % f["alpha"]
            anchors = f.get("anchors", [])
            if not anchors:
                lines.append('    <frame %s/>' % attrs)
                continue
            lines.append('    <frame %s>' % attrs)
            for a in anchors:
                lines.append('      <anchor name="%s" x="%d" y="%d"/>' % a)
            lines.append('    </frame>')
        lines += ['  </framelist>', '</sequence>', '']
        desc = os.path.join(self.workdir, name + ".xml")
        os.makedirs(os.path.dirname(desc), exist_ok=True)
        with open(desc, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines))
        with open(os.path.join(self.workdir, name + ".lua"), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(script)


def strip(frames_drawn, w, h, reg, pad=0):
    """Lays frames of one size side by side on one sheet. frames_drawn: functions drawing one
    frame into a context whose origin is the frame's top-left corner. Returns the sheet and the
    frame records, every frame with its registration point reg."""
    count = len(frames_drawn)
    sheet, c = surface(count * (w + pad), h)
    records = []
    for i, draw in enumerate(frames_drawn):
        c.save()
        c.translate(i * (w + pad), 0)
        c.rectangle(0, 0, w, h)
        c.clip()
        draw(c)
        c.restore()
        records.append({"x": i * (w + pad), "y": 0, "w": w, "h": h,
                        "regx": reg[0], "regy": reg[1]})
    return sheet, records


def do_anim(count, ms=80, name="DoAnim", loop=False):
    ids = ",".join(str(i + 1) for i in range(count))
    body = "function %s()\n    delay(%d);\n    frames{%s};\nend\n" % (name, ms, ids)
    if loop:
        body = ("function %s()\n    delay(%d);\n    while true do\n        frames{%s};\n"
                "    end\nend\n" % (name, ms, ids))
    return body


def single(out, name, w, h, draw):
    s, c = surface(w, h)
    draw(c)
    out.png(name, s)
    return s


# ---------------------------------------------------------------------------------------------
# Seating: tables of 2, 4 and 6 seats in four upgrade looks, their info animations, chairs.

# Per seat count: picture size and registration point (the centre), chair, plate anchors.
TABLES = {
    2: {"w": 70, "h": 58, "chairs": [(-48, 2), (48, 2)], "plates": [(-16, -3), (16, -3)]},
    4: {"w": 76, "h": 100,
        "chairs": [(-50, -21), (-50, 23), (50, 23), (50, -21)],
        "plates": [(-18, -20), (-18, 20), (18, 20), (18, -20)]},
    6: {"w": 76, "h": 142,
        "chairs": [(-50, -43), (-50, 1), (-50, 45), (50, 45), (50, 1), (50, -43)],
        "plates": [(-18, -42), (-18, 0), (-18, 42), (18, 42), (18, 0), (18, -42)]},
}
CHAIR_W, CHAIR_H = 42, 50
CHAIR_REG = (21, 25)

# Looks by upgrade level: top colour, edge colour, leg colour.
TABLE_LOOKS = [
    (STONE, STONE_DARK, WOOD_DARK),          # a sandstone slab on log legs
    (rgb("C89B67"), WOOD_DARK, WOOD_DARK),   # split planks
    (rgb("9FB7B5"), rgb("6F8D8A"), CHARCOAL),  # polished river stone
    (rgb("E9C58A"), rgb("B8863F"), WOOD_DARK),  # with a spotted hide cloth
]


def draw_table(c, seats, look, ox=0, oy=0):
    t = TABLES[seats]
    w, h = t["w"], t["h"]
    top, edge, legs = TABLE_LOOKS[look]
    x, y = ox + 5, oy + 4
    tw, th = w - 10, h - 14

    def body(cc):
        rounded_rect(cc, x, y, tw, th + 6, 14)
    # The slab's front face, then its top.
    shape(c, body, edge, shadow=4, highlight=False)

    def slab(cc):
        rounded_rect(cc, x, y, tw, th, 14)
    shape(c, slab, top, shadow=0)
    rnd = random.Random(SEED + seats * 10 + look)
    c.save()
    slab(c)
    c.clip()
    if look == 0:
        for _ in range(seats * 3):
            ellipse(c, x + rnd.uniform(6, tw - 6), y + rnd.uniform(6, th - 6),
                    rnd.uniform(2, 4), rnd.uniform(1.5, 3))
            c.set_source_rgba(*STONE_DARK, 0.45)
            c.fill()
    elif look == 1:
        c.set_source_rgba(*WOOD_DARK, 0.55)
        c.set_line_width(1.5)
        for i in range(1, 3):
            c.move_to(x + tw * i / 3, y + 3)
            c.line_to(x + tw * i / 3, y + th - 3)
            c.stroke()
    elif look == 2:
        c.set_source_rgba(1, 1, 1, 0.35)
        c.set_line_width(3)
        c.move_to(x + 8, y + th - 10)
        c.curve_to(x + tw * 0.3, y + th * 0.4, x + tw * 0.7, y + th * 0.6, x + tw - 8, y + 10)
        c.stroke()
    else:
        rounded_rect(c, x + 6, y + 6, tw - 12, th - 12, 10)
        c.set_source_rgb(*lighter(MUSTARD, 0.35))
        c.fill()
        for _ in range(seats * 3):
            ellipse(c, x + rnd.uniform(10, tw - 10), y + rnd.uniform(10, th - 10),
                    rnd.uniform(2.5, 4.5), rnd.uniform(2, 3.5))
            c.set_source_rgba(*WOOD_DARK, 0.7)
            c.fill()
    c.restore()
    slab(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()


def table_picture(seats, look):
    t = TABLES[seats]
    s, c = surface(t["w"], t["h"])
    draw_table(c, seats, look)
    return s


def table_info_frame(seats):
    t = TABLES[seats]
    # The look is drawn centred on the table's place; the info frame says the same.
    rx, ry = t["w"] // 2, t["h"] // 2
    anchors = []
    for i, (ax, ay) in enumerate(t["chairs"]):
        anchors.append(("chair%d" % (i + 1), ax, ay))
    for i, (ax, ay) in enumerate(t["plates"]):
        anchors.append(("plate%d" % (i + 1), ax, ay))
    anchors += [("shadow", 0, 10), ("heart", 0, -(ry + 34)), ("number", 0, -2),
                ("dirt", 0, -4)]
    return {"name": "%dtop" % seats, "x": 0, "y": 0, "w": t["w"], "h": t["h"],
            "regx": rx, "regy": ry, "anchors": anchors}


# Chairs by upgrade level: frame colour, backrest shape.
CHAIR_LOOKS = [WOOD, rgb("A86F3C"), STONE_DARK, rgb("C9873E")]


def draw_chair(c, look, tint):
    """A chair facing left: the seat to the left, the backrest on the right. The tint layer is
    the cushion, drawn in white and light grey for the engine to colour."""
    frame = CHAIR_LOOKS[look]
    if not tint:
        def legs(cc):
            rounded_rect(cc, 6, 30, 28, 16, 6)
        shape(c, legs, darker(frame, 0.25), shadow=3, highlight=False)

        def back(cc):
            rounded_rect(cc, 26, 4 + look, 12, 40 - look, 6)
        shape(c, back, frame, shadow=0)
        if look == 3:
            ellipse(c, 32, 12, 3, 3)
            c.set_source_rgb(*BONE)
            c.fill()

        def seat(cc):
            rounded_rect(cc, 4, 18, 30, 22, 8)
        shape(c, seat, lighter(frame, 0.1), shadow=0)
    else:
        rounded_rect(c, 7, 20, 24, 17, 7)
        c.set_source_rgb(0.93, 0.93, 0.93)
        c.fill_preserve()
        c.set_source_rgb(0.72, 0.72, 0.72)
        c.set_line_width(1.5)
        c.stroke()
        rounded_rect(c, 9, 21, 18, 6, 3)
        c.set_source_rgb(1, 1, 1)
        c.fill()
        # The backrest's pad.
        rounded_rect(c, 28, 9 + look, 8, 24 - look, 4)
        c.set_source_rgb(0.88, 0.88, 0.88)
        c.fill()


# Joined tables: the distance between the partners' places, by the seat counts of the upper
# partner (the smaller y) and the lower one: two small tables two rows apart stand 70 px apart
# once the grid has moved each up to its walking squares.
JOINED_DY = {(2, 2): 70, (2, 4): 100, (4, 2): 100, (4, 4): 120}


def make_joined_table(out, upper, lower):
    """The info of two tables of one column that join for a large party: the frame is the
    upper partner's picture, with the seats running round the pair (the upper table's first
    half, the lower table's seats, the rest of the upper's) and the lower one's place."""
    dy = JOINED_DY[(upper, lower)]
    up, low = TABLES[upper], TABLES[lower]
    half = upper // 2
    seats = ([(ax, ay) for ax, ay in up["chairs"][:half]] +
             [(ax, ay + dy) for ax, ay in low["chairs"]] +
             [(ax, ay) for ax, ay in up["chairs"][half:]])
    plates = ([(ax, ay) for ax, ay in up["plates"][:half]] +
              [(ax, ay + dy) for ax, ay in low["plates"]] +
              [(ax, ay) for ax, ay in up["plates"][half:]])
    anchors = [("chair%d" % (i + 1), x, y) for i, (x, y) in enumerate(seats)]
    anchors += [("plate%d" % (i + 1), x, y) for i, (x, y) in enumerate(plates)]
    anchors += [("shadow", 0, dy // 2 + 10), ("heart", 0, -(up["h"] // 2 + 34)),
                ("number", 0, dy // 2 - 2), ("dirt", 0, dy // 2 - 4), ("table", 0, dy)]
    t2 = TABLES[2]
    out.anim("%s/tables/%d_%dtop" % (RESTAURANT, upper, lower), table_picture(2, 0),
             [{"name": "%d_%dtop" % (upper, lower), "x": 0, "y": 0, "w": t2["w"],
               "h": t2["h"], "regx": t2["w"] // 2, "regy": t2["h"] // 2, "anchors": anchors}],
             "function DoAnim()\nend\n", image="table1_2top.png")


def make_seating(out):
    for seats in (2, 4, 6):
        for look in range(4):
            out.png("%s/tables/table%d_%dtop" % (RESTAURANT, look + 1, seats),
                    table_picture(seats, look))
        t = TABLES[seats]
        frame = table_info_frame(seats)
        # Drawn from the image the table passes ("table1_%dtop"), so the frame is that picture.
        out.anim("%s/tables/%dtopinfo" % (RESTAURANT, seats), table_picture(seats, 0), [frame],
                 "function DoAnim()\nend\n", image="table1_%dtop.png" % seats)
        out.anim("%s/tables/%dtop" % (RESTAURANT, seats), table_picture(seats, 0),
                 [dict(frame, anchors=[])], "function DoAnim()\nend\n",
                 image="table1_%dtop.png" % seats)
    if RESTAURANT != TAVERN:
        # Two 2-seat tables pushed together.
        w, h = 2 * TABLES[2]["w"] - 8, TABLES[2]["h"]
        s, c = surface(w, h)
        draw_table(c, 2, 0, 0, 0)
        draw_table(c, 2, 0, TABLES[2]["w"] - 8, 0)
        out.anim("%s/tables/2_2top" % RESTAURANT, s,
                 [{"name": "2_2top", "x": 0, "y": 0, "w": w, "h": h, "regx": w // 2,
                   "regy": h // 2}], "function DoAnim()\nend\n")
    for pair in JOINED_DY:
        if pair != (2, 2) or RESTAURANT == TAVERN:
            make_joined_table(out, *pair)

    for look in range(4):
        for tint in (False, True):
            s, c = surface(CHAIR_W, CHAIR_H)
            draw_chair(c, look, tint)
            out.png("%s/chairs/chair%d_%s" % (RESTAURANT, look + 1, "tint" if tint else "base"),
                    s)
    s, c = surface(CHAIR_W, CHAIR_H)
    draw_chair(c, 0, False)
    out.anim("%s/chairs/chairinfo" % RESTAURANT, s,
             [{"name": "chair", "x": 0, "y": 0, "w": CHAIR_W, "h": CHAIR_H,
               "regx": CHAIR_REG[0], "regy": CHAIR_REG[1],
               "anchors": [("sit", -2, -8), ("flag", 4, -6)]}],
             "function DoAnim()\nend\n", image="chair1_base.png")


# ---------------------------------------------------------------------------------------------
# The restaurant scene: background, mask, walking map, counter, decor, ambients, setup.

def flagstones(c, rnd, x0, y0, x1, y1, size, tones, jitter=0.12):
    rows = int((y1 - y0) / size) + 2
    for r in range(rows):
        y = y0 + r * size * 0.82
        offset = (r % 2) * size * 0.5
        cols = int((x1 - x0) / size) + 2
        for k in range(cols):
            x = x0 - offset + k * size
            w = size * rnd.uniform(1 - jitter, 1)
            h = size * 0.82 * rnd.uniform(1 - jitter, 1)
            rounded_rect(c, x + 2, y + 2, w - 4, h - 4, size * 0.22)
            c.set_source_rgb(*rnd.choice(tones))
            c.fill_preserve()
            c.set_source_rgba(*CHARCOAL, 0.06)
            c.set_line_width(1.5)
            c.stroke()


def draw_fern(c, cx, cy, rnd):
    # The pot, then fronds fanning out above it.
    def pot(cc):
        cc.move_to(cx - 22, cy - 14)
        cc.line_to(cx + 22, cy - 14)
        cc.line_to(cx + 16, cy + 16)
        cc.line_to(cx - 16, cy + 16)
        cc.close_path()
    shape(c, pot, TERRACOTTA)
    for i in range(9):
        a = math.pi * (1.1 + 0.8 * i / 8) + rnd.uniform(-0.05, 0.05)
        length = rnd.uniform(30, 42)
        ex, ey = cx + math.cos(a) * length, cy - 14 + math.sin(a) * length

        def frond(cc, a=a, ex=ex, ey=ey):
            nx, ny = -math.sin(a) * 6, math.cos(a) * 6
            mx, my = (cx + ex) / 2, (cy - 14 + ey) / 2
            cc.move_to(cx, cy - 14)
            cc.curve_to(mx + nx, my + ny, ex, ey, ex, ey)
            cc.curve_to(ex, ey, mx - nx, my - ny, cx, cy - 14)
            cc.close_path()
        shape(c, frond, LEAF if i % 2 else LEAF_DARK, shadow=0, highlight=False)


def draw_painting(c, x, y, w, h):
    """A cave painting: a mammoth and two hunters in ochre on the wall."""
    c.save()
    c.set_source_rgba(*rgb("8A3B1E"), 0.75)
    c.set_line_width(3)
    mx, my = x + w * 0.55, y + h * 0.5
    ellipse(c, mx, my, w * 0.22, h * 0.22)
    c.fill()
    ellipse(c, mx - w * 0.2, my - h * 0.05, w * 0.08, h * 0.13)
    c.fill()
    c.move_to(mx - w * 0.26, my)
    c.curve_to(mx - w * 0.34, my + h * 0.2, mx - w * 0.28, my + h * 0.32,
               mx - w * 0.22, my + h * 0.3)
    c.stroke()
    for lx in (-0.14, -0.04, 0.06, 0.15):
        c.move_to(mx + w * lx, my + h * 0.15)
        c.line_to(mx + w * lx, my + h * 0.36)
        c.stroke()
    for hx in (x + w * 0.12, x + w * 0.9):
        c.arc(hx, y + h * 0.3, 3.5, 0, 2 * math.pi)
        c.fill()
        c.move_to(hx, y + h * 0.34)
        c.line_to(hx, y + h * 0.58)
        c.move_to(hx, y + h * 0.58)
        c.line_to(hx - 5, y + h * 0.75)
        c.move_to(hx, y + h * 0.58)
        c.line_to(hx + 5, y + h * 0.75)
        c.move_to(hx - 8, y + h * 0.36)
        c.line_to(hx + 8, y + h * 0.48)
        c.stroke()
    c.restore()


def draw_background():
    rnd = random.Random(SEED)
    s, c = surface(800, 600, cairo.FORMAT_RGB24)
    # Back wall of big sandstone blocks, the kitchen's darker wall behind the counter.
    c.set_source_rgb(*WALL)
    c.paint()
    flagstones(c, rnd, 0, -10, 800, 150, 58, [WALL, lighter(WALL, 0.06), darker(WALL, 0.04)])
    kx, kw = PLACES["counter"]["x"] + 6, PLACES["counter"]["w"] - 12
    c.rectangle(kx, 0, kw, 120)
    c.set_source_rgb(*darker(WALL, 0.22))
    c.fill()
    flagstones(c, rnd, kx, -4, kx + kw, 120, 40,
               [darker(WALL, 0.2), darker(WALL, 0.25), darker(WALL, 0.17)])
    c.rectangle(kx, 0, kw, 120)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # The hearth in the kitchen, whose smoke the effect draws.
    hx, hy = PLACES["fx"]["x"], PLACES["fx"]["y"]

    def hearth(cc):
        cc.move_to(hx - 40, hy + 20)
        cc.line_to(hx - 34, hy - 26)
        cc.curve_to(hx - 20, hy - 44, hx + 20, hy - 44, hx + 34, hy - 26)
        cc.line_to(hx + 40, hy + 20)
        cc.close_path()
    shape(c, hearth, STONE_DARK)
    ellipse(c, hx, hy + 4, 24, 14)
    c.set_source_rgb(*CHARCOAL)
    c.fill()
    for i, col in enumerate((FIRE, FIRE_CORE)):
        ellipse(c, hx, hy + 4 - i * 3, 16 - i * 7, 10 - i * 4)
        c.set_source_rgb(*col)
        c.fill()
    # A shelf of clay pots in the kitchen.
    shelf = 76
    c.rectangle(kx + 30, shelf, 120, 7)
    c.set_source_rgb(*WOOD_DARK)
    c.fill()
    for i, col in enumerate((TERRACOTTA, MUSTARD, TEAL, TERRACOTTA)):
        px = kx + 44 + i * 30

        def pot(cc, px=px):
            cc.move_to(px - 8, shelf)
            cc.curve_to(px - 14, shelf - 22, px + 14, shelf - 22, px + 8, shelf)
            cc.close_path()
        shape(c, pot, col, shadow=0)
    # Skirting of the wall and the floor of big calm flagstones.
    c.rectangle(0, 140, 800, 460)
    c.set_source_rgb(*SAND_A)
    c.fill()
    flagstones(c, rnd, 0, 146, 800, 600, 62, [SAND_A, SAND_B, lighter(SAND_B, 0.08)])
    c.rectangle(0, 132, 800, 12)
    c.set_source_rgb(*WALL_DARK)
    c.fill()
    c.move_to(0, 144)
    c.line_to(800, 144)
    c.set_source_rgba(*CHARCOAL, 0.5)
    c.set_line_width(2)
    c.stroke()
    # Side walls, the entrance with its hide curtain, the runner where the line waits.
    for x0, x1 in ((0, FLOOR_LEFT - 8), (FLOOR_RIGHT + 2, 800)):
        c.rectangle(x0, 140, x1 - x0, 460)
        c.set_source_rgb(*WALL_DARK)
        c.fill()
    d = PLACES["door"]
    rounded_rect(c, d["x"] - 10, d["y"], d["w"] + 10, d["h"], 8)
    c.set_source_rgb(*darker(WALL_DARK, 0.45))
    c.fill()
    for i in range(3):
        rounded_rect(c, d["x"] + 2 + i * 7, d["y"] + 4, 7, d["h"] - 10, 3)
        c.set_source_rgb(*(lighter(WOOD, 0.1) if i % 2 else WOOD))
        c.fill()
    q = PLACES["queue"]

    # The runner reaches from the head of the line to its last place, slanting with it.
    run_top = q["y"] - 26
    run_bottom = min(q["y"] + q["yspacing"] * (q["max_limit"] - 1) + 18, FLOOR_BOTTOM + 4)
    slant = q["xspacing"] / q["yspacing"]

    def runner(cc):
        cc.move_to(q["x"] - 32, run_top)
        cc.line_to(q["x"] + 32, run_top)
        cc.line_to(q["x"] + 32 + slant * (run_bottom - run_top), run_bottom)
        cc.line_to(q["x"] - 32 + slant * (run_bottom - run_top), run_bottom)
        cc.close_path()
    shape(c, runner, lighter(MUSTARD, 0.45), shadow=0, highlight=False)
    c.save()
    runner(c)
    c.clip()
    for i in range(0, run_bottom - run_top, 6):
        c.move_to(0, run_top + i)
        c.line_to(400, run_top + i)
        c.set_source_rgba(*WOOD_DARK, 0.12)
        c.set_line_width(1)
        c.stroke()
    for bx in (-24, 24):
        c.move_to(q["x"] + bx, run_top)
        c.line_to(q["x"] + bx + slant * (run_bottom - run_top), run_bottom)
        c.set_source_rgba(*TERRACOTTA, 0.6)
        c.set_line_width(3)
        c.stroke()
    c.restore()
    # Wall stones on the side walls.
    for x0 in (0, FLOOR_RIGHT + 2):
        for k in range(8):
            y0 = 150 + k * 56 + (x0 % 3) * 6
            if x0 == 0 and PLACES["door"]["y"] - 50 < y0 < PLACES["door"]["y"] + PLACES["door"]["h"]:
                continue
            rounded_rect(c, x0 + 2, y0, 16, 48, 5)
            c.set_source_rgba(*WALL, 0.8)
            c.fill()
    # The cave painting and the torch holders on the back wall.
    draw_painting(c, 404, 8, 84, 60)
    for tx, ty in PLACES["torches"]:
        def holder(cc, tx=tx, ty=ty):
            cc.move_to(tx - 7, ty + 4)
            cc.line_to(tx + 7, ty + 4)
            cc.line_to(tx + 3, ty + 34)
            cc.line_to(tx - 3, ty + 34)
            cc.close_path()
        shape(c, holder, WOOD_DARK)
    for fx, fy in PLACES["ferns"]:
        draw_fern(c, fx, fy, rnd)
    # Soft light from the torches and the kitchen; a gentle shade at the floor's bottom.
    for tx, ty in PLACES["torches"] + [(hx, hy)]:
        g = cairo.RadialGradient(tx, ty, 4, tx, ty, 150)
        g.add_color_stop_rgba(0, *FIRE_CORE, 0.22)
        g.add_color_stop_rgba(1, *FIRE_CORE, 0)
        c.rectangle(0, 0, 800, 600)
        c.set_source(g)
        c.fill()
    g = cairo.LinearGradient(0, 440, 0, 600)
    g.add_color_stop_rgba(0, *CHARCOAL, 0)
    g.add_color_stop_rgba(1, *CHARCOAL, 0.10)
    c.rectangle(0, 440, 800, 160)
    c.set_source(g)
    c.fill()
    return s


def blocked_shapes(c):
    """The parts of the floor nobody walks on, for the walking map."""
    for fx, fy in PLACES["ferns"]:
        c.arc(fx, fy, 30, 0, 2 * math.pi)
        c.fill()
    cart = PLACES["dishcart"]
    c.rectangle(cart["x"] - 30, cart["y"] - 40, 60, 76)
    c.fill()
    # The bench by the door, where waiting parties sit.
    bench = PLACES["bench"]
    c.rectangle(bench["x"] - 95, bench["y"] - 25, 190, 50)
    c.fill()


def draw_path():
    s, c = surface(800, 600, cairo.FORMAT_RGB24)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.set_source_rgb(0, 0, 0)
    c.paint()
    c.set_source_rgb(1, 1, 1)
    c.rectangle(FLOOR_LEFT, FLOOR_TOP, FLOOR_RIGHT - FLOOR_LEFT, FLOOR_BOTTOM - FLOOR_TOP)
    c.fill()
    c.set_source_rgb(0, 0, 0)
    if RESTAURANT == TAVERN:
        tavern_blocked_shapes(c)
    else:
        blocked_shapes(c)
    return s


def draw_mask():
    s, c = surface(800, 600, cairo.FORMAT_RGB24)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    return s


# The counters the career can choose: top, front face, trim.
COUNTERS = {
    "counter-default": (STONE, STONE_DARK, WOOD_DARK),
    "counter-slate": (rgb("9AA6AE"), rgb("6E7C86"), CHARCOAL),
    "counter-bone": (rgb("E4D3B4"), rgb("C4AE86"), BONE),
}


def draw_counter(top, face, trim):
    p = PLACES["counter"]
    w, h = p["w"], p["h"]
    s, c = surface(w, h)

    def front(cc):
        rounded_rect(cc, 4, 40, w - 8, h - 46, 12)
    shape(c, front, face, shadow=4, highlight=False)
    rnd = random.Random(SEED + 7)
    c.save()
    front(c)
    c.clip()
    for i in range(12):
        bx = 10 + i * (w - 20) / 12
        rounded_rect(c, bx + 2, 50 + (i % 2) * 4, (w - 20) / 12 - 4, h - 64, 6)
        c.set_source_rgba(*darker(face, 0.12), 0.7)
        c.fill()
    c.restore()

    def slab(cc):
        rounded_rect(cc, 2, 8, w - 4, 52, 16)
    shape(c, slab, top, shadow=3)
    for _ in range(40):
        ellipse(c, rnd.uniform(16, w - 16), rnd.uniform(16, 52), rnd.uniform(2, 5),
                rnd.uniform(1.5, 3))
        c.set_source_rgba(*darker(top, 0.12), 0.5)
        c.fill()
    c.rectangle(14, 56, w - 28, 5)
    c.set_source_rgb(*trim)
    c.fill()
    if trim == BONE:
        for bx in (30, w - 30):
            def tusk(cc, bx=bx):
                cc.move_to(bx - 6, h - 6)
                cc.curve_to(bx - 10, h - 40, bx + (10 if bx < w / 2 else -10), h - 60,
                            bx + (24 if bx < w / 2 else -24), h - 62)
                cc.curve_to(bx + (12 if bx < w / 2 else -12), h - 48, bx + 6, h - 30, bx + 6,
                            h - 6)
                cc.close_path()
            shape(c, tusk, BONE, shadow=0)
    return s


DECOR_PLACES = {}


def make_decor(out):
    """The decor pictures of the career's choices, and the pictures of the ambients."""
    up = RESTAURANT + "/upgrades/"
    placed = {}
    # Mammoth tusks arching over the kitchen pass.
    w, h = 230, 70
    s, c = surface(w, h)
    for side in (-1, 1):
        def tusk(cc, side=side):
            bx = w / 2 + side * 100
            cc.move_to(bx - 8, h - 6)
            cc.curve_to(bx - side * 10, 20, w / 2 + side * 30, 6, w / 2 + side * 4, 8)
            cc.curve_to(w / 2 + side * 30, 18, bx + side * 2, 30, bx + 8, h - 6)
            cc.close_path()
        shape(c, tusk, BONE)
    ellipse(c, w / 2, 10, 9, 7)
    c.set_source_rgb(*TERRACOTTA)
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    out.png(up + "decor_tusks", s)
    placed["decor_tusks.png"] = (PLACES["counter"]["x"] + 130, 2)
    # A horned skull on the wall over the bench.
    w, h = 80, 62
    s, c = surface(w, h)

    def skull(cc):
        ellipse(cc, w / 2, 30, 22, 20)
    for side in (-1, 1):
        def horn(cc, side=side):
            cc.move_to(w / 2 + side * 14, 20)
            cc.curve_to(w / 2 + side * 36, 6, w / 2 + side * 38, 26, w / 2 + side * 36, 32)
            cc.curve_to(w / 2 + side * 32, 22, w / 2 + side * 24, 24, w / 2 + side * 18, 30)
            cc.close_path()
        shape(c, horn, BONE)
    shape(c, skull, BONE)
    for ex in (-8, 8):
        ellipse(c, w / 2 + ex, 28, 5, 6)
        c.set_source_rgb(*CHARCOAL)
        c.fill()
    ellipse(c, w / 2, 42, 4, 3)
    c.fill()
    out.png(up + "decor_skull", s)
    placed["decor_skull.png"] = (496, 4)
    # A spotted hide rug on the floor of the lower dining room.
    w, h = 330, 120
    s, c = surface(w, h)
    rnd = random.Random(SEED + 3)

    def hide(cc):
        cc.move_to(20, 30)
        cc.curve_to(60, 0, 120, 18, w / 2, 10)
        cc.curve_to(w - 120, 18, w - 60, 0, w - 20, 30)
        cc.curve_to(w - 2, 60, w - 20, 92, w - 30, 108)
        cc.curve_to(w - 120, 100, 120, 100, 30, 108)
        cc.curve_to(20, 92, 2, 60, 20, 30)
        cc.close_path()
    shape(c, hide, lighter(MUSTARD, 0.35), shadow=2, highlight=False)
    c.save()
    hide(c)
    c.clip()
    for _ in range(26):
        ellipse(c, rnd.uniform(20, w - 20), rnd.uniform(16, h - 16), rnd.uniform(5, 10),
                rnd.uniform(4, 7))
        c.set_source_rgba(*WOOD_DARK, 0.55)
        c.fill()
    c.restore()
    out.png(up + "decor_rug", s)
    placed["decor_rug.png"] = (258, 420)
    # A string of clay lamps along the kitchen wall.
    w, h = 150, 46
    s, c = surface(w, h)
    c.move_to(4, 6)
    c.curve_to(40, 30, 110, 30, w - 4, 6)
    c.set_source_rgb(*WOOD_DARK)
    c.set_line_width(2)
    c.stroke()
    for i in range(5):
        lx = 16 + i * 29
        ly = 6 + 18 * math.sin(math.pi * (lx - 4) / (w - 8))

        def lamp(cc, lx=lx, ly=ly):
            ellipse(cc, lx, ly + 8, 7, 6)
        shape(c, lamp, (TERRACOTTA, MUSTARD, TEAL, PLUM, TERRACOTTA)[i], shadow=0)
        ellipse(c, lx, ly + 1, 2.5, 4)
        c.set_source_rgb(*FIRE_CORE)
        c.fill()
    out.png(up + "decor_lamps", s)
    placed["decor_lamps.png"] = (PLACES["counter"]["x"] + 4, 6)
    # The swinging lamp of the "mover", and a dragonfly crossing the room on later levels.
    w, h = 44, 84
    s, c = surface(w, h)
    c.move_to(w / 2, 0)
    c.line_to(w / 2, 46)
    c.set_source_rgb(*WOOD_DARK)
    c.set_line_width(2)
    c.stroke()

    def bowl(cc):
        cc.move_to(4, 50)
        cc.curve_to(8, 78, w - 8, 78, w - 4, 50)
        cc.close_path()
    shape(c, bowl, TERRACOTTA)
    ellipse(c, w / 2, 48, 9, 5)
    c.set_source_rgb(*FIRE_CORE)
    c.fill()
    out.png(up + "hanging_lamp", s)
    w, h = 46, 30
    s, c = surface(w, h)
    for wy, wx in ((8, -1), (8, 1), (18, -1), (18, 1)):
        def wing(cc, wx=wx, wy=wy):
            ellipse(cc, w / 2 + wx * 11, wy, 10, 4.5)
        c.save()
        wing(c)
        c.set_source_rgba(*lighter(TEAL, 0.6), 0.7)
        c.fill_preserve()
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(1.2)
        c.stroke()
        c.restore()

    def body(cc):
        rounded_rect(cc, w / 2 - 3, 2, 6, 26, 3)
    shape(c, body, TEAL, shadow=0)
    out.png(up + "dragonfly", s)
    make_flames(out, (34, 38, 35, 40))
    return placed


def make_flames(out, heights):
    """The wall flames of the restaurant (one sheet, an animation per holder), the same
    flames in the kitchen's hearth a little out of step, and the hearth's smoke."""
    frames = []
    for i in range(4):
        def flame(cc, i=i):
            sway = (-2, 1, 3, -1)[i]
            tall = heights[i]

            def outer(c2):
                c2.move_to(14, 44)
                c2.curve_to(0, 36, 6 + sway, 20, 14 + sway, 44 - tall)
                c2.curve_to(22 + sway, 20, 28, 36, 14, 44)
                c2.close_path()
            shape(cc, outer, FIRE, shadow=0, highlight=False)
            ellipse(cc, 14 + sway * 0.4, 36, 5, 8)
            cc.set_source_rgb(*FIRE_CORE)
            cc.fill()
        frames.append(flame)
    sheet, records = strip(frames, 28, 48, (14, 44))
    script = ("function DoAnim()\n    delay(110);\n    while true do\n"
              "        frames{1,2,3,4,3,2};\n    end\nend\n")
    out.png(RESTAURANT + "/anims/torch", sheet)
    for n, (tx, ty) in enumerate(PLACES["torches"]):
        out.anim(RESTAURANT + "/anims/torch%d" % (n + 1), sheet, records, script,
                 reg=(tx, ty + 4), image="torch.png")
    out.anim(RESTAURANT + "/anims/hearthfire", sheet, records,
             "function DoAnim()\n    delay(130);\n    while true do\n"
             "        frames{3,4,2,1,2,4};\n    end\nend\n",
             reg=(PLACES["fx"]["x"], PLACES["fx"]["y"] + 10), image="torch.png")
    s, c = surface(32, 32)
    g = cairo.RadialGradient(16, 16, 1, 16, 16, 15)
    g.add_color_stop_rgba(0, 0.95, 0.93, 0.9, 0.8)
    g.add_color_stop_rgba(1, 0.95, 0.93, 0.9, 0)
    c.set_source(g)
    c.paint()
    out.png(RESTAURANT + "/fx/smoke", s)


def write_upgrades_xml(out, placed):
    """The upgrade sequence: each picture's top-left corner is the origin minus its point."""
    ox, oy = 400, 300
    p = PLACES["counter"]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by tools/restaurantassets/make-restaurant-art.py -->',
             '<sequence name="upgrades">',
             '  <img name="restaurant.png" regx="%d" regy="%d"/>' % (ox, oy),
             '  <framelist>']
    for name in COUNTERS:
        lines.append('    <frame name="%s.png" regx="%d" regy="%d"/>'
                     % (name, ox - p["x"], oy - p["y"]))
    for name, (x, y) in sorted(placed.items()):
        lines.append('    <frame name="%s" regx="%d" regy="%d"/>' % (name, ox - x, oy - y))
    lines += ['  </framelist>', '</sequence>', '']
    out.text_file(RESTAURANT + "/upgrades/upgrades.xml", "\n".join(lines))


def fmt(v):
    return "%g" % v


def setup_item(name, p, extra=""):
    """A location item of setup.xml: position, standing spot when it has one, extras."""
    attrs = 'x="%s" y="%s"' % (fmt(p["x"]), fmt(p["y"]))
    if "stand" in p:
        attrs += ' standx="%s" standy="%s"' % (fmt(p["stand"][0]), fmt(p["stand"][1]))
    return '  <%s %s%s/>' % (name, attrs, extra)


def setup_head(whose, rest):
    """The items every restaurant's setup.xml starts with, from the current table; whose and
    rest word its comment."""
    P = PLACES
    q = P["queue"]
    cs = P["closedsign"]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- Written by tools/restaurantassets/make-restaurant-art.py from %s' % whose,
        '     %s, with the background and the walking map. -->' % rest,
        '<restaurant>',
        '  <queue x="%s" y="%s" max_limit="%d" xspacing="%s" yspacing="%s" '
        'modifyPathfinding="1"/>' % (fmt(q["x"]), fmt(q["y"]), q["max_limit"],
                                     fmt(q["xspacing"]), fmt(q["yspacing"])),
        '  <closedsign x="%s" y="%s" endx="%s" speed="%s"/>'
        % (fmt(cs["x"]), fmt(cs["y"]), fmt(cs["endx"]), fmt(cs["speed"])),
        setup_item("ticketstation", P["ticketstation"], ' file="furniture/ticketwheel"'),
    ]
    for fs in P["foodstation"]:
        lines.append(setup_item("foodstation", fs, ' file="furniture/stonetray"'))
    return lines + [
        setup_item("dishcart", P["dishcart"], ' file="furniture/dishcart"'),
        setup_item("bench", P["bench"]),
        setup_item("yoz1", P["yoz1"]),
        setup_item("yoz2", P["yoz2"]),
    ]


def write_setup_xml(out):
    P = PLACES
    f = fmt
    item = setup_item
    lamp = P["lamp"]
    lines = setup_head("its table of", "positions")
    for name in ("drinkstation", "dessertstation", "snackstation", "podium", "radio", "stereo",
                 "fireplacestation"):
        lines.append(item(name, P[name]))
    lines += [
        '  <food entre="%s"/>' % ENTREE,
        '  <chef file="people/chef/chef"/>',
        '  <counter background="false"/>',
        '  <careertuning yozspeed="1.0"/>',
        '  <ambient anim="torch1" layer="1"/>',
        '  <ambient anim="hearthfire" layer="0"/>',
        '  <mover image="hanging_lamp" layer="2" startx="%s" starty="%s" endx="%s" '
        'endy="%s" speed="0" minrotation="-5" maxrotation="5" period="3.2" center="top"/>'
        % (f(lamp["x"]), f(lamp["y"]), f(lamp["x"]), f(lamp["y"])),
        '  <mover image="dragonfly" layer="2" minlevel="3" startx="-60" starty="300" '
        'endx="860" endy="250" cycle="true" speed="35" minrotation="-8" maxrotation="8" '
        'period="1.4"/>',
        '  <fx file="%s/fx/smoke.lua" x="%s" y="%s" layer="0"/>'
        % (RESTAURANT, f(P["fx"]["x"]), f(P["fx"]["y"])),
        '</restaurant>',
        '',
    ]
    out.text_file(RESTAURANT + "/setup.xml", "\n".join(lines))


def make_restaurant(out):
    tavern = RESTAURANT == TAVERN
    out.png(RESTAURANT + "/background", tavern_background() if tavern else draw_background())
    out.png(RESTAURANT + "/mask", draw_mask())
    out.png(RESTAURANT + "/path", draw_path())
    for name, colours in COUNTERS.items():
        out.png(RESTAURANT + "/upgrades/" + name,
                tavern_counter(*colours) if tavern else draw_counter(*colours))
    placed = tavern_decor(out) if tavern else make_decor(out)
    DECOR_PLACES.setdefault(RESTAURANT, {}).update(placed)
    write_upgrades_xml(out, placed)
    if tavern:
        tavern_setup_xml(out)
    else:
        write_setup_xml(out)


# ---------------------------------------------------------------------------------------------
# Stations and floor props shared by every restaurant (furniture/, accessories/), and the
# restaurant's own ticket wheel, dish cart and trays.

def draw_wheel(c, cx, cy, turn, body, spoke):
    def stand(cc):
        rounded_rect(cc, cx - 22, cy + 6, 44, 16, 6)
    shape(c, stand, darker(body, 0.2))

    def disc(cc):
        ellipse(cc, cx, cy, 24, 18)
    shape(c, disc, body)
    for k in range(4):
        a = turn + k * math.pi / 2
        c.move_to(cx, cy)
        c.line_to(cx + math.cos(a) * 20, cy + math.sin(a) * 15)
        c.set_source_rgb(*spoke)
        c.set_line_width(3)
        c.stroke()
        tx, ty = cx + math.cos(a + 0.4) * 16, cy + math.sin(a + 0.4) * 12
        rounded_rect(c, tx - 5, ty - 7, 10, 12, 2)
        c.set_source_rgb(*CREAM)
        c.fill_preserve()
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(1)
        c.stroke()
    ellipse(c, cx, cy, 4, 3)
    c.set_source_rgb(*CHARCOAL)
    c.fill()


def make_ticket_wheel(out, name, body, spoke):
    frames = [lambda cc, i=i: draw_wheel(cc, 30, 24, i * math.pi / 8, body, spoke)
              for i in range(4)]
    sheet, records = strip(frames, 60, 48, (30, 30))
    out.anim(name, sheet, records,
             "function DoAnim()\n    delay(70);\n    frames{1,2,3,4,1,2,3,4,1};\nend\n")


def draw_cart(c, loads, glow, body, wheel):
    if glow:
        rounded_rect(c, 1, 1, 62, 74, 12)
        c.set_source_rgba(*MUSTARD, 0.55)
        c.fill()

    def box(cc):
        rounded_rect(cc, 6, 18, 52, 40, 8)
    shape(c, box, body)
    for wx in (16, 48):
        ellipse(c, wx, 62, 8, 8)
        c.set_source_rgb(*wheel)
        c.fill_preserve()
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(OUTLINE)
        c.stroke()
    for k in range(loads):
        def plates(cc, k=k):
            ellipse(cc, 32, 20 - k * 9, 20, 6)
        shape(c, plates, CREAM, shadow=0)
        ellipse(c, 28 + k * 6, 19 - k * 9, 4, 1.5)
        c.set_source_rgba(*WOOD_DARK, 0.7)
        c.fill()


def make_dish_cart(out, name, body, wheel):
    frames = []
    for loads in (0, 1, 3):
        for glow in (False, True):
            frames.append(lambda cc, l=loads, g=glow: draw_cart(cc, l, g, body, wheel))
    sheet, records = strip(frames, 64, 76, (32, 40))
    out.anim(name, sheet, records, "function DoAnim()\nend\n")


def draw_tray(c, w, h, colour):
    def tray(cc):
        ellipse(cc, w / 2, h / 2, w / 2 - 3, h / 2 - 4)
    shape(c, tray, colour)

    def dome(cc):
        cc.move_to(w / 2 - 16, h / 2 + 2)
        cc.curve_to(w / 2 - 16, h / 2 - 18, w / 2 + 16, h / 2 - 18, w / 2 + 16, h / 2 + 2)
        cc.close_path()
    shape(c, dome, lighter(CREAM, 0.3), shadow=0)


def make_trays(out, base, colours):
    for suffix, colour in zip(("", "1", "2"), colours):
        s, c = surface(56, 36)
        draw_tray(c, 56, 36, colour)
        out.png(base + suffix, s)


def draw_bench(c, w, h, luxury):
    def legs(cc):
        rounded_rect(cc, 8, h - 18, w - 16, 14, 5)
    shape(c, legs, WOOD_DARK)

    def plank(cc):
        rounded_rect(cc, 2, 8, w - 4, h - 22, 10)
    shape(c, plank, WOOD if not luxury else rgb("C58A4A"))
    if luxury:
        for i in range(6):
            rounded_rect(c, 8 + i * (w - 16) / 6, 12, (w - 16) / 6 - 4, h - 32, 6)
            c.set_source_rgb(*(TERRACOTTA if i % 2 else MUSTARD))
            c.fill_preserve()
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(1)
            c.stroke()
    else:
        for i in range(1, 6):
            c.move_to(4 + i * (w - 8) / 6, 12)
            c.line_to(4 + i * (w - 8) / 6, h - 18)
            c.set_source_rgba(*WOOD_DARK, 0.5)
            c.set_line_width(1.5)
            c.stroke()


def make_bench(out, name, luxury):
    w, h = 186, 46
    s, c = surface(w, h)
    draw_bench(c, w, h, luxury)
    seats = [("seat%d" % (i + 1), int(-w / 2 + 16 + i * (w - 32) / 5), -6) for i in range(6)]
    out.anim(name, s, [{"name": "bench", "x": 0, "y": 0, "w": w, "h": h, "regx": w // 2,
                        "regy": h // 2, "anchors": seats}], "function DoAnim()\nend\n")


def draw_baby(c, ox, mood, step, tint):
    """The high chair with a baby: base art in colour, or its tint layer (the bib and the
    chair's cushion) in white and light grey."""
    cx = ox + 24
    if tint:
        rounded_rect(c, cx - 12, 36, 24, 10, 4)
        c.set_source_rgb(0.92, 0.92, 0.92)
        c.fill()
        c.move_to(cx - 8, 27)
        c.curve_to(cx - 8, 36, cx + 8, 36, cx + 8, 27)
        c.close_path()
        c.set_source_rgb(1, 1, 1)
        c.fill()
        return

    def chair(cc):
        rounded_rect(cc, cx - 16, 30, 32, 30, 6)
    shape(c, chair, WOOD)
    for lx in (-12, 12):
        c.move_to(cx + lx, 58)
        c.line_to(cx + lx * 1.3, 70)
        c.set_source_rgb(*WOOD_DARK)
        c.set_line_width(4)
        c.stroke()
    bob = (0, -2)[step] if mood else (0, 1)[step]

    def head(cc):
        ellipse(cc, cx, 18 + bob, 12, 12)
    shape(c, head, rgb("F1C9A5"), shadow=0)
    for ex in (-4, 4):
        if mood:
            c.arc(cx + ex, 17 + bob, 2.2, math.pi, 2 * math.pi)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(1.5)
            c.stroke()
        else:
            ellipse(c, cx + ex, 17 + bob, 1.8, 2.4)
            c.set_source_rgb(*CHARCOAL)
            c.fill()
    if mood:
        c.arc(cx, 22 + bob, 4, 0.15 * math.pi, 0.85 * math.pi)
    else:
        c.arc(cx, 27 + bob, 4, 1.2 * math.pi, 1.8 * math.pi)
        ellipse(c, cx + 7, 20 + bob + step * 3, 1.5, 2.5)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()


def make_highchair_baby(out):
    w, h = 48, 72
    sheets = {}
    for tint in (False, True):
        s, c = surface(w * 4, h)
        for i, (mood, step) in enumerate(((1, 0), (1, 1), (0, 0), (0, 1))):
            draw_baby(c, i * w, mood, step, tint)
        sheets[tint] = s
    out.png("furniture/highchairbaby_tint", sheets[True])
    records = [{"x": i * w, "y": 0, "w": w, "h": h, "regx": 24, "regy": 44,
                "name": ("happy1", "happy2", "sad1", "sad2")[i]} for i in range(4)]
    script = ("function Happy()\n    delay(400);\n    while true do\n        frames{1,2};\n"
              "    end\nend\n\nfunction Sad()\n    delay(160);\n    loop(4, {3,4});\nend\n\n"
              "function DoAnim()\n    Happy();\nend\n")
    out.png("furniture/highchairbaby_base", sheets[False])
    out.anim("furniture/highchairbaby", sheets[False], records, script,
             image="highchairbaby_base.png")


# The band the game writes the closed sign's caption into, from the picture's top edge.
SIGN_CAPTION_TOP = 8
SIGN_CAPTION_BOTTOM = 28


def sign_board(c, w, h, colour):
    """A board with a light panel for the caption the game draws: the panel fills the
    caption's band, the board stands 6 pixels around it, a nail either side."""
    top, bottom = SIGN_CAPTION_TOP - 6, SIGN_CAPTION_BOTTOM + 6
    assert bottom + SHADOW_DROP + 1 <= h
    shape(c, lambda cc: rounded_rect(cc, 2, top, w - 4, bottom - top, 8), colour)
    rounded_rect(c, 12, SIGN_CAPTION_TOP, w - 24, SIGN_CAPTION_BOTTOM - SIGN_CAPTION_TOP, 6)
    c.set_source_rgb(*CREAM)
    c.fill()
    for x in (7, w - 7):
        c.arc(x, (SIGN_CAPTION_TOP + SIGN_CAPTION_BOTTOM) / 2, 2.5, 0, 2 * math.pi)
        c.set_source_rgb(*CHARCOAL)
        c.fill()


def make_furniture(out):
    make_ticket_wheel(out, "furniture/ticketstation", WOOD, WOOD_DARK)
    make_ticket_wheel(out, RESTAURANT + "/furniture/ticketwheel", STONE, WOOD_DARK)
    make_dish_cart(out, "furniture/dishcart", TEAL, CHARCOAL)
    make_dish_cart(out, RESTAURANT + "/furniture/dishcart", WOOD, STONE_DARK)
    make_trays(out, "accessories/foodtray", (CREAM_DARK, TERRACOTTA, TEAL))
    make_trays(out, RESTAURANT + "/furniture/stonetray", (STONE, TERRACOTTA, TEAL))
    make_shared_stations(out)
    make_bench(out, "furniture/bench", False)
    make_bench(out, "furniture/luxury_bench", True)
    make_highchair_baby(out)
    # Dirt and zone marks, one size per table.
    rnd = random.Random(SEED + 11)
    for seats in (2, 4, 6):
        t = TABLES[seats]
        w, h = t["w"] - 14, t["h"] - 22
        s, c = surface(w, h)
        for _ in range(4 + seats):
            ellipse(c, rnd.uniform(8, w - 8), rnd.uniform(8, h - 8), rnd.uniform(3, 7),
                    rnd.uniform(2, 5))
            c.set_source_rgba(*WOOD_DARK, 0.55)
            c.fill()
        for _ in range(seats):
            x, y = rnd.uniform(6, w - 12), rnd.uniform(6, h - 8)
            c.move_to(x, y)
            c.line_to(x + rnd.uniform(4, 9), y + rnd.uniform(-3, 3))
            c.set_source_rgba(*CHARCOAL, 0.5)
            c.set_line_width(1.5)
            c.stroke()
        out.png("furniture/dirt%dtop" % seats, s)
        for letter, colour in zip("abc", (TERRACOTTA, TEAL, MUSTARD)):
            s, c = surface(t["w"] + 16, t["h"] + 16)
            rounded_rect(c, 3, 3, t["w"] + 10, t["h"] + 10, 18)
            c.set_source_rgba(*colour, 0.28)
            c.fill_preserve()
            c.set_source_rgba(*colour, 0.9)
            c.set_line_width(3)
            c.set_dash([8, 5])
            c.stroke()
            out.png("furniture/zone%dtop_%s" % (seats, letter), s)
    s, c = surface(96, 40)
    g = cairo.RadialGradient(48, 20, 4, 48, 20, 46)
    g.add_color_stop_rgba(0, 0, 0, 0, 1)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    c.scale(1, 0.42)
    c.arc(48, 47.6, 46, 0, 2 * math.pi)
    c.set_source(g)
    c.fill()
    out.png("furniture/tableshadow", s)
    # The spill: a puddle that spreads. It is drawn before the table, at a point above the
    # table's middle; its registration point lies high in the frame, so that the puddle runs
    # out from under the table's front edge where it can be seen and clicked.
    frames = []
    for i in range(4):
        def puddle(cc, i=i):
            r = 10 + i * 4
            ellipse(cc, 45, 72, r * 1.6, r * 0.8)
            cc.set_source_rgba(*lighter(TEAL, 0.3), 0.8)
            cc.fill_preserve()
            cc.set_source_rgba(*CHARCOAL, 0.6)
            cc.set_line_width(1.5)
            cc.stroke()
            ellipse(cc, 38, 68, r * 0.5, r * 0.2)
            cc.set_source_rgba(1, 1, 1, 0.6)
            cc.fill()
        frames.append(puddle)
    sheet, records = strip(frames, 90, 96, (45, 14))
    out.anim("furniture/spill", sheet, records,
             "function DoAnim()\n    delay(70);\n    frames{1,2,3,4};\nend\n")

    def vase(cc):
        def body(c2):
            c2.move_to(12, 40)
            c2.curve_to(2, 30, 6, 18, 12, 16)
            c2.line_to(20, 16)
            c2.curve_to(26, 18, 30, 30, 20, 40)
            c2.close_path()
        for i, col in enumerate(CUSTOMER[:4]):
            ellipse(cc, 8 + i * 5.5, 8 + (i % 2) * 4, 5, 5)
            cc.set_source_rgb(*col)
            cc.fill_preserve()
            cc.set_source_rgb(*CHARCOAL)
            cc.set_line_width(1)
            cc.stroke()
        shape(cc, body, TEAL)
    single(out, "furniture/flowervase", 32, 44, vase)

    def prop(cc):
        draw_baby(cc, 0, 1, 0, False)
    single(out, "furniture/highchair_prop_a", 48, 72, prop)

    single(out, "furniture/closed", 100, 38, lambda c: sign_board(c, 100, 38, TERRACOTTA))

    # What the waitress carries from the drink, dessert and snack stations.
    def cup(cc):
        def body(c2):
            c2.move_to(7, 6)
            c2.line_to(21, 6)
            c2.line_to(19, 26)
            c2.line_to(9, 26)
            c2.close_path()
        shape(cc, body, TEAL)
        cc.set_source_rgb(*CREAM)
        ellipse(cc, 14, 7, 7, 2)
        cc.fill()
    single(out, "%s/furniture/drinkstation_cup" % RESTAURANT, 28, 30, cup)

    def slice_of_cake(cc):
        def dish(c2):
            ellipse(c2, 15, 20, 13, 6)
        shape(cc, dish, CREAM)

        def cake(c2):
            c2.move_to(6, 18)
            c2.line_to(24, 18)
            c2.line_to(20, 6)
            c2.close_path()
        shape(cc, cake, TERRACOTTA)
    single(out, "%s/furniture/dessert_shelf_prop" % RESTAURANT, 30, 28, slice_of_cake)

    def snack(cc):
        def bowl(c2):
            c2.arc(15, 12, 12, 0, math.pi)
            c2.close_path()
        shape(cc, bowl, WOOD)
        cc.set_source_rgb(*MUSTARD)
        for x in (8, 13, 18, 23):
            ellipse(cc, x, 11, 3, 2.4)
            cc.fill()
    single(out, "%s/furniture/snackstation_prop" % RESTAURANT, 30, 26, snack)

    # The dessert plates a table shows while its party eats dessert: the whole cake, half of
    # it, crumbs.
    for stage, portion in enumerate((1.0, 0.5, 0.0)):
        def plate(cc, portion=portion):
            def dish(c2):
                ellipse(c2, 14, 12, 12, 7)
            shape(cc, dish, CREAM)
            if portion > 0:
                def cake(c2, portion=portion):
                    c2.move_to(14, 10)
                    c2.arc(14, 10, 8, math.pi, math.pi + math.pi * portion)
                    c2.close_path()
                shape(cc, cake, TERRACOTTA, highlight=False)
            else:
                cc.set_source_rgb(*TERRACOTTA)
                for cx, cy in ((10, 12), (16, 10), (18, 14)):
                    ellipse(cc, cx, cy, 1.2, 1.0)
                    cc.fill()
        single(out, "%s/furniture/dessert_shelf_plate_%s" % (RESTAURANT, "abc"[stage]), 28, 22,
               plate)

    # What a customer holds and asks for, loaded for every figure whatever the layout says.
    def held_cup(cc):
        cup(cc)
        ellipse(cc, 14, 7, 6, 1.5)
        cc.set_source_rgb(*TEAL)
        cc.fill()
    single(out, "%s/furniture/drinkstation_customercup" % RESTAURANT, 28, 30, held_cup)
    single(out, "%s/furniture/dessert_shelf_request" % RESTAURANT, 50, 50,
           lambda cc: (request_bubble(cc), cc.translate(10, 6), slice_of_cake(cc)))
    single(out, "%s/furniture/snackstation_request" % RESTAURANT, 50, 50,
           lambda cc: (request_bubble(cc), cc.translate(10, 8), snack(cc)))


def make_tavern_furniture(out):
    """The tavern's own ticket wheel, dish cart, trays and stations."""
    make_ticket_wheel(out, RESTAURANT + "/furniture/ticketwheel", OAK_LIGHT, OAK)
    make_dish_cart(out, RESTAURANT + "/furniture/dishcart", OAK_LIGHT, CHARCOAL)
    make_trays(out, RESTAURANT + "/furniture/stonetray", (PEWTER, BANNER, TEAL))
    make_tavern_stations(out)
    make_bar(out, RESTAURANT + "/furniture/", OAK, OAK_LIGHT)


def make_accessories(out):
    # The full, half and empty hearts of a party's mood, drawn a full heart's width apart.
    size = 18

    def h(c2):
        c2.move_to(size / 2, size - 3)
        c2.curve_to(2, size * 0.55, 1, 3, size / 2, size * 0.3)
        c2.curve_to(size - 1, 3, size - 2, size * 0.55, size / 2, size - 3)
        c2.close_path()
    # The lost part of a heart is left clear inside its outline, so moods read at a glance on
    # any floor.
    for n, fill in ((1, 1.0), (2, 0.5), (3, 0.0)):
        def heart(cc, fill=fill):
            cc.save()
            cc.rectangle(0, 0, size * fill, size + 2)
            cc.clip()
            cc.translate(0, 2)
            h(cc)
            cc.set_source_rgba(*CHARCOAL, SHADOW_ALPHA)
            cc.fill()
            cc.restore()
            cc.save()
            h(cc)
            cc.clip()
            cc.rectangle(0, 0, size * fill, size + 2)
            cc.set_source_rgb(*CUSTOMER[0])
            cc.fill()
            cc.restore()
            h(cc)
            cc.set_source_rgb(*CHARCOAL)
            cc.set_line_width(OUTLINE)
            cc.stroke()
        single(out, "accessories/heart%d" % n, size, size + 2, heart)

    def ticket(cc):
        shape(cc, lambda c2: rounded_rect(c2, 3, 2, 20, 26, 3), CREAM)
        for i in range(3):
            cc.move_to(7, 9 + i * 6)
            cc.line_to(19, 9 + i * 6)
            cc.set_source_rgb(*TEAL)
            cc.set_line_width(1.5)
            cc.stroke()
    single(out, "accessories/ticket", 26, 32, ticket)

    def dishes(cc):
        for k in range(3):
            shape(cc, lambda c2, k=k: ellipse(c2, 20, 24 - k * 6, 17, 6), CREAM, shadow=0)
        ellipse(cc, 16, 12, 4, 1.5)
        cc.set_source_rgba(*WOOD_DARK, 0.7)
        cc.fill()
    single(out, "accessories/dirty_dishes", 40, 34, dishes)
    for name, open_ in (("menu_up", True), ("menu_down", False)):
        def menu(cc, open_=open_):
            if open_:
                shape(cc, lambda c2: rounded_rect(c2, 3, 2, 26, 30, 3), TERRACOTTA)
                rounded_rect(cc, 7, 6, 18, 22, 2)
                cc.set_source_rgb(*CREAM)
                cc.fill()
            else:
                shape(cc, lambda c2: rounded_rect(c2, 3, 10, 28, 16, 3), TERRACOTTA)
                cc.move_to(6, 18)
                cc.line_to(28, 18)
                cc.set_source_rgb(*CREAM)
                cc.set_line_width(1.5)
                cc.stroke()
        single(out, "accessories/" + name, 34, 36, menu)

    def mop(cc):
        cc.move_to(28, 2)
        cc.line_to(14, 44)
        cc.set_source_rgb(*WOOD_DARK)
        cc.set_line_width(4)
        cc.stroke()
        shape(cc, lambda c2: ellipse(c2, 13, 48, 11, 6), CREAM_DARK)
    single(out, "accessories/mop_prop", 34, 58, mop)

    def camera(cc):
        shape(cc, lambda c2: rounded_rect(c2, 2, 8, 34, 22, 5), CHARCOAL)
        ellipse(cc, 19, 19, 7, 7)
        cc.set_source_rgb(*TEAL)
        cc.fill()
        rounded_rect(cc, 24, 4, 8, 5, 2)
        cc.set_source_rgb(*MUSTARD)
        cc.fill()
    single(out, "accessories/camera", 38, 34, camera)


# ---------------------------------------------------------------------------------------------
# Entrees: five frames each, from the full plate (frame 1) to the empty one (frame 5).

ENTREES = {
    "mammothribs": (rgb("A4532B"), BONE),
    "rootstew": (rgb("C98A3C"), LEAF),
    "fishskewer": (rgb("8FB4C8"), WOOD_DARK),
    "roastchicken": (rgb("C8843A"), LEAF),
}


def draw_entree(c, kind, left):
    main, side = ENTREES[kind]
    shape(c, lambda cc: ellipse(cc, 20, 16, 18, 11), CREAM, shadow=2)
    ellipse(c, 20, 15, 13, 7)
    c.set_source_rgb(*CREAM_DARK)
    c.fill()
    if left <= 0:
        ellipse(c, 15, 14, 3, 1.2)
        c.set_source_rgba(*main, 0.6)
        c.fill()
        return
    rnd = random.Random(SEED + len(kind))
    pieces = [(rnd.uniform(12, 28), rnd.uniform(10, 19)) for _ in range(4)]
    for px, py in pieces[:left]:
        if kind == "mammothribs":
            shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 6, 4), main, shadow=0)
            c.move_to(px + 4, py)
            c.line_to(px + 9, py - 3)
            c.set_source_rgb(*side)
            c.set_line_width(3)
            c.stroke()
        elif kind == "rootstew":
            shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 5, 3.5), main, shadow=0)
            ellipse(c, px + 3, py - 3, 2, 1.5)
            c.set_source_rgb(*side)
            c.fill()
        elif kind == "roastchicken":
            shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 6, 4.5), main, shadow=0)
            c.move_to(px + 4, py + 1)
            c.line_to(px + 8, py + 4)
            c.set_source_rgb(*BONE)
            c.set_line_width(2.5)
            c.stroke()
        else:
            c.move_to(px - 7, py)
            c.line_to(px + 7, py)
            c.set_source_rgb(*side)
            c.set_line_width(1.5)
            c.stroke()
            shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 5, 3), main, shadow=0)


def make_entrees(out):
    for kind in ENTREES:
        for frame in range(5):
            s, c = surface(40, 30)
            draw_entree(c, kind, 4 - frame)
            out.png("food/entre/%s/frame%d" % (kind, frame + 1), s)


# ---------------------------------------------------------------------------------------------
# Interface art of level play (ui/), the in-game head-up display (ui/hud/) and the cursors.

def badge(c, cx, cy, r, fill, ring=CREAM):
    shape(c, lambda cc: cc.arc(cx, cy, r, 0, 2 * math.pi), fill)
    c.arc(cx, cy, r - 4, 0, 2 * math.pi)
    c.set_source_rgba(*ring, 0.5)
    c.set_line_width(1.5)
    c.stroke()


def checkmark_path(c, x, y, size):
    c.move_to(x, y + size * 0.5)
    c.line_to(x + size * 0.38, y + size * 0.85)
    c.line_to(x + size, y + size * 0.1)


def draw_check(c, w, fill):
    shape(c, lambda cc: cc.arc(w / 2, w / 2, w / 2 - 3, 0, 2 * math.pi), fill)
    checkmark_path(c, w * 0.27, w * 0.28, w * 0.46)
    c.set_source_rgb(*CREAM)
    c.set_line_width(w * 0.11)
    c.stroke()


def panel(c, x, y, w, h, header=None, r=12):
    shape(c, lambda cc: rounded_rect(cc, x, y, w, h, r), CREAM)
    if header:
        c.save()
        rounded_rect(c, x, y, w, h, r)
        c.clip()
        c.rectangle(x, y, w, 26)
        c.set_source_rgb(*header)
        c.fill()
        c.restore()
        rounded_rect(c, x, y, w, h, r)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(OUTLINE)
        c.stroke()


def smoke_frames(count, colour, w, h, grow):
    frames = []
    rnd = random.Random(SEED + count + w)
    puffs = [(rnd.uniform(-1, 1), rnd.uniform(-1, 1)) for _ in range(5)]
    for i in range(count):
        def draw(cc, i=i):
            t = (i + 1) / count
            for k, (dx, dy) in enumerate(puffs):
                r = (5 + 7 * t * grow) * (0.8 + 0.1 * k)
                x = w / 2 + dx * w * 0.25 * t
                y = h * 0.7 - t * h * 0.35 + dy * 6 - k * 4 * t
                cc.arc(x, y, r, 0, 2 * math.pi)
                cc.set_source_rgba(*colour, 0.85 * (1 - 0.6 * t))
                cc.fill_preserve()
                cc.set_source_rgba(*CHARCOAL, 0.35 * (1 - t))
                cc.set_line_width(1.5)
                cc.stroke()
        frames.append(draw)
    return frames


def make_ui(out):
    single(out, "ui/checkmark", 30, 30, lambda c: draw_check(c, 30, LEAF))
    single(out, "ui/check", 24, 24, lambda c: draw_check(c, 24, TEAL))

    # The closed sign: a board whose caption the game writes on it from the string table.
    single(out, "ui/closed", 120, 38, lambda c: sign_board(c, 120, 38, PLUM))

    def dropshadow(c):
        g = cairo.RadialGradient(24, 10, 2, 24, 10, 24)
        g.add_color_stop_rgba(0, *CHARCOAL, 0.6)
        g.add_color_stop_rgba(1, *CHARCOAL, 0)
        c.scale(1, 0.42)
        c.arc(24, 24, 24, 0, 2 * math.pi)
        c.set_source(g)
        c.fill()
    single(out, "ui/dropshadow", 48, 20, dropshadow)
    for letter, fill in (("a", TEAL), ("b", TERRACOTTA)):
        single(out, "ui/tablenumber_" + letter, 34, 34,
               lambda c, fill=fill: badge(c, 17, 16, 14, fill))
    for name, colour in zip(COLOUR_NAMES, CUSTOMER):
        def flag(c, colour=colour):
            c.move_to(5, 2)
            c.line_to(5, 26)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2)
            c.stroke()

            def cloth(cc):
                cc.move_to(6, 3)
                cc.line_to(22, 8)
                cc.line_to(6, 14)
                cc.close_path()
            shape(c, cloth, colour, shadow=0)
        single(out, "ui/flag_" + name, 26, 28, flag)

    # The timer disc turns about a point 3 px above the sign's middle; the word sits below it.
    def reservation(c, w=56, h=48, fill=CREAM):
        shape(c, lambda cc: rounded_rect(cc, 3, 3, w - 6, h - 8, 6), fill)
        text(c, w / 2, h - 11, "RSVP", 10, PLUM)
    single(out, "ui/reservation", 56, 48, reservation)

    # The post and foot only: the sign is drawn on its own, its foot a quarter down the
    # stand, where the post begins.
    def stand(c):
        c.move_to(28, 7)
        c.line_to(28, 40)
        c.set_source_rgb(*WOOD_DARK)
        c.set_line_width(3)
        c.stroke()
        shape(c, lambda cc: ellipse(cc, 28, 42, 12, 4), WOOD_DARK, shadow=0)
    single(out, "ui/reservation_stand", 56, 48, stand)

    def pulse(c):
        rounded_rect(c, 2, 2, 52, 42, 8)
        c.set_source_rgba(*MUSTARD, 0.45)
        c.fill_preserve()
        c.set_source_rgba(*MUSTARD, 0.9)
        c.set_line_width(3)
        c.stroke()
    single(out, "ui/reservation_pulse", 56, 48, pulse)
    # One quarter of the round timer: the engine turns four copies about the bottom-left
    # corner, the disc's centre, to make the whole disc.
    for name, fill in (("on", TERRACOTTA), ("off", STONE_DARK)):
        def timer(c, fill=fill):
            c.move_to(0, 12)
            c.arc(0, 12, 11, -math.pi / 2, 0)
            c.close_path()
            c.set_source_rgb(*fill)
            c.fill_preserve()
            c.set_source_rgb(*CREAM)
            c.set_line_width(1.5)
            c.stroke()
        single(out, "ui/reservation_timer_" + name, 12, 12, timer)

    # Drawn centred 20 px above the tray, under a number written 3 px higher still.
    def traynumber(c):
        shape(c, lambda cc: rounded_rect(cc, 2, 0, 20, 14, 4), CREAM, shadow=0)
    single(out, "ui/traynumber", 24, 18, traynumber)

    def dashbar(c):
        shape(c, lambda cc: rounded_rect(cc, 3, 8, 34, 18, 6), MUSTARD)
        for i in range(3):
            c.move_to(10 + i * 8, 12)
            c.line_to(14 + i * 8, 17)
            c.line_to(10 + i * 8, 22)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2)
            c.stroke()
    single(out, "ui/dashbar", 40, 34, dashbar)

    def fourhand(c):
        badge(c, 18, 18, 15, TEAL)
        text(c, 18, 18, "x4", 12, CREAM)
    single(out, "ui/4hand", 36, 38, fourhand)

    # The tutorial's hints carry no title, so their card has no title bar: a teal frame
    # inside the outline keeps it apart from the cream cards of the menus.
    # Narrow enough to stand between the tables and the right wall.
    def tutorialbox(c):
        panel(c, 2, 2, 296, 116)
        rounded_rect(c, 7, 7, 286, 106, 8)
        c.set_source_rgb(*TEAL)
        c.set_line_width(3)
        c.stroke()
    single(out, "ui/tutorialbox", 300, 124, tutorialbox)

    def tutorialarrow(c):
        def arrow(cc):
            cc.move_to(20, 46)
            cc.line_to(4, 24)
            cc.line_to(14, 24)
            cc.line_to(14, 4)
            cc.line_to(26, 4)
            cc.line_to(26, 24)
            cc.line_to(36, 24)
            cc.close_path()
        shape(c, arrow, MUSTARD)
    single(out, "ui/tutorialarrow", 40, 52, tutorialarrow)

    # The darkness around the flashlight's light: stretched over the rest of the screen.
    def flashlight(c):
        c.set_source_rgb(*darker(CHARCOAL, 0.4))
        c.paint()
    single(out, "ui/flashlight_fill", 16, 16, flashlight)

    def noisering(c):
        for r, a in ((40, 0.8), (30, 0.5), (20, 0.3)):
            c.arc(44, 44, r, 0, 2 * math.pi)
            c.set_source_rgba(*PLUM, a)
            c.set_line_width(3)
            c.stroke()
    single(out, "ui/noisering", 88, 88, noisering)

    def bubble(c):
        def b(cc):
            rounded_rect(cc, 3, 3, 44, 34, 12)
            cc.move_to(14, 36)
            cc.line_to(10, 46)
            cc.line_to(24, 36)
        shape(c, b, CREAM)
    single(out, "ui/bubbles/request_bubble", 50, 50, bubble)

    def request(c, what):
        bubble(c)
        c.save()
        c.translate(8, 2)
        c.scale(0.85, 0.85)
        {"mop": lambda: (c.move_to(30, 4), c.line_to(16, 30), c.set_source_rgb(*WOOD_DARK),
                         c.set_line_width(4), c.stroke(),
                         shape(c, lambda cc: ellipse(cc, 15, 34, 10, 5), CREAM_DARK, shadow=0)),
         "camera": lambda: (shape(c, lambda cc: rounded_rect(cc, 3, 10, 34, 22, 5), CHARCOAL,
                                  shadow=0),
                            c.arc(20, 21, 7, 0, 2 * math.pi), c.set_source_rgb(*TEAL),
                            c.fill())}[what]()
        c.restore()
    single(out, "ui/bubbles/request_mop", 50, 50, lambda c: request(c, "mop"))
    single(out, "ui/bubbles/request_camera", 50, 50, lambda c: request(c, "camera"))

    # The level-over pictures: the waitress cheering or downcast, and the expert badge.
    for name, happy in (("levelover_win", True), ("levelover_lose", False)):
        def figure(c, happy=happy):
            shape(c, lambda cc: ellipse(cc, 80, 176, 56, 10), CHARCOAL, shadow=0,
                  outline=False, highlight=False)

            def dress(cc):
                cc.move_to(80, 70)
                cc.curve_to(40, 90, 36, 150, 44, 172)
                cc.line_to(116, 172)
                cc.curve_to(124, 150, 120, 90, 80, 70)
                cc.close_path()
            shape(c, dress, TEAL)
            shape(c, lambda cc: rounded_rect(cc, 58, 110, 44, 50, 8), CREAM, shadow=0)
            for side in (-1, 1):
                def arm(cc, side=side):
                    if happy:
                        cc.move_to(80 + side * 26, 92)
                        cc.curve_to(80 + side * 40, 70, 80 + side * 46, 50, 80 + side * 50,
                                    30)
                    else:
                        cc.move_to(80 + side * 26, 92)
                        cc.curve_to(80 + side * 38, 110, 80 + side * 40, 130, 80 + side * 36,
                                    146)
                c.set_source_rgb(*rgb("F1C9A5"))
                arm(c)
                c.set_line_width(10)
                c.stroke()
            shape(c, lambda cc: cc.arc(80, 48, 28, 0, 2 * math.pi), rgb("F1C9A5"))
            c.arc(80, 38, 28, math.pi * 1.05, math.pi * 1.95)
            c.set_source_rgb(*WOOD_DARK)
            c.set_line_width(12)
            c.stroke()
            for ex in (-10, 10):
                c.arc(80 + ex, 48, 3, 0, 2 * math.pi)
                c.set_source_rgb(*CHARCOAL)
                c.fill()
            if happy:
                c.arc(80, 56, 10, 0.15 * math.pi, 0.85 * math.pi)
            else:
                c.arc(80, 66, 9, 1.2 * math.pi, 1.8 * math.pi)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2.5)
            c.stroke()
        single(out, "ui/" + name, 160, 190, figure)

    def expert(c):
        for k in range(12):
            a = k * math.pi / 6
            c.move_to(60, 60)
            c.line_to(60 + math.cos(a) * 56, 60 + math.sin(a) * 56)
            c.line_to(60 + math.cos(a + 0.26) * 56, 60 + math.sin(a + 0.26) * 56)
            c.close_path()
        c.set_source_rgba(*MUSTARD, 0.5)
        c.fill()
        badge(c, 60, 60, 40, MUSTARD)

        def star(cc):
            for k in range(10):
                r = 22 if k % 2 == 0 else 9
                a = -math.pi / 2 + k * math.pi / 5
                (cc.move_to if k == 0 else cc.line_to)(60 + math.cos(a) * r, 60 + math.sin(a) * r)
            cc.close_path()
        shape(c, star, CREAM, shadow=0)
    single(out, "ui/expert_badge", 120, 120, expert)

    # Career-choice icons, one per offer of the restaurant's choices.
    make_choice_icons(out)

    # Animations of the interface.
    # The camera's flash over the waitress's hand: a burst that grows and fades.
    def flash_frames(count, size):
        frames = []
        for k in range(count):
            def draw(cc, k=k):
                r = size * (0.25 + 0.75 * (k + 1) / count) / 2
                alpha = 1.0 - k / count
                for i in range(8):
                    a = i * math.pi / 4
                    cc.move_to(size / 2, size / 2)
                    cc.line_to(size / 2 + math.cos(a - 0.2) * r * 0.5,
                               size / 2 + math.sin(a - 0.2) * r * 0.5)
                    cc.line_to(size / 2 + math.cos(a) * r, size / 2 + math.sin(a) * r)
                    cc.line_to(size / 2 + math.cos(a + 0.2) * r * 0.5,
                               size / 2 + math.sin(a + 0.2) * r * 0.5)
                    cc.close_path()
                cc.set_source_rgba(1, 1, 0.85, alpha)
                cc.fill()
                ellipse(cc, size / 2, size / 2, r * 0.35, r * 0.35)
                cc.set_source_rgba(1, 1, 1, alpha)
                cc.fill()
            frames.append(draw)
        return frames
    sheet, records = strip(flash_frames(4, 40), 40, 40, (20, 20))
    out.anim("ui/camera_flash", sheet, records,
             "function DoAnim()\n    delay(50);\n    frames{1,2,3,4};\nend\n")
    sheet, records = strip(smoke_frames(5, CREAM, 64, 64, 1.2), 64, 64, (32, 44))
    out.anim("ui/foodpoof", sheet, records,
             "function DoAnim()\n    delay(60);\n    frames{1,2,3,4,5};\nend\n")
    sheet, records = strip(smoke_frames(6, lighter(PLUM, 0.7), 80, 90, 1.6), 80, 90, (40, 70))
    out.anim("ui/personpoof", sheet, records,
             "function DoAnim()\n    delay(60);\n    frames{1,2,3,4,5,6};\nend\n")
    sheet, records = strip(smoke_frames(5, rgb("8C8580"), 56, 56, 1.0), 56, 56, (28, 44))
    out.anim("ui/angersmoke", sheet, records,
             "function DoAnim()\n    delay(70);\n    frames{1,2,3,4,5};\nend\n\n"
             "function LoopAnim()\n    delay(90);\n    while true do\n"
             "        frames{2,3,4,3};\n    end\nend\n")
    sheet, records = strip(smoke_frames(6, rgb("B5AFA8"), 72, 72, 1.4), 72, 72, (36, 56))
    out.anim("ui/leavesmoke", sheet, records,
             "function DoAnim()\n    delay(70);\n    frames{1,2,3,4,5,6};\nend\n")
    coin = []
    for i in range(6):
        def draw(cc, i=i):
            sx = abs(math.cos(i * math.pi / 6)) * 0.9 + 0.1
            cc.save()
            cc.translate(18, 18 - (3 - abs(3 - i)) * 3)
            cc.scale(sx, 1)
            shape(cc, lambda c2: c2.arc(0, 0, 13, 0, 2 * math.pi), MUSTARD, shadow=0)
            if sx > 0.5:
                text(cc, 0, 0, "$", 14, WOOD_DARK)
            cc.restore()
        coin.append(draw)
    sheet, records = strip(coin, 36, 40, (18, 32))
    out.anim("ui/coinflip", sheet, records,
             "function DoAnim()\n    delay(50);\n    frames{1,2,3,4,5,6,1,2,3,4,5,6};\nend\n")
    clock = []
    for i in range(8):
        def draw(cc, i=i):
            shape(cc, lambda c2: c2.arc(20, 20, 16, 0, 2 * math.pi), CREAM)
            cc.move_to(20, 20)
            cc.arc(20, 20, 13, -math.pi / 2, -math.pi / 2 + 2 * math.pi * (i + 1) / 8)
            cc.close_path()
            cc.set_source_rgb(*TERRACOTTA)
            cc.fill()
        clock.append(draw)
    # The level clock: its image's registration point is where the head-up display shows it.
    sheet, records = strip(clock, 40, 40, (20, 20))
    out.anim("ui/ui_timer", sheet, records,
             "function DoAnim()\n    delay(125);\n    frames{1,2,3,4,5,6,7,8};\nend\n",
             reg=PLACES["timer"])


CHOICE_ICONS = {
    "icon_shoes": ("shoes", TERRACOTTA), "icon_oven": ("oven", STONE_DARK),
    "icon_bench": ("bench", WOOD), "icon_mammothribs": ("food", rgb("A4532B")),
    "icon_rootstew": ("food", rgb("C98A3C")), "icon_fishskewer": ("food", rgb("8FB4C8")),
    "icon_tusks": ("decor", "decor_tusks"), "icon_skull": ("decor", "decor_skull"),
    "icon_rug": ("decor", "decor_rug"), "icon_lamps": ("decor", "decor_lamps"),
    "icon_counter_slate": ("counter", rgb("9AA6AE")),
    "icon_counter_bone": ("counter", rgb("E4D3B4")),
    "icon_counter_default": ("counter", STONE),
    "icon_chair2": ("chair", 1), "icon_chair3": ("chair", 2), "icon_chair4": ("chair", 3),
    # The tavern's offers.
    "icon_banner": ("decor", (TAVERN, "decor_banner")),
    "icon_antlers": ("decor", (TAVERN, "decor_antlers")),
    "icon_tapestry": ("decor", (TAVERN, "decor_tapestry")),
    "icon_candles": ("decor", (TAVERN, "decor_candles")),
    "icon_counter_brick": ("counter", BRICK), "icon_counter_pewter": ("counter", PEWTER),
    "icon_counter_oak": ("counter", rgb("A87545")),
    "icon_drinks": ("drinks", ALE), "icon_podium": ("podium", WOOD),
    "icon_stereo": ("stereo", TERRACOTTA), "icon_roastchicken": ("food", rgb("C8843A")),
}


# The endless upgrades' buttons: normal, hover and pressed layers of the same picture.
ENDLESS_ICONS = {"endless_shoes": "icon_shoes", "endless_oven": "icon_oven",
                 "endless_bench": "icon_bench"}
BUTTON_LAYERS = {"_a": CREAM, "_b": lighter(MUSTARD, 0.55), "_c": darker(CREAM, 0.12)}


def make_choice_icons(out):
    for name, icon in ENDLESS_ICONS.items():
        for suffix, face in BUTTON_LAYERS.items():
            out.png("ui/icons/" + name + suffix, draw_icon(out, *CHOICE_ICONS[icon], face))
    for name, (kind, detail) in CHOICE_ICONS.items():
        out.png("ui/icons/" + name, draw_icon(out, kind, detail, CREAM))


def draw_icon(out, kind, detail, face):
    s, c = surface(72, 72)
    shape(c, lambda cc: rounded_rect(cc, 3, 3, 64, 64, 14), face)
    c.save()
    if kind == "shoes":
        shape(c, lambda cc: (cc.move_to(14, 48), cc.curve_to(14, 28, 30, 30, 34, 38),
                             cc.curve_to(44, 42, 58, 42, 58, 50), cc.line_to(14, 52),
                             cc.close_path()), detail, shadow=0)
        for i in range(3):
            c.move_to(8, 26 + i * 6)
            c.line_to(18 - i * 2, 26 + i * 6)
            c.set_source_rgb(*TEAL)
            c.set_line_width(2)
            c.stroke()
    elif kind == "oven":
        shape(c, lambda cc: (cc.move_to(14, 54), cc.line_to(18, 26),
                             cc.curve_to(28, 14, 44, 14, 54, 26), cc.line_to(58, 54),
                             cc.close_path()), detail, shadow=0)
        ellipse(c, 36, 44, 10, 7)
        c.set_source_rgb(*FIRE)
        c.fill()
    elif kind == "bench":
        c.translate(8, 22)
        c.scale(0.3, 0.6)
        draw_bench(c, 186, 46, False)
    elif kind == "food":
        c.translate(16, 22)
        shape(c, lambda cc: ellipse(cc, 20, 16, 18, 11), CREAM, shadow=0)
        for px, py in ((14, 14), (24, 12), (20, 19)):
            shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 6, 4), detail, shadow=0)
    elif kind == "decor":
        # The decor picture itself, fitted into the button on a piece of the wall.
        rounded_rect(c, 9, 9, 54, 54, 10)
        c.set_source_rgb(*WALL)
        c.fill()
        folder = detail[0] if isinstance(detail, tuple) else RESTAURANT
        name = detail[1] if isinstance(detail, tuple) else detail
        pic = cairo.ImageSurface.create_from_png(
            os.path.join(out.outdir, folder, "upgrades", name + ".png"))
        k = 50 / max(pic.get_width(), pic.get_height())
        c.translate(36 - pic.get_width() * k / 2, 36 - pic.get_height() * k / 2)
        c.scale(k, k)
        c.set_source_surface(pic, 0, 0)
        c.paint()
    elif kind == "counter":
        shape(c, lambda cc: rounded_rect(cc, 10, 26, 52, 16, 6), detail, shadow=0)
        shape(c, lambda cc: rounded_rect(cc, 12, 40, 48, 16, 4), darker(detail, 0.2),
              shadow=0)
    elif kind == "drinks":
        barrel(c, 36, 32, 2, WOOD)
    elif kind == "podium":
        c.translate(12, 6)
        shape(c, lambda cc: (cc.move_to(8, 14), cc.line_to(40, 8), cc.line_to(40, 20),
                             cc.line_to(8, 26), cc.close_path()), detail)
        shape(c, lambda cc: rounded_rect(cc, 18, 22, 12, 30, 3), WOOD_DARK)
    elif kind == "stereo":
        c.translate(12, 14)
        lute(c, 24, 22)
    else:
        c.translate(15, 11)
        draw_chair(c, detail, False)
        draw_chair(c, detail, True)
    c.restore()
    return s


HUD_COLOURS = {"purple": PLUM, "turqoise": TEAL}
# The single-player goal meter: a half ring turning about the middle of its bottom edge
# behind the panel, which shows it through a half-ring window above the pivot (the panel's
# local coordinates). Unturned, the ring fills the window: the meter is full.
METER = {"pivot": (56, 54), "outer": 42, "inner": 18}


def half_ring(c, cx, cy, outer, inner):
    c.new_sub_path()
    c.arc(cx, cy, outer, math.pi, 2 * math.pi)
    c.arc_negative(cx, cy, inner, 2 * math.pi, math.pi)
    c.close_path()


def star_path(c, cx, cy, outer, inner):
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        (c.move_to if k == 0 else c.line_to)(cx + math.cos(a) * r, cy + math.sin(a) * r)
    c.close_path()


def make_hud(out):
    for side, colour in HUD_COLOURS.items():
        def avatar(c, colour=colour):
            shape(c, lambda cc: cc.arc(40, 40, 36, 0, 2 * math.pi), colour)
            c.arc(40, 40, 29, 0, 2 * math.pi)
            c.set_source_rgb(*CREAM)
            c.fill()
        single(out, "ui/hud/avatar-base_" + side, 80, 82, avatar)

        def score(c, colour=colour):
            shape(c, lambda cc: rounded_rect(cc, 3, 3, 154, 40, 14), colour)
            rounded_rect(c, 10, 9, 140, 28, 10)
            c.set_source_rgb(*CREAM)
            c.fill()
        single(out, "ui/hud/score-base_" + side, 160, 48, score)

        def meter(c, colour=colour):
            shape(c, lambda cc: rounded_rect(cc, 3, 3, 24, 194, 10), CREAM)
            rounded_rect(c, 8, 8, 14, 184, 6)
            g = cairo.LinearGradient(0, 8, 0, 192)
            g.add_color_stop_rgb(0, *lighter(colour, 0.3))
            g.add_color_stop_rgb(1, *colour)
            c.set_source(g)
            c.fill()
        single(out, "ui/hud/battle-meter_" + side, 30, 200, meter)

    # The duel's needle points up from its pivot, the round hub at (10, 34).
    def needle(c):
        shape(c, lambda cc: (cc.move_to(10, 2), cc.line_to(14, 34), cc.line_to(6, 34),
                             cc.close_path()), TERRACOTTA, shadow=0)
        c.arc(10, 34, 5, 0, 2 * math.pi)
        c.set_source_rgb(*CHARCOAL)
        c.fill()
    single(out, "ui/hud/ui_multi-compete_needle", 20, 40, needle)

    # Its dial: purple towards player 1 on the left, turquoise towards player 2.
    def dial(c):
        shape(c, lambda cc: (cc.new_sub_path(), cc.arc(40, 40, 36, math.pi, 2 * math.pi),
                             cc.close_path()), CREAM, shadow=0)
        for k, colour in enumerate((PLUM, TEAL)):
            c.arc(40, 40, 30, math.pi + k * math.pi / 2, math.pi + (k + 1) * math.pi / 2)
            c.set_source_rgb(*colour)
            c.set_line_width(8)
            c.stroke()
    single(out, "ui/hud/compete_dial", 80, 44, dial)

    # A life: a small mustard star.
    single(out, "ui/hud/lives_star", 16, 16,
           lambda c: shape(c, lambda cc: star_path(cc, 8, 8, 7, 3.2), MUSTARD, shadow=0))

    outer, inner = METER["outer"], METER["inner"]
    for name, colour in (("ui_single_story_goal-bar", LEAF),
                         ("ui_single_story_expert-bar", MUSTARD),
                         ("ui_single_endless_goal-bar", TEAL)):
        def bar(c, colour=colour):
            # Two pixels wider on each side than the window, so no edge of it shows.
            half_ring(c, outer + 2, outer + 2, outer + 2, inner - 2)
            c.set_source_rgb(*colour)
            c.fill()
            half_ring(c, outer + 2, outer + 2, outer - 4, inner + 6)
            c.set_source_rgba(1, 1, 1, 0.22)
            c.fill()
        single(out, "ui/hud/" + name, 2 * outer + 4, outer + 2, bar)
    hud = PLACES["hud"]
    for name, header in (("ui_single_story_base", TERRACOTTA),
                         ("ui_single_endless_base", TEAL)):
        def base(c, header=header):
            w, h = hud["w"], hud["h"]
            shape(c, lambda cc: rounded_rect(cc, 2, 2, w - 4, h - 6, 16), CREAM)
            # The meter's window, cut out of the panel, with its rim and ticks.
            cx, cy = METER["pivot"]
            c.set_operator(cairo.OPERATOR_CLEAR)
            half_ring(c, cx, cy, outer, inner)
            c.fill()
            c.set_operator(cairo.OPERATOR_OVER)
            half_ring(c, cx, cy, outer, inner)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2)
            c.stroke()
            # The wells of the score and the goal, and the level's band.
            rounded_rect(c, 116, 10, 102, 36, 10)
            c.set_source_rgb(*CREAM_DARK)
            c.fill()
            rounded_rect(c, 8, 60, 96, 20, 8)
            c.set_source_rgb(*CREAM_DARK)
            c.fill()
            rounded_rect(c, 162, 76, 56, 18, 7)
            c.set_source_rgb(*header)
            c.fill()
            tx, ty = PLACES["timer"]
            c.arc(tx - hud["x"], ty - hud["y"], 20, 0, 2 * math.pi)
            c.set_source_rgb(*CREAM_DARK)
            c.fill()
        single(out, "ui/hud/" + name, hud["w"], hud["h"], base)


def draw_cursor(c, kind):
    if kind == "arrow":
        def arrow(cc):
            cc.move_to(1, 1)
            cc.line_to(1, 23)
            cc.line_to(7, 18)
            cc.line_to(11, 27)
            cc.line_to(15, 25)
            cc.line_to(11, 16)
            cc.line_to(19, 16)
            cc.close_path()
        shape(c, arrow, CREAM, shadow=0, highlight=False)
        return
    skin = rgb("F1C9A5")

    def part(path):
        shape(c, path, skin, shadow=0, highlight=False)

    def thumb(x, y, angle):
        def t(cc):
            cc.save()
            cc.translate(x, y)
            cc.rotate(angle)
            rounded_rect(cc, -3, -7, 6, 14, 3)
            cc.restore()
        part(t)

    if kind in ("click", "click2"):
        # The pointing hand: the index finger's tip on the hot spot; pressed, the finger bends
        # down into the palm.
        press = 4 if kind == "click2" else 0
        part(lambda cc: rounded_rect(cc, 1, 1, 7, 17 - press, 3.5))
        thumb(20, 19 - press, 0.6)
        part(lambda cc: rounded_rect(cc, 2, 11 - press, 19, 17, 6))
        for k in range(3):
            c.move_to(9 + k * 4, 12 - press)
            c.line_to(9 + k * 4, 17 - press)
            c.set_source_rgba(*CHARCOAL, 0.7)
            c.set_line_width(1.2)
            c.stroke()
        return
    if kind == "open":
        # The open hand, fingers spread, the first fingertip on the hot spot.
        for k, (length, tilt) in enumerate(((12, -0.12), (14, -0.04), (13, 0.04), (10, 0.14))):
            def finger(cc, k=k, length=length, tilt=tilt):
                cc.save()
                cc.translate(4 + k * 5.2, 14)
                cc.rotate(tilt)
                rounded_rect(cc, -2.6, -length + 1, 5.2, length + 4, 2.6)
                cc.restore()
            part(finger)
        thumb(23, 19, 0.9)
        part(lambda cc: rounded_rect(cc, 1, 11, 21, 16, 7))
        return
    # The closed hand: curled fingers along the top, the first knuckle on the hot spot.
    part(lambda cc: rounded_rect(cc, 1, 5, 22, 18, 7))
    for k in range(4):
        part(lambda cc, k=k: rounded_rect(cc, 1 + k * 5.4, 1, 5.6, 9, 2.8))
    thumb(19, 16, 1.3)
    for k in range(1, 4):
        c.move_to(1 + k * 5.4, 5)
        c.line_to(1 + k * 5.4, 10)
        c.set_source_rgba(*CHARCOAL, 0.7)
        c.set_line_width(1.2)
        c.stroke()


def make_cursors(out):
    for kind in ("arrow", "open", "grab", "click", "click2"):
        s, c = surface(32, 32)
        draw_cursor(c, kind)
        out.png("cursor/%s_hw" % kind, s)
        # The software picture on the magenta colour key, without soft edges into it.
        s, c = surface(32, 32, cairo.FORMAT_RGB24)
        c.set_source_rgb(1, 0, 1)
        c.paint()
        c.set_antialias(cairo.ANTIALIAS_NONE)
        draw_cursor(c, kind)
        out.png("cursor/" + kind, s)


# ---------------------------------------------------------------------------------------------
# The front end's restaurant art: the map page, each restaurant's map pictures, logo and
# expert-browser icon, the new-table offer and the endless upgrades' icons of the stations.

# The map page and where each restaurant stands on it. x, y: the top-left corner of the
# bright picture "map_a" on the 800 x 600 page, w x h its size. The page keeps its right side
# (the side panel, from x 570) and its bottom (the level bar, from y 530) free of spots.
MAP_PAGE = "images/map/valley"
MAP_SPOTS = {
    "prehistoric": {"folder": RESTAURANT, "x": 64, "y": 296, "w": 210, "h": 150,
                    "kind": "cave", "name": "The Stone Age Diner"},
    "medieval": {"folder": "downloads/_default/restaurants/medieval", "x": 318, "y": 96,
                 "w": 200, "h": 160, "kind": "tavern", "name": "The Tavern"},
}
# The glow "map_b" reaches this far past "map_a" on every side.
MAP_GLOW = 8
# The registration point of the whole page in "states.xml": every frame's offset is this
# minus the frame's own registration point.
MAP_REG = (400, 300)
GRASS = rgb("A9C97A")
GRASS_DARK = rgb("8DB263")
RIVER = rgb("7FC3CF")
PATH_DIRT = rgb("E3CB98")


def valley_page():
    """The valley: hills under a pale sky, a river winding down from the right, dirt paths
    from each restaurant's clearing to the other and out of the page, woods in between."""
    rnd = random.Random(SEED + 82)
    s, c = surface(800, 600)
    sky = cairo.LinearGradient(0, 0, 0, 120)
    sky.add_color_stop_rgb(0, *rgb("BFE3E0"))
    sky.add_color_stop_rgb(1, *rgb("EAF4E4"))
    c.set_source(sky)
    c.paint()
    for base, colour, bumps in ((92, rgb("9DB7A5"), 5), (112, rgb("86A98A"), 7)):
        c.move_to(0, 600)
        c.line_to(0, base)
        for i in range(bumps + 1):
            x = i * 800 / bumps
            c.curve_to(x - 800 / bumps * 0.6, base - rnd.uniform(30, 60),
                       x - 800 / bumps * 0.4, base - rnd.uniform(30, 60), x, base)
        c.line_to(800, 600)
        c.close_path()
        c.set_source_rgb(*colour)
        c.fill()
    # Meadows: the ground from the hills' foot down.
    ground = cairo.LinearGradient(0, 110, 0, 600)
    ground.add_color_stop_rgb(0, *GRASS_DARK)
    ground.add_color_stop_rgb(1, *GRASS)
    c.rectangle(0, 118, 800, 482)
    c.set_source(ground)
    c.fill()
    for _ in range(420):
        x, y = rnd.uniform(0, 800), rnd.uniform(124, 600)
        ellipse(c, x, y, rnd.uniform(4, 10), rnd.uniform(1.5, 3))
        c.set_source_rgba(*LEAF_DARK, 0.10)
        c.fill()

    def bezier(p, t):
        u = 1 - t
        return tuple(u ** 3 * p[0][k] + 3 * u * u * t * p[1][k] + 3 * u * t * t * p[2][k] +
                     t ** 3 * p[3][k] for k in (0, 1))

    river = [((640, 110), (560, 200), (700, 260), (600, 330)),
             ((600, 330), (500, 400), (360, 420), (330, 520)),
             ((330, 520), (320, 560), (340, 590), (330, 604))]
    # The paths: cave camp to tavern, each out of the page, and east over the river.
    paths = [((170, 380), (250, 330), (330, 280), (420, 176)),
             ((170, 380), (150, 470), (120, 540), (90, 604)),
             ((420, 176), (480, 120), (540, 90), (560, 60)),
             ((262, 326), (380, 390), (560, 450), (804, 440))]
    for width, colour, dash in ((34, CHARCOAL, None), (30, RIVER, None),
                                (8, (1, 1, 1), [14, 22])):
        c.move_to(*river[0][0])
        for seg in river:
            c.curve_to(*seg[1], *seg[2], *seg[3])
        c.set_line_width(width)
        c.set_source_rgba(*colour, 0.35 if dash else 1)
        c.set_dash(dash or [])
        c.stroke()
    c.set_dash([])
    for width, colour in ((18, WOOD_DARK), (14, PATH_DIRT)):
        for p0, p1, p2, p3 in paths:
            c.move_to(*p0)
            c.curve_to(*p1, *p2, *p3)
            c.set_line_width(width)
            c.set_source_rgb(*colour)
            c.stroke()
    # The bridge where the east path crosses the river.
    river_points = [bezier(seg, i / 40) for seg in river for i in range(41)]
    path_points = [bezier(paths[3], i / 200) for i in range(201)]
    crossing = min(range(len(path_points)), key=lambda i: min(
        math.hypot(path_points[i][0] - rx, path_points[i][1] - ry) for rx, ry in river_points))
    (bx, by), (nx, ny) = path_points[crossing], path_points[min(crossing + 1, 200)]
    c.save()
    c.translate(bx, by)
    c.rotate(math.atan2(ny - by, nx - bx))
    shape(c, lambda cc: rounded_rect(cc, -30, -13, 60, 26, 4), WOOD)
    for i in range(-2, 3):
        c.move_to(i * 10, -13)
        c.line_to(i * 10, 13)
    c.set_source_rgba(*CHARCOAL, 0.5)
    c.set_line_width(1.2)
    c.stroke()
    for side in (-13, 13):
        c.move_to(-30, side)
        c.line_to(30, side)
    c.set_source_rgb(*WOOD_DARK)
    c.set_line_width(3)
    c.stroke()
    c.restore()
    # Clearings at the spots, then woods on the open meadow, off the paths and the water.
    for spot in MAP_SPOTS.values():
        ellipse(c, spot["x"] + spot["w"] / 2, spot["y"] + spot["h"] * 0.62,
                spot["w"] * 0.62, spot["h"] * 0.48)
        c.set_source_rgba(*PATH_DIRT, 0.55)
        c.fill()
    lanes = river_points + [bezier(p, i / 60) for p in paths for i in range(61)]
    trees = []
    while len(trees) < 44:
        x, y = rnd.uniform(10, 790), rnd.uniform(130, 590)
        if any(spot["x"] - 30 < x < spot["x"] + spot["w"] + 30 and
               spot["y"] - 40 < y < spot["y"] + spot["h"] + 30 for spot in MAP_SPOTS.values()):
            continue
        if any(math.hypot(x - lx, y - 8 - ly) < 34 for lx, ly in lanes):
            continue
        trees.append((x, y, rnd.uniform(12, 20), rnd.choice((LEAF, LEAF_DARK, rgb("6FAE5C")))))
    for x, y, r, colour in sorted(trees, key=lambda t: t[1]):
        shape(c, lambda cc, x=x, y=y: cc.rectangle(x - 2.5, y - 4, 5, 12), WOOD_DARK,
              shadow=0, highlight=False)
        shape(c, lambda cc, x=x, y=y, r=r: cc.arc(x, y - r, r, 0, 2 * math.pi), colour)
    return s


def cave_camp(c, w, h):
    """Prehistoric: a rocky hill with the cave's mouth, a hide tent, a fire and a bone sign."""
    def hill(cc):
        cc.move_to(14, h - 22)
        cc.curve_to(10, 60, 60, 8, 112, 12)
        cc.curve_to(160, 14, 196, 60, 196, h - 22)
        cc.close_path()

    shape(c, hill, STONE)
    for x, y, r in ((60, 50, 9), (140, 40, 7), (168, 86, 8), (40, 96, 6)):
        ellipse(c, x, y, r * 1.4, r)
        c.set_source_rgba(*STONE_DARK, 0.7)
        c.fill()

    def mouth(cc):
        cc.move_to(78, h - 24)
        cc.curve_to(78, 62, 142, 62, 142, h - 24)
        cc.close_path()

    shape(c, mouth, darker(CHARCOAL, 0.2), shadow=0, highlight=False)
    ellipse(c, 110, h - 40, 18, 8)
    c.set_source_rgba(*FIRE, 0.45)
    c.fill()
    # The tent of hides at the left and the fire before the cave.
    shape(c, lambda cc: (cc.move_to(6, h - 14), cc.line_to(40, 70), cc.line_to(74, h - 14),
                         cc.close_path()), rgb("C98A52"))
    c.move_to(40, 70)
    c.line_to(40, h - 14)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    shape(c, lambda cc: ellipse(cc, 160, h - 16, 22, 8), STONE_DARK)
    shape(c, lambda cc: (cc.move_to(146, h - 18), cc.curve_to(146, h - 40, 156, h - 46, 160,
                                                               h - 60),
                         cc.curve_to(166, h - 46, 176, h - 40, 174, h - 18), cc.close_path()),
          FIRE, shadow=0)
    shape(c, lambda cc: ellipse(cc, 160, h - 26, 6, 9), FIRE_CORE, shadow=0, outline=False)
    # A bone over the cave's mouth: the diner's sign.
    shape(c, lambda cc: rounded_rect(cc, 84, 44, 52, 12, 6), BONE)
    for bx in (84, 136):
        for by in (44, 56):
            shape(c, lambda cc, bx=bx, by=by: cc.arc(bx, by, 6, 0, 2 * math.pi), BONE,
                  shadow=0)


def tavern(c, w, h):
    """Medieval: a timber-framed inn with a red roof, a chimney, a hanging sign."""
    shape(c, lambda cc: rounded_rect(cc, 150, 20, 22, 50, 3), STONE_DARK)
    for i in range(3):
        ellipse(c, 162 + i * 8, 12 - i * 6, 8 + i * 2, 5 + i)
        c.set_source_rgba(1, 1, 1, 0.55)
        c.fill()

    def house(cc):
        rounded_rect(cc, 26, 70, 150, h - 86, 4)

    shape(c, house, CREAM)
    c.save()
    house(c)
    c.clip()
    c.set_source_rgb(*WOOD_DARK)
    c.set_line_width(5)
    for x in (26, 76, 126, 176):
        c.move_to(x, 70)
        c.line_to(x, h)
    c.move_to(26, 112)
    c.line_to(176, 112)
    c.move_to(26, 70)
    c.line_to(76, 112)
    c.move_to(176, 70)
    c.line_to(126, 112)
    c.stroke()
    c.restore()
    house(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()

    def roof(cc):
        cc.move_to(12, 76)
        cc.line_to(60, 22)
        cc.line_to(144, 22)
        cc.line_to(192, 76)
        cc.close_path()

    shape(c, roof, TERRACOTTA)
    c.save()
    roof(c)
    c.clip()
    for y in range(30, 80, 12):
        c.move_to(0, y)
        c.line_to(w, y)
    c.set_source_rgba(*CHARCOAL, 0.25)
    c.set_line_width(1.5)
    c.stroke()
    c.restore()
    # Door and two lit windows.
    shape(c, lambda cc: (cc.move_to(88, h - 16), cc.line_to(88, 128),
                         cc.curve_to(88, 116, 114, 116, 114, 128), cc.line_to(114, h - 16),
                         cc.close_path()), WOOD)
    for x in (40, 140):
        shape(c, lambda cc, x=x: rounded_rect(cc, x, 122, 24, 20, 3), FIRE_CORE, shadow=0)
    # The sign on its bracket, a mug painted on it.
    c.move_to(176, 96)
    c.line_to(196, 96)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(3)
    c.stroke()
    shape(c, lambda cc: rounded_rect(cc, 180, 100, 18, 22, 3), MUSTARD, shadow=2)
    shape(c, lambda cc: rounded_rect(cc, 185, 105, 8, 11, 2), CREAM, shadow=0)


MAP_DRAWINGS = {"cave": cave_camp, "tavern": tavern}


def map_bright(spot):
    s, c = surface(spot["w"], spot["h"])
    MAP_DRAWINGS[spot["kind"]](c, spot["w"], spot["h"])
    return s


def map_glow(bright):
    """The highlight: the bright picture's outline spread by MAP_GLOW pixels in warm light,
    strongest at the edge, with the picture itself left clear so the bright one shows."""
    g = MAP_GLOW
    s, c = surface(bright.get_width() + 2 * g, bright.get_height() + 2 * g)
    for r in range(g, 0, -1):
        for i in range(16):
            a = i * math.pi / 8
            c.set_source_rgba(*lighter(MUSTARD, 0.4), 0.16)
            c.mask_surface(bright, g + r * math.cos(a), g + r * math.sin(a))
    return s


def station_glow(base, spread=5):
    """A station's highlight: warm light around the base look's outline, the look itself left
    clear so that the glow drawn over it never washes it out. Larger than the base by the
    spread on every side; both are drawn centred on one point."""
    g = spread
    s, c = surface(base.get_width() + 2 * g, base.get_height() + 2 * g)
    for r in range(g, 0, -1):
        for i in range(16):
            a = i * math.pi / 8
            c.set_source_rgba(*lighter(MUSTARD, 0.5), 0.22)
            c.mask_surface(base, g + r * math.cos(a), g + r * math.sin(a))
    c.set_operator(cairo.OPERATOR_DEST_OUT)
    c.set_source_rgba(0, 0, 0, 1)
    c.mask_surface(base, g, g)
    return s


def map_dark(bright):
    """The locked look: the same shape, grey and dim."""
    w, h = bright.get_width(), bright.get_height()
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    src, dst = bright.get_data(), s.get_data()
    stride = bright.get_stride()
    for y in range(h):
        for x in range(w):
            i = y * stride + x * 4
            b, g, r, a = src[i], src[i + 1], src[i + 2], src[i + 3]
            grey = (r * 30 + g * 59 + b * 11) // 100
            value = grey * 55 // 100
            blue = min(a, value + a * 6 // 100)
            dst[i], dst[i + 1], dst[i + 2], dst[i + 3] = blue, value, value, a
    s.mark_dirty()
    return s


def map_logo(spot):
    """The restaurant's logo, shown at the bottom of the map's side panel: its name on a
    plaque in the look of its place."""
    s, c = surface(200, 84)
    fill = STONE if spot["kind"] == "cave" else WOOD
    plaque = (lambda cc: rounded_rect(cc, 4, 4, 192, 72, 18))
    shape(c, plaque, fill)
    shape(c, lambda cc: rounded_rect(cc, 14, 14, 172, 52, 12), CREAM, shadow=0)
    words = spot["name"].split(" ", 1) if len(spot["name"]) > 14 else ["", spot["name"]]
    if words[0]:
        text(c, 100, 30, words[0], 12, colour=TEAL)
    text(c, 100, 50 if words[0] else 40, words[-1], 17, colour=TERRACOTTA)
    return s


def map_icon(bright):
    """The expert browser's icon: the map picture in a round badge."""
    s, c = surface(112, 112)
    badge = (lambda cc: cc.arc(56, 54, 50, 0, 2 * math.pi))
    shape(c, badge, GRASS)
    c.save()
    badge(c)
    c.clip()
    k = 92 / max(bright.get_width(), bright.get_height())
    c.translate(56 - bright.get_width() * k / 2, 58 - bright.get_height() * k / 2)
    c.scale(k, k)
    c.set_source_surface(bright, 0, 0)
    c.paint()
    c.restore()
    badge(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    return s


def map_states(spot):
    """The map's states.xml: the page's registration point and each frame's own, so that a
    frame's offset (page minus frame) is the top-left corner where the map draws it."""
    x, y = spot["x"], spot["y"]
    frames = [("map_a.png", x, y), ("map_b.png", x - MAP_GLOW, y - MAP_GLOW),
              ("map_d.png", x, y)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by make-restaurant-art.py from its table of map spots. -->',
             '<sequence name="map">',
             '  <img regx="%d" regy="%d"/>' % MAP_REG, '  <framelist>']
    for name, fx, fy in frames:
        lines.append('    <frame name="%s" regx="%d" regy="%d"/>'
                     % (name, MAP_REG[0] - fx, MAP_REG[1] - fy))
    lines += ['  </framelist>', '</sequence>', '']
    return "\n".join(lines)


def make_map(out):
    out.png(MAP_PAGE, valley_page())
    for spot in MAP_SPOTS.values():
        folder = spot["folder"]
        bright = map_bright(spot)
        out.png(folder + "/map/map_a", bright)
        out.png(folder + "/map/map_b", map_glow(bright))
        out.png(folder + "/map/map_d", map_dark(bright))
        out.png(folder + "/map/logo", map_logo(spot))
        out.text_file(folder + "/map/states.xml", map_states(spot))
        out.png(folder + "/icon/icon", map_icon(bright))
        for suffix, face in BUTTON_LAYERS.items():
            out.png(folder + "/upgrades/icon_table" + suffix, draw_station_icon("table", face))


# The endless upgrades of the stations and staff, and the new-table offer.
STATION_ICONS = {"endless_maitred": "maitred", "endless_drinks": "drinks",
                 "endless_podium": "podium", "endless_stereo": "stereo"}


def make_station_icons(out):
    for name, kind in STATION_ICONS.items():
        for suffix, face in BUTTON_LAYERS.items():
            out.png("ui/icons/" + name + suffix, draw_station_icon(kind, face))


def draw_station_icon(kind, face):
    s, c = surface(72, 72)
    shape(c, lambda cc: rounded_rect(cc, 3, 3, 64, 64, 14), face)
    if kind == "table":
        shape(c, lambda cc: rounded_rect(cc, 22, 22, 28, 28, 8), STONE)
        for cx, cy in ((14, 36), (58, 36)):
            shape(c, lambda cc, cx=cx, cy=cy: rounded_rect(cc, cx - 6, cy - 9, 12, 18, 4),
                  WOOD, shadow=0)
        # The plus of a new table.
        shape(c, lambda cc: cc.arc(54, 18, 10, 0, 2 * math.pi), TEAL, shadow=0)
        c.set_source_rgb(*CREAM)
        c.set_line_width(3)
        c.move_to(48, 18)
        c.line_to(60, 18)
        c.move_to(54, 12)
        c.line_to(54, 24)
        c.stroke()
    elif kind == "maitred":
        # A host's lectern with a bow tie above it.
        shape(c, lambda cc: (cc.move_to(24, 60), cc.line_to(28, 34), cc.line_to(44, 34),
                             cc.line_to(48, 60), cc.close_path()), WOOD)
        shape(c, lambda cc: rounded_rect(cc, 22, 28, 28, 8, 3), WOOD_DARK, shadow=0)
        shape(c, lambda cc: (cc.move_to(36, 18), cc.line_to(22, 10), cc.line_to(22, 26),
                             cc.close_path(), cc.move_to(36, 18), cc.line_to(50, 10),
                             cc.line_to(50, 26), cc.close_path()), PLUM, shadow=0)
        shape(c, lambda cc: cc.arc(36, 18, 3.5, 0, 2 * math.pi), PLUM, shadow=0)
    elif kind == "drinks":
        # A jug and a mug.
        shape(c, lambda cc: (cc.move_to(16, 58), cc.line_to(18, 24), cc.line_to(34, 24),
                             cc.line_to(36, 58), cc.close_path()), TEAL)
        c.arc(38, 38, 6, -math.pi / 2, math.pi / 2)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(2.5)
        c.stroke()
        shape(c, lambda cc: rounded_rect(cc, 42, 36, 16, 22, 3), MUSTARD)
        shape(c, lambda cc: rounded_rect(cc, 42, 32, 16, 7, 3), CREAM, shadow=0)
    elif kind == "podium":
        shape(c, lambda cc: rounded_rect(cc, 12, 46, 48, 14, 3), TERRACOTTA)
        shape(c, lambda cc: rounded_rect(cc, 22, 36, 28, 12, 3), MUSTARD)
        # A microphone on its stand.
        c.move_to(36, 36)
        c.line_to(36, 20)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(2.5)
        c.stroke()
        shape(c, lambda cc: ellipse(cc, 36, 16, 6, 7), STONE_DARK, shadow=0)
    else:  # stereo: a speaker with two notes
        shape(c, lambda cc: rounded_rect(cc, 14, 18, 28, 42, 5), PLUM)
        for cy, r in ((30, 6), (48, 9)):
            shape(c, lambda cc, cy=cy, r=r: cc.arc(28, cy, r, 0, 2 * math.pi), CHARCOAL,
                  shadow=0, highlight=False)
        for nx, ny in ((50, 30), (58, 46)):
            shape(c, lambda cc, nx=nx, ny=ny: ellipse(cc, nx, ny, 5, 4), TEAL, shadow=0)
            c.move_to(nx + 4.5, ny)
            c.line_to(nx + 4.5, ny - 16)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2)
            c.stroke()
    return s


def make_map_preview(out, target):
    """The map page as the map draws it: each restaurant at its offset, the first one
    highlighted, the second one locked."""
    s, c = surface(800, 600)
    blit(c, load(out, MAP_PAGE), 0, 0)
    for i, spot in enumerate(MAP_SPOTS.values()):
        folder = spot["folder"] + "/map/"
        if i == 0:
            blit(c, load(out, folder + "map_b"), spot["x"] - MAP_GLOW, spot["y"] - MAP_GLOW)
            blit(c, load(out, folder + "map_a"), spot["x"], spot["y"])
        else:
            blit(c, load(out, folder + "map_d"), spot["x"], spot["y"])
    s.write_to_png(target)


# The second demo restaurant, the tavern: its own table of positions and palette. The seating,
# counter and scene code above draw it once the tavern is the current restaurant (use_tavern).


# The tavern's floor plan on the 800 x 600 playfield, as PLACES above. The optional stations
# stand along the right wall and the front edge of the room, each with its spot on the floor.
TAVERN_PLACES = {
    "counter": {"x": 238, "y": 84, "w": 500, "h": 92},
    "ticketstation": {"x": 292, "y": 118, "stand": (0, 78)},
    "drinkstation": {"x": 368, "y": 124, "stand": (0, 72), "box": (30, 26)},
    "foodstation": [{"x": 452, "y": 132, "stand": (0, 64)},
                    {"x": 547, "y": 132, "stand": (0, 64)},
                    {"x": 642, "y": 132, "stand": (0, 64)}],
    "dishcart": {"x": 748, "y": 250, "stand": (-52, 6)},
    # The line: its head below the bench, each party a little right of the one ahead so that
    # faces and colours show, clear of the door and the tables.
    "queue": {"x": 52, "y": 262, "xspacing": 12, "yspacing": 65, "max_limit": 6},
    "bench": {"x": 120, "y": 168},
    "closedsign": {"x": -90, "y": 520, "endx": 66, "speed": 240},
    "yoz1": {"x": 400, "y": 200},
    "yoz2": {"x": 560, "y": 200},
    "door": {"x": 0, "y": 420, "w": 26, "h": 150},
    "hud": {"x": 4, "y": 4, "w": 228, "h": 104},
    "timer": (142, 76),
    "fx": {"x": 690, "y": 70},
    "torches": [(776, 44)],
    "lamp": {"x": 256, "y": -6},
    "ferns": [],
    # Stations of the right wall: the fireplace with its log pile, the speaking horn.
    "fireplacestation": {"x": 758, "y": 340, "stand": (-64, 6), "box": (30, 44)},
    "fireplacelogpile": {"x": 762, "y": 424, "stand": (-58, 0), "box": (26, 22)},
    "phonestation": {"x": 766, "y": 494, "stand": (-58, 4), "box": (22, 24)},
    "phonestationdialog": {"x": 400, "y": 300},
    # Stations of the front edge, left to right.
    "simplestation0": {"x": 206, "y": 562, "stand": (0, -46), "box": (18, 30)},
    "mop": {"x": 290, "y": 562, "stand": (0, -46), "box": (22, 30)},
    "mopbucket": {"x": 326, "y": 572, "box": (14, 20)},
    "highchair": {"x": 386, "y": 560, "stand": (0, -48), "box": (24, 32)},
    "dessertstation": {"x": 474, "y": 560, "stand": (0, -48), "box": (36, 32)},
    "snackstation": {"x": 566, "y": 560, "stand": (0, -48), "box": (32, 32)},
    "flowerstation": {"x": 652, "y": 560, "stand": (0, -48), "box": (26, 32)},
    "entertainer": {"x": 742, "y": 560, "box": (20, 30)},
    "entertainerprop": {"x": 774, "y": 572},
    # The music stands on the floor right of the counter: drawn in depth order, anything on
    # the counter's top would lie behind the counter.
    "radio": {"x": 764, "y": 198},
    "stereo": {"x": 764, "y": 198},
    # The podium greets the line at its head.
    "podium": {"x": 180, "y": 236, "stand": (30, 0), "box": (18, 22)},
    # The drum in the corner by the door that the shake events beat.
    "drum": {"x": 48, "y": 584},
    # Where level 9's bar stands (its layout cell), and the level editor puts bars.
    "bar": {"row": 6, "column": 18},
}

TAVERN_TABLE_LOOKS = [
    (rgb("B07A48"), OAK, OAK),                 # scrubbed oak boards
    (rgb("C48E58"), OAK, OAK),                 # planed planks
    (rgb("C9B79C"), rgb("8E7B63"), OAK),      # a slate-topped table
    (rgb("E8D6B0"), rgb("A8322D"), OAK),       # a cloth with a red hem
]
TAVERN_CHAIR_LOOKS = [OAK_LIGHT, rgb("8A5A33"), rgb("7E6A58"), rgb("A8322D")]
TAVERN_COUNTERS = {
    "counter-default": (rgb("A87545"), OAK, rgb("5A3620")),
    "counter-brick": (rgb("C9B79C"), BRICK, OAK),
    "counter-pewter": (rgb("B98A55"), OAK, PEWTER),
}


def use_restaurant(name):
    """Makes the named demo restaurant the one the scene and seating code draw."""
    global RESTAURANT, ENTREE, PLACES, TABLE_LOOKS, CHAIR_LOOKS, COUNTERS
    RESTAURANT, ENTREE, PLACES, TABLE_LOOKS, CHAIR_LOOKS, COUNTERS = RESTAURANTS[name]


def tavern_background():
    rnd = random.Random(SEED + 100)
    P = PLACES
    s, c = surface(800, 600, cairo.FORMAT_RGB24)
    # Plaster between dark oak beams, the kitchen's brick wall behind the counter.
    c.set_source_rgb(*PLASTER)
    c.paint()
    for x in range(0, 801, 96):
        c.rectangle(x - 7, 0, 14, 140)
        c.set_source_rgb(*OAK)
        c.fill()
    c.rectangle(0, 20, 800, 12)
    c.set_source_rgb(*OAK)
    c.fill()
    kx, kw = P["counter"]["x"] + 6, P["counter"]["w"] - 12
    c.rectangle(kx, 0, kw, 120)
    c.set_source_rgb(*darker(BRICK, 0.1))
    c.fill()
    for r in range(7):
        for k in range(17):
            bx = kx + k * 30 - (r % 2) * 15
            rounded_rect(c, bx + 1, r * 17 + 1, 28, 15, 3)
            c.set_source_rgb(*rnd.choice([BRICK, darker(BRICK, 0.08), lighter(BRICK, 0.06)]))
            c.fill()
    c.rectangle(kx, 0, kw, 120)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # The kitchen's oven, whose smoke the effect draws.
    hx, hy = P["fx"]["x"], P["fx"]["y"]
    shape(c, lambda cc: (cc.move_to(hx - 40, hy + 20), cc.line_to(hx - 36, hy - 20),
                         cc.curve_to(hx - 20, hy - 46, hx + 20, hy - 46, hx + 36, hy - 20),
                         cc.line_to(hx + 40, hy + 20), cc.close_path()), STONE_DARK)
    ellipse(c, hx, hy + 4, 24, 14)
    c.set_source_rgb(*CHARCOAL)
    c.fill()
    for i, col in enumerate((FIRE, FIRE_CORE)):
        ellipse(c, hx, hy + 4 - i * 3, 16 - i * 7, 10 - i * 4)
        c.set_source_rgb(*col)
        c.fill()
    # A rack of pewter mugs and hanging hams in the kitchen.
    c.rectangle(kx + 30, 70, 130, 6)
    c.set_source_rgb(*OAK)
    c.fill()
    for i in range(5):
        px = kx + 44 + i * 25
        shape(c, lambda cc, px=px: rounded_rect(cc, px - 8, 50, 16, 20, 4), PEWTER, shadow=0)
    for hx2 in (kx + 210, kx + 250):
        c.move_to(hx2, 0)
        c.line_to(hx2, 26)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(1.5)
        c.stroke()
        shape(c, lambda cc, hx2=hx2: ellipse(cc, hx2, 44, 12, 18), rgb("C46A4A"), shadow=0)
    # Wainscot and the floor of calm honey planks.
    c.rectangle(0, 140, 800, 460)
    c.set_source_rgb(*PLANK_A)
    c.fill()
    for r in range(0, 460, 30):
        y = 146 + r
        offset = rnd.uniform(0, 120)
        x = -offset
        while x < 800:
            w = rnd.uniform(110, 190)
            c.rectangle(x + 1, y + 1, w - 2, 28)
            c.set_source_rgb(*rnd.choice([PLANK_A, PLANK_B, lighter(PLANK_B, 0.05)]))
            c.fill()
            x += w
        c.move_to(0, y)
        c.line_to(800, y)
        c.set_source_rgba(*OAK, 0.16)
        c.set_line_width(1)
        c.stroke()
    c.rectangle(0, 128, 800, 16)
    c.set_source_rgb(*OAK)
    c.fill()
    for x0, x1 in ((0, FLOOR_LEFT - 8), (FLOOR_RIGHT + 2, 800)):
        c.rectangle(x0, 140, x1 - x0, 460)
        c.set_source_rgb(*OAK)
        c.fill()
    d = P["door"]
    rounded_rect(c, d["x"] - 10, d["y"], d["w"] + 10, d["h"], 8)
    c.set_source_rgb(*darker(OAK, 0.45))
    c.fill()
    for i in range(3):
        rounded_rect(c, d["x"] + 2 + i * 7, d["y"] + 4, 7, d["h"] - 10, 3)
        c.set_source_rgb(*(lighter(OAK_LIGHT, 0.1) if i % 2 else OAK_LIGHT))
        c.fill()
    for by in (d["y"] + 30, d["y"] + d["h"] - 36):
        c.rectangle(d["x"], by, d["w"], 5)
        c.set_source_rgb(*CHARCOAL)
        c.fill()
    # The line's runner, slanting with the line.
    q = P["queue"]
    last = q["max_limit"]
    top = (q["x"], q["y"] - 24)
    bottom = (q["x"] + q["xspacing"] * last, min(q["y"] + q["yspacing"] * last + 10,
                                                 FLOOR_BOTTOM))
    c.move_to(top[0] - 30, top[1])
    c.line_to(top[0] + 30, top[1])
    c.line_to(bottom[0] + 30, bottom[1])
    c.line_to(bottom[0] - 30, bottom[1])
    c.close_path()
    c.set_source_rgba(*BANNER, 0.35)
    c.fill_preserve()
    c.set_source_rgba(*BANNER, 0.7)
    c.set_line_width(2)
    c.stroke()
    # Shields on the wall over the bench, a lantern bracket, the drum by the door.
    for i, col in enumerate((BANNER, TEAL, MUSTARD)):
        sx = 40 + i * 62
        shape(c, lambda cc, sx=sx: (cc.move_to(sx - 16, 112), cc.line_to(sx + 16, 112),
                                    cc.curve_to(sx + 16, 132, sx + 8, 138, sx, 142),
                                    cc.curve_to(sx - 8, 138, sx - 16, 132, sx - 16, 112),
                                    cc.close_path()), col, shadow=2)
    for tx, ty in P["torches"]:
        shape(c, lambda cc, tx=tx, ty=ty: rounded_rect(cc, tx - 6, ty + 4, 12, 30, 3), OAK)
    # Warm light from the lantern, the oven and the fireplace; a gentle shade at the bottom.
    fire = P["fireplacestation"]
    for tx, ty in P["torches"] + [(hx, hy), (fire["x"], fire["y"])]:
        g = cairo.RadialGradient(tx, ty, 4, tx, ty, 170)
        g.add_color_stop_rgba(0, *FIRE_CORE, 0.24)
        g.add_color_stop_rgba(1, *FIRE_CORE, 0)
        c.rectangle(0, 0, 800, 600)
        c.set_source(g)
        c.fill()
    g = cairo.LinearGradient(0, 440, 0, 600)
    g.add_color_stop_rgba(0, *CHARCOAL, 0)
    g.add_color_stop_rgba(1, *CHARCOAL, 0.10)
    c.rectangle(0, 440, 800, 160)
    c.set_source(g)
    c.fill()
    # The fixed stations are part of the room: drawn into the floor picture.
    draw_fireplace(c, fire["x"], fire["y"])
    dr = P["drum"]
    shape(c, lambda cc: ellipse(cc, dr["x"], dr["y"] - 2, 18, 10), BANNER)
    shape(c, lambda cc: ellipse(cc, dr["x"], dr["y"] - 8, 18, 8), CREAM, shadow=0)
    return s


def draw_fireplace(c, x, y):
    """The hearth against the right wall, its opening facing the room."""
    shape(c, lambda cc: rounded_rect(cc, x - 34, y - 54, 60, 108, 10), STONE_DARK)
    for k in range(5):
        rounded_rect(c, x - 30, y - 50 + k * 21, 52, 18, 5)
        c.set_source_rgba(*STONE, 0.8)
        c.fill()
    shape(c, lambda cc: rounded_rect(cc, x - 28, y - 30, 26, 60, 8), CHARCOAL, shadow=0)
    # Its mantel, and the logs and embers waiting in the opening.
    shape(c, lambda cc: rounded_rect(cc, x - 40, y - 60, 14, 120, 5), OAK, shadow=2)
    for k, ly in enumerate((y + 8, y + 18)):
        shape(c, lambda cc, ly=ly, k=k: rounded_rect(cc, x - 25 + k * 3, ly, 20, 7, 3),
              OAK_LIGHT, shadow=0)
    g = cairo.RadialGradient(x - 15, y + 24, 1, x - 15, y + 24, 14)
    g.add_color_stop_rgba(0, *FIRE, 0.7)
    g.add_color_stop_rgba(1, *FIRE, 0)
    c.rectangle(x - 28, y + 8, 26, 22)
    c.set_source(g)
    c.fill()


def tavern_blocked_shapes(c):
    P = PLACES
    cart = P["dishcart"]
    c.rectangle(cart["x"] - 30, cart["y"] - 40, 60, 76)
    c.fill()
    bench = P["bench"]
    c.rectangle(bench["x"] - 95, bench["y"] - 25, 190, 50)
    c.fill()
    for name in STATION_ITEMS:
        p = P[name]
        if "box" in p:
            bw, bh = p["box"]
            c.rectangle(p["x"] - bw, p["y"] - bh, 2 * bw, 2 * bh)
            c.fill()


# The optional stations' location items, written into the tavern's setup in this order.
STATION_ITEMS = ["drinkstation", "dessertstation", "snackstation", "flowerstation", "highchair",
                 "mop", "mopbucket", "podium", "radio", "stereo", "entertainer",
                 "entertainerprop", "phonestation", "phonestationdialog", "fireplacestation",
                 "fireplacelogpile", "simplestation0"]


def tavern_counter(top, face, trim):
    p = PLACES["counter"]
    w, h = p["w"], p["h"]
    s, c = surface(w, h)

    def front(cc):
        rounded_rect(cc, 4, 40, w - 8, h - 46, 10)
    shape(c, front, face, shadow=4, highlight=False)
    c.save()
    front(c)
    c.clip()
    for i in range(10):
        bx = 10 + i * (w - 20) / 10
        rounded_rect(c, bx + 3, 48, (w - 20) / 10 - 6, h - 60, 4)
        c.set_source_rgba(*darker(face, 0.18), 0.8)
        c.fill()
    c.restore()
    shape(c, lambda cc: rounded_rect(cc, 2, 8, w - 4, 52, 10), top, shadow=3)
    for i in range(1, 6):
        c.move_to(6, 8 + i * 9)
        c.line_to(w - 6, 8 + i * 9)
        c.set_source_rgba(*darker(top, 0.2), 0.5)
        c.set_line_width(1)
        c.stroke()
    c.rectangle(14, 56, w - 28, 5)
    c.set_source_rgb(*trim)
    c.fill()
    return s


def tavern_decor(out):
    """The tavern's decor choices, its lantern, chandelier and the kitchen smoke."""
    up = RESTAURANT + "/upgrades/"
    placed = {}
    # A long red banner over the kitchen pass.
    w, h = 220, 60
    s, c = surface(w, h)
    shape(c, lambda cc: (cc.move_to(4, 6), cc.line_to(w - 4, 6), cc.line_to(w - 14, 30),
                         cc.line_to(w - 4, 54), cc.line_to(4, 54), cc.line_to(14, 30),
                         cc.close_path()), BANNER)
    text(c, w / 2, 30, "THE JOLLY FLAGON", 15, MUSTARD)
    out.png(up + "decor_banner", s)
    placed["decor_banner.png"] = (400, 2)
    # Antlers on the wall right of the kitchen.
    w, h = 60, 40
    s, c = surface(w, h)
    for side in (-1, 1):
        def antler(cc, side=side):
            cc.move_to(w / 2, 40)
            cc.curve_to(w / 2 + side * 12, 26, w / 2 + side * 24, 16, w / 2 + side * 27, 3)
            cc.line_to(w / 2 + side * 22, 3)
            cc.curve_to(w / 2 + side * 20, 14, w / 2 + side * 10, 20, w / 2, 26)
            cc.close_path()
        shape(c, antler, BONE)
    shape(c, lambda cc: rounded_rect(cc, w / 2 - 9, 24, 18, 13, 5), OAK)
    out.png(up + "decor_antlers", s)
    placed["decor_antlers.png"] = (738, 92)
    # A woven rug for the dining room.
    w, h = 320, 110
    s, c = surface(w, h)
    shape(c, lambda cc: rounded_rect(cc, 4, 4, w - 8, h - 12, 14), rgb("7A3E6B"), shadow=2,
          highlight=False)
    for k in range(3):
        rounded_rect(c, 16 + k * 12, 16 + k * 12, w - 32 - k * 24, h - 36 - k * 24, 8)
        c.set_source_rgba(*(MUSTARD, CREAM, TEAL)[k], 0.85)
        c.set_line_width(4)
        c.stroke()
    out.png(up + "decor_tapestry", s)
    placed["decor_tapestry.png"] = (262, 420)
    # Candles along the kitchen wall.
    w, h = 150, 40
    s, c = surface(w, h)
    c.rectangle(4, 30, w - 8, 6)
    c.set_source_rgb(*OAK)
    c.fill()
    for i in range(5):
        lx = 16 + i * 29
        shape(c, lambda cc, lx=lx: rounded_rect(cc, lx - 4, 14, 8, 16, 2), CREAM, shadow=0)
        ellipse(c, lx, 9, 3, 5)
        c.set_source_rgb(*FIRE_CORE)
        c.fill()
    out.png(up + "decor_candles", s)
    placed["decor_candles.png"] = (435, 62)
    # The chandelier of the mover: a wooden wheel of candles.
    w, h = 80, 70
    s, c = surface(w, h)
    c.move_to(w / 2, 0)
    c.line_to(w / 2, 40)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(2)
    c.stroke()
    shape(c, lambda cc: ellipse(cc, w / 2, 48, 34, 9), OAK)
    for k in range(4):
        cx = 14 + k * 17
        shape(c, lambda cc, cx=cx: rounded_rect(cc, cx - 3, 30, 6, 14, 2), CREAM, shadow=0)
        ellipse(c, cx, 25, 2.5, 4)
        c.set_source_rgb(*FIRE_CORE)
        c.fill()
    out.png(up + "chandelier", s)
    make_flames(out, (30, 34, 31, 36))
    return placed


def tavern_setup_xml(out):
    P = PLACES
    f = fmt
    item = setup_item
    extras = {
        "entertainerprop": ' file="furniture/lute"',
        "phonestation": ' busboy="1" drinkserver="1" hostess="1" entertainer="1"',
    }
    lamp = P["lamp"]
    bar = P["bar"]
    dr = P["drum"]
    lines = setup_head("the tavern's table", "of positions")
    for name in STATION_ITEMS:
        if name != "simplestation0":
            lines.append(item(name, P[name], extras.get(name, "")))
    lines += [
        '  <bar x="%d" y="%d"/>' % (int(bar["column"] / 23 * 800), int(bar["row"] / 16 * 600)),
        '  <helper kind="grandma"/>',
        '  <food entre="%s"/>' % ENTREE,
        '  <chef file="people/chef/chef"/>',
        '  <counter background="false"/>',
        '  <careertuning yozspeed="1.0"/>',
        '  <ambient anim="torch1" layer="1"/>',
        '  <ambient anim="hearthfire" layer="0"/>',
        '  <mover image="chandelier" layer="2" startx="%s" starty="%s" endx="%s" '
        'endy="%s" speed="0" minrotation="-4" maxrotation="4" period="3.6" center="top"/>'
        % (f(lamp["x"]), f(lamp["y"]), f(lamp["x"]), f(lamp["y"])),
        '  <fx file="%s/fx/smoke.lua" x="%s" y="%s" layer="0"/>'
        % (RESTAURANT, f(P["fx"]["x"]), f(P["fx"]["y"])),
        '  <noisegenerator x="%s" y="%s" range="220" direction="0" '
        'sound="%s/audio/sfx/drum.ogg" shake="true"/>' % (f(dr["x"]), f(dr["y"]), RESTAURANT),
        item("simplestation0", P["simplestation0"], ' type="bell" flipped="0"')[:-2] + '>',
        '    <image name="post" layer="floor"/>',
        '    <image name="shadow" layer="background" offsety="24"/>',
        '    <anim name="swing" layer="floor"/>',
        # The hooks reach the station's table as their first argument, whatever they name it.
        # Texts hold no "=", which the XML reader takes for an attribute's.
        '    <luascript hook="OnLevelInit">if self and bell then bell.Reset(self) end</luascript>',
        '    <luascript hook="OnEnter">',
        '      <line>if bell then bell.Enter(self or yoz) end</line>',
        '    </luascript>',
        '    <luascript hook="OnUpdate" external="scripts/stations/bell.lua"/>',
        '  </simplestation0>',
        '</restaurant>',
        '',
    ]
    out.text_file(RESTAURANT + "/setup.xml", "\n".join(lines))


# ---------------------------------------------------------------------------------------------
# The optional stations' art: the tavern's own pieces (its folder) and the shared ones.

def barrel(c, cx, cy, mugs, body=OAK_LIGHT):
    shape(c, lambda cc: ellipse(cc, cx, cy, 20, 24), body)
    for dy in (-12, 12):
        c.move_to(cx - 19, cy + dy)
        c.line_to(cx + 19, cy + dy)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(2.5)
        c.stroke()
    shape(c, lambda cc: rounded_rect(cc, cx + 14, cy + 2, 10, 5, 2), PEWTER, shadow=0)
    for k in range(mugs):
        mx = cx - 30 + k * 12
        shape(c, lambda cc, mx=mx: rounded_rect(cc, mx - 5, cy + 14, 10, 12, 2), PEWTER,
              shadow=0)
        ellipse(c, mx, cy + 15, 4, 1.5)
        c.set_source_rgb(*ALE)
        c.fill()


def make_tavern_stations(out):
    R = RESTAURANT + "/furniture/"
    for letter, mugs in zip("abc", (3, 2, 0)):
        single(out, R + "drinkstation_" + letter, 64, 60,
               lambda c, mugs=mugs: barrel(c, 32, 26, mugs))

    def mug(c, foam=True):
        shape(c, lambda cc: rounded_rect(cc, 5, 6, 16, 20, 3), PEWTER)
        c.arc(23, 16, 5, -math.pi / 2, math.pi / 2)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(2)
        c.stroke()
        if foam:
            ellipse(c, 13, 7, 8, 3)
            c.set_source_rgb(*CREAM)
            c.fill()
    single(out, R + "drinkstation_cup", 30, 30, mug)
    single(out, R + "drinkstation_customercup", 30, 30, lambda c: mug(c, False))

    def pie(c, x, y, portion=1.0):
        shape(c, lambda cc: ellipse(cc, x, y, 12, 7), CREAM, shadow=0)
        if portion > 0:
            shape(c, lambda cc: (cc.move_to(x, y - 1),
                                 cc.arc(x, y - 1, 9, math.pi, math.pi + 2 * math.pi * portion),
                                 cc.close_path()), rgb("C98A3C"), shadow=0, highlight=False)

    for letter, pies in zip("ab", (4, 2)):
        def shelf(c, pies=pies):
            shape(c, lambda cc: rounded_rect(cc, 4, 6, 72, 52, 6), OAK)
            for sy in (24, 46):
                c.rectangle(8, sy, 64, 4)
                c.set_source_rgb(*darker(OAK, 0.3))
                c.fill()
            for k in range(pies):
                pie(c, 22 + (k % 2) * 36, 18 + (k // 2) * 22)
        single(out, R + "dessert_shelf_" + letter, 80, 64, shelf)
    single(out, R + "dessert_shelf_prop", 30, 24, lambda c: pie(c, 15, 12))
    single(out, R + "dessert_shelf_request", 50, 50,
           lambda c: (request_bubble(c), pie(c, 25, 20)))
    for letter, portion in zip("abc", (1.0, 0.5, 0.0)):
        single(out, R + "dessert_shelf_plate_" + letter, 28, 22,
               lambda c, portion=portion: pie(c, 14, 11, portion))

    def bread(c, x, y):
        shape(c, lambda cc: ellipse(cc, x, y, 9, 6), rgb("D89A50"), shadow=0)
        for k in (-4, 0, 4):
            c.move_to(x + k - 1, y - 4)
            c.line_to(x + k + 1, y + 2)
            c.set_source_rgba(*OAK, 0.7)
            c.set_line_width(1.2)
            c.stroke()

    for letter, loaves in zip("ab", (5, 2)):
        def basket(c, loaves=loaves):
            shape(c, lambda cc: (cc.move_to(6, 28), cc.line_to(58, 28), cc.line_to(50, 58),
                                 cc.line_to(14, 58), cc.close_path()), WOOD)
            for k in range(loaves):
                bread(c, 16 + (k % 3) * 16, 24 - (k // 3) * 8)
        single(out, R + "snackstation_" + letter, 64, 62, basket)
    single(out, R + "snackstation_prop", 30, 24, lambda c: bread(c, 15, 12))
    single(out, R + "snackstation_request", 50, 50,
           lambda c: (request_bubble(c), bread(c, 25, 20)))

    def pile(c, logs):
        for k in range(logs):
            lx, ly = 14 + (k % 3) * 14 + (k // 3) * 7, 40 - (k // 3) * 12
            shape(c, lambda cc, lx=lx, ly=ly: ellipse(cc, lx, ly, 8, 7), OAK_LIGHT,
                  shadow=2)
            ellipse(c, lx, ly, 3.5, 3)
            c.set_source_rgb(*PLANK_A)
            c.fill()
    # The full pile, the glow that pulses around it while the fire wants logs, the last log.
    logs = single(out, R + "logstation_a", 62, 54, lambda c: pile(c, 6))
    out.png(R + "logstation_b", station_glow(logs))
    single(out, R + "logstation_c", 62, 54, lambda c: pile(c, 1))

    # The fireplace's flames, placed by their registration point in the opening of the hearth.
    fire = PLACES["fireplacestation"]
    frames = []
    for i in range(4):
        def flame(cc, i=i, fizzle=False):
            for k, (dx, tall) in enumerate(((-6, 24), (2, 32), (9, 22))):
                t = tall + (2, -3, 4, -1)[(i + k) % 4]
                shape(cc, lambda c2, dx=dx, t=t: (c2.move_to(15 + dx - 7, 50),
                                                  c2.curve_to(15 + dx - 8, 40, 15 + dx, 50 - t,
                                                              15 + dx, 50 - t),
                                                  c2.curve_to(15 + dx, 50 - t, 15 + dx + 8, 40,
                                                              15 + dx + 7, 50),
                                                  c2.close_path()),
                      FIRE if k % 2 == 0 else FIRE_CORE, shadow=0, highlight=False)
        frames.append(flame)
    sheet, records = strip(frames, 30, 54, (15, 50))
    out.anim(RESTAURANT + "/anims/fire", sheet, records,
             "function DoAnim()\n    delay(100);\n    while true do\n"
             "        frames{1,2,3,4};\n    end\nend\n",
             reg=(fire["x"] - 15, fire["y"] + 24))
    fizzle = []
    for i in range(4):
        def smoke(cc, i=i):
            for k in range(3):
                cc.arc(15 + (k - 1) * 6, 40 - i * 8 - k * 4, 4 + i * 1.5, 0, 2 * math.pi)
                cc.set_source_rgba(0.6, 0.58, 0.55, 0.8 - 0.18 * i)
                cc.fill()
        fizzle.append(smoke)
    sheet, records = strip(fizzle, 30, 54, (15, 50))
    # The smoke keeps rising from the dead fire until logs are thrown on.
    out.anim(RESTAURANT + "/anims/fire_fizzle", sheet, records,
             "function DoAnim()\n    delay(120);\n    while true do\n"
             "        frames{1,2,3,4};\n    end\nend\n",
             reg=(fire["x"] - 15, fire["y"] + 24))

    # The speaking horn that calls the helpers: idle, and lit while it charges.
    frames = []
    for i in range(4):
        def horn(cc, i=i):
            shape(cc, lambda c2: rounded_rect(c2, 20, 6, 12, 44, 4), OAK)
            shape(cc, lambda c2: (c2.move_to(24, 14), c2.line_to(6, 4), c2.line_to(6, 30),
                                  c2.line_to(24, 22), c2.close_path()), MUSTARD)
            if i >= 2:
                for r in (6, 11):
                    cc.arc(6, 17, r + (i - 2) * 3, math.pi * 0.6, math.pi * 1.4)
                    cc.set_source_rgba(*TERRACOTTA, 0.9)
                    cc.set_line_width(2)
                    cc.stroke()
        frames.append(horn)
    sheet, records = strip(frames, 40, 54, (26, 28))
    out.anim(RESTAURANT + "/furniture/phone_station", sheet, records,
             "function Idle()\n    delay(500);\n    while true do\n        frames{1,2};\n"
             "    end\nend\n\nfunction Charge1()\n    delay(150);\n    while true do\n"
             "        frames{3,4};\n    end\nend\n\nfunction DoAnim()\n    Idle();\nend\n")
    # The phone's button for the minstrel.
    for letter, face in (("a", CREAM), ("b", lighter(MUSTARD, 0.55))):
        single(out, RESTAURANT + "/ui/phone_entertainer_" + letter, 64, 64,
               lambda c, face=face: phone_button(c, face, "lute"))
    single(out, RESTAURANT + "/furniture/lute", 40, 34, lambda c: lute(c, 20, 18))

    # The bell on its post: the scripted station's pictures and its swing.
    B = RESTAURANT + "/simplestations/bell/"
    single(out, B + "post", 36, 64, lambda c: (
        shape(c, lambda cc: rounded_rect(cc, 15, 8, 6, 52, 2), OAK),
        shape(c, lambda cc: rounded_rect(cc, 6, 6, 24, 6, 2), OAK, shadow=0)))
    single(out, B + "shadow", 40, 14, lambda c: (ellipse(c, 20, 7, 18, 5),
                                                 c.set_source_rgba(*CHARCOAL, 0.25), c.fill()))
    frames = []
    for angle in (0, -0.35, 0, 0.35):
        def bell(cc, angle=angle):
            cc.save()
            cc.translate(16, 4)
            cc.rotate(angle)
            shape(cc, lambda c2: (c2.move_to(-10, 18), c2.curve_to(-10, 2, 10, 2, 10, 18),
                                  c2.line_to(12, 22), c2.line_to(-12, 22), c2.close_path()),
                  MUSTARD, shadow=0)
            cc.arc(0, 24, 3, 0, 2 * math.pi)
            cc.set_source_rgb(*CHARCOAL)
            cc.fill()
            cc.restore()
        frames.append(bell)
    sheet, records = strip(frames, 32, 32, (16, 40))
    out.anim(B + "swing", sheet, records,
             "function DoAnim()\n    frames{1};\nend\n\nfunction Ring()\n    delay(90);\n"
             "    loop(3, {2,3,4,3});\n    frames{1};\nend\n")


def request_bubble(c):
    shape(c, lambda cc: (rounded_rect(cc, 3, 3, 44, 34, 12), cc.move_to(14, 36),
                         cc.line_to(10, 46), cc.line_to(24, 36)), CREAM)


def lute(c, x, y):
    shape(c, lambda cc: ellipse(cc, x - 4, y + 4, 11, 9), OAK_LIGHT)
    shape(c, lambda cc: rounded_rect(cc, x + 4, y - 12, 14, 5, 2), OAK, shadow=0)
    ellipse(c, x - 4, y + 3, 3, 3)
    c.set_source_rgb(*CHARCOAL)
    c.fill()


def phone_button(c, face, what):
    shape(c, lambda cc: rounded_rect(cc, 3, 3, 56, 56, 12), face)
    if what == "lute":
        lute(c, 32, 30)
        return
    colour = {"busser": TEAL, "drinkserver": ALE, "hostess": PLUM}[what]
    shape(c, lambda cc: cc.arc(31, 22, 9, 0, 2 * math.pi), rgb("F1C9A5"), shadow=0)
    shape(c, lambda cc: (cc.move_to(17, 50), cc.curve_to(17, 34, 45, 34, 45, 50),
                         cc.close_path()), colour, shadow=0)
    if what == "drinkserver":
        shape(c, lambda cc: rounded_rect(cc, 42, 30, 9, 11, 2), PEWTER, shadow=0)
    elif what == "busser":
        shape(c, lambda cc: ellipse(cc, 46, 38, 8, 3), CREAM, shadow=0)
    else:
        shape(c, lambda cc: rounded_rect(cc, 40, 28, 10, 13, 2), CREAM, shadow=0)


def make_shared_stations(out):
    """Station art every restaurant shares (furniture/ and ui/)."""
    F = "furniture/"

    def podium(c):
        shape(c, lambda cc: (cc.move_to(8, 14), cc.line_to(40, 8), cc.line_to(40, 20),
                             cc.line_to(8, 26), cc.close_path()), WOOD)
        shape(c, lambda cc: rounded_rect(cc, 18, 22, 12, 30, 3), WOOD_DARK)
        shape(c, lambda cc: rounded_rect(cc, 10, 50, 28, 8, 3), WOOD_DARK)
    single(out, F + "podium", 48, 62, podium)
    frames = []
    for i in range(6):
        def meter(cc, i=i):
            heart_path(cc, 4, 2, 24)
            cc.set_source_rgb(*CREAM)
            cc.fill()
            cc.save()
            heart_path(cc, 4, 2, 24)
            cc.clip()
            cc.rectangle(0, 26 - i * 24 / 5, 32, 32)
            cc.set_source_rgb(*CUSTOMER[0])
            cc.fill()
            cc.restore()
            heart_path(cc, 4, 2, 24)
            cc.set_source_rgb(*CHARCOAL)
            cc.set_line_width(OUTLINE)
            cc.stroke()
        frames.append(meter)
    sheet, records = strip(frames, 32, 30, (16, 28))
    for k, r in enumerate(records):
        r["name"] = "charge%d" % k
    out.anim(F + "podium_heart", sheet, records,
             "function DoAnim()\n    frames{1};\nend\n\nfunction Charge()\n    delay(400);\n"
             "    frames{1,2,3,4,5,6};\nend\n\nfunction Full()\n    delay(200);\n"
             "    while true do\n        frames{5,6};\n    end\nend\n")

    def radio(c):
        shape(c, lambda cc: rounded_rect(cc, 4, 8, 40, 28, 8), TERRACOTTA)
        c.arc(17, 22, 8, 0, 2 * math.pi)
        c.set_source_rgb(*CREAM_DARK)
        c.fill()
        for k in range(3):
            rounded_rect(c, 30, 15 + k * 6, 10, 3, 1)
            c.set_source_rgb(*CHARCOAL)
            c.fill()
    single(out, F + "radio", 48, 42, radio)

    def stereo(c):
        for sx in (4, 36):
            shape(c, lambda cc, sx=sx: rounded_rect(cc, sx, 6, 20, 34, 5), CHARCOAL)
            c.arc(sx + 10, 28, 6, 0, 2 * math.pi)
            c.set_source_rgb(*PEWTER)
            c.fill()
        shape(c, lambda cc: rounded_rect(cc, 22, 18, 16, 20, 4), TEAL)
    single(out, F + "stereo", 60, 44, stereo)
    # The vase: full (a), its glow (b), and empty while it refills or nobody could take
    # flowers (c).
    def flowers(c, blooms):
        shape(c, lambda cc: rounded_rect(cc, 6, 30, 44, 26, 6), TERRACOTTA)
        for k in range(blooms):
            fx, fy = 14 + k * 7, 22 - (k % 2) * 8
            c.move_to(fx, fy)
            c.line_to(fx, 32)
            c.set_source_rgb(*LEAF_DARK)
            c.set_line_width(2)
            c.stroke()
            shape(c, lambda cc, fx=fx, fy=fy: cc.arc(fx, fy, 5, 0, 2 * math.pi),
                  CUSTOMER[k % 5], shadow=0)
    vase = single(out, F + "flowerstation_a", 56, 60, lambda c: flowers(c, 5))
    out.png(F + "flowerstation_b", station_glow(vase))
    single(out, F + "flowerstation_c", 56, 60, lambda c: flowers(c, 0))
    # The mop standing by its bucket: the mop alone (a), its glow (b), and the bucket (c),
    # which stays by the wall while the mop is out.
    def mop(c):
        c.move_to(34, 2)
        c.line_to(22, 48)
        c.set_source_rgb(*WOOD_DARK)
        c.set_line_width(4)
        c.stroke()
        shape(c, lambda cc: (cc.move_to(12, 46), cc.line_to(32, 50), cc.line_to(30, 60),
                             cc.line_to(10, 56), cc.close_path()), CREAM_DARK, shadow=0)
    mop_look = single(out, F + "mop_station_a", 50, 62, mop)
    out.png(F + "mop_station_b", station_glow(mop_look))
    def bucket(c):
        shape(c, lambda cc: (cc.move_to(10, 34), cc.line_to(40, 34), cc.line_to(36, 58),
                             cc.line_to(14, 58), cc.close_path()), TEAL)
        ellipse(c, 25, 35, 14, 4)
        c.set_source_rgb(*lighter(TEAL, 0.3))
        c.fill()
    single(out, F + "mop_station_c", 50, 62, bucket)
    # The high chairs' glow: around the stack's own look.
    chair, cc = surface(48, 72)
    draw_baby(cc, 0, 1, 0, False)
    out.png(F + "highchair_prop_b", station_glow(chair))

    make_bar(out, F, WOOD_DARK, WOOD)
    # Bar stools: one look, base and tint layer.
    for tint in (False, True):
        s, c = surface(32, 40)
        if tint:
            ellipse(c, 16, 14, 12, 7)
            c.set_source_rgb(0.93, 0.93, 0.93)
            c.fill()
        else:
            for lx in (8, 24):
                c.move_to(16, 18)
                c.line_to(lx, 38)
                c.set_source_rgb(*OAK)
                c.set_line_width(3)
                c.stroke()
            shape(c, lambda cc: ellipse(cc, 16, 14, 14, 8), OAK_LIGHT)
        out.png("furniture/barstools/green_" + ("tint" if tint else "base"), s)
    s, c = surface(32, 40)
    out.anim("furniture/barstools/green", s,
             [{"name": "stool", "x": 0, "y": 0, "w": 32, "h": 40, "regx": 16, "regy": 20,
               "anchors": [("sit", 0, -8), ("flag", 4, -12)]}],
             "function DoAnim()\nend\n\nfunction sit()\nend\n", image="green_base.png")
    # Zones of joined tables.
    for name, (bw, bh) in (("zone2-2top", (70, 58 + JOINED_DY[(2, 2)])),
                           ("zone2-4top", (76, 29 + 50 + JOINED_DY[(2, 4)]))):
        for letter, colour in zip("abc", (TERRACOTTA, TEAL, MUSTARD)):
            s, c = surface(bw + 16, bh + 16)
            rounded_rect(c, 3, 3, bw + 10, bh + 10, 18)
            c.set_source_rgba(*colour, 0.28)
            c.fill_preserve()
            c.set_source_rgba(*colour, 0.9)
            c.set_line_width(3)
            c.set_dash([8, 5])
            c.stroke()
            out.png("furniture/%s_%s" % (name, letter), s)

    # The interface of the helpers' phone and the entertainer's notes.
    for who in ("busser", "drinkserver", "hostess"):
        for letter, face in (("a", CREAM), ("b", lighter(MUSTARD, 0.55))):
            single(out, "ui/phone_%s_%s" % (who, letter), 64, 64,
                   lambda c, face=face, who=who: phone_button(c, face, who))
    # The phone's dialog panels, for two, three and four helpers (64 px buttons 74 apart).
    for count in (2, 3, 4):
        w = 20 + count * 74
        single(out, "ui/phonebox%d" % count, w, 92,
               lambda c, w=w: panel(c, 2, 2, w - 4, 86, r=14))
    for k, letter in enumerate("abcdef"):
        def note(c, k=k):
            colour = (TERRACOTTA, TEAL, MUSTARD, PLUM, LEAF, CUSTOMER[1])[k]
            shape(c, lambda cc: ellipse(cc, 10, 24, 7, 5), colour, shadow=0)
            c.move_to(16, 24)
            c.line_to(16, 4)
            c.line_to(24, 8 + (k % 2) * 2)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(2)
            c.stroke()
        single(out, "ui/notes/music_boost_" + letter, 28, 32, note)
    # The effects' pictures: a kiss that pops, the flirt's little hearts, the heat ring.
    frames = []
    for i in range(5):
        def kiss(cc, i=i):
            k = 0.5 + 0.15 * i
            cc.save()
            cc.translate(20, 20)
            cc.scale(k, k)
            heart_path(cc, -14, -14, 28)
            cc.restore()
            cc.set_source_rgba(*CUSTOMER[0], 1 - 0.18 * i)
            cc.fill()
        frames.append(kiss)
    sheet, records = strip(frames, 40, 40, (20, 20))
    out.anim("ui/smooch", sheet, records,
             "function DoAnim()\n    delay(80);\n    frames{1,2,3,4,5};\nend\n")

    def flirt(c):
        for x, y, size in ((4, 10, 12), (18, 2, 10), (16, 18, 8)):
            heart_path(c, x, y, size)
            c.set_source_rgb(*lighter(CUSTOMER[0], 0.3))
            c.fill()
    single(out, "ui/flirtnoise", 32, 32, flirt)
    frames = []
    for i in range(4):
        def ring(cc, i=i):
            cc.arc(44, 44, 18 + i * 7, 0, 2 * math.pi)
            cc.set_source_rgba(*FIRE, 0.9 - 0.2 * i)
            cc.set_line_width(4)
            cc.stroke()
        frames.append(ring)
    sheet, records = strip(frames, 88, 88, (44, 44))
    out.anim("ui/heatring", sheet, records,
             "function DoAnim()\n    delay(90);\n    while true do\n        frames{1,2,3,4};\n"
             "    end\nend\n")


def make_bar(out, folder, body, top_colour):
    # The bar: a counter with eight stools down its left side; anchors for the stools, their
    # plates and the dividers between the bar's stations.
    step, top = 30, 19
    w, h = 56, 8 * step + 38
    s, c = surface(w, h)
    shape(c, lambda cc: rounded_rect(cc, 14, 4, 36, h - 10, 10), body)
    shape(c, lambda cc: rounded_rect(cc, 18, 6, 26, h - 16, 8), top_colour, shadow=0)
    anchors = []
    for k in range(9):
        anchors.append(("divider%d" % k, -4, top + k * step - 18))
    for k in range(8):
        anchors.append(("chair%d" % (k + 1), -40, top + k * step))
        anchors.append(("plate%d" % (k + 1), -2, top + k * step - 4))
    anchors += [("heart", -20, -20), ("number", 4, h // 2), ("dirt", 0, h // 2),
                ("shadow", 0, h // 2)]
    out.anim(folder + "bar", s, [{"name": "bar", "x": 0, "y": 0, "w": w, "h": h, "regx": w // 2,
                             "regy": 0, "anchors": anchors}], "function DoAnim()\nend\n")
    single(out, folder + "bar_divider", 28, 6, lambda c: shape(
        c, lambda cc: rounded_rect(cc, 2, 1, 24, 4, 2), BRICK, shadow=0))


def heart_path(c, x, y, size):
    c.move_to(x + size / 2, y + size - 2)
    c.curve_to(x + 1, y + size * 0.55, x, y + 2, x + size / 2, y + size * 0.3)
    c.curve_to(x + size, y + 2, x + size - 1, y + size * 0.55, x + size / 2, y + size - 2)
    c.close_path()


RESTAURANTS = {
    "prehistoric": (RESTAURANT, ENTREE, PLACES, TABLE_LOOKS, CHAIR_LOOKS, COUNTERS),
    "medieval": (TAVERN, TAVERN_ENTREE, TAVERN_PLACES, TAVERN_TABLE_LOOKS, TAVERN_CHAIR_LOOKS,
                 TAVERN_COUNTERS),
}


# ---------------------------------------------------------------------------------------------
# The preview: the level-1 floor composed as level play draws it.

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ASSETS = os.path.join(HERE, "..", "..", "assets")


def level_goal(number):
    name = os.path.join(SOURCE_ASSETS, RESTAURANT, "levels", "level_%03d.xml" % number)
    with open(name, encoding="utf-8") as f:
        return int(re.search(r"<goal>(\d+)</goal>", f.read()).group(1))


def level_tables(number):
    """(seats, row, column, colours) of every table of a level file's "xmllayout"."""
    name = os.path.join(SOURCE_ASSETS, RESTAURANT, "levels", "level_%03d.xml" % number)
    with open(name, encoding="utf-8") as f:
        body = f.read()
    tables = []
    for m in re.finditer(r"<table\b([^>]*)/?>", body):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(1)))
        tables.append((int(attrs["numSeats"]), int(attrs["row"]), int(attrs["column"]),
                       attrs.get("colors", "")))
    return tables


def table_place(seats, row, column):
    """Where a table of an XML layout stands: the cell's point, moved up until its box's top
    lies on the walking grid."""
    x = int(column / 23 * 800)
    y = int(row / 16 * 600)
    while (y - TABLES[seats]["h"] // 2) % 10:
        y -= 1
    return x, y


def load(out, name):
    return cairo.ImageSurface.create_from_png(os.path.join(out.outdir, name + ".png"))


def blit(c, surf, x, y, mirror=False, alpha=1.0):
    c.save()
    c.translate(x, y)
    if mirror:
        c.translate(surf.get_width(), 0)
        c.scale(-1, 1)
    c.set_source_surface(surf, 0, 0)
    c.paint_with_alpha(alpha)
    c.restore()


def centred(c, surf, x, y, mirror=False, alpha=1.0):
    blit(c, surf, x - surf.get_width() // 2, y - surf.get_height() // 2, mirror, alpha)


def tinted(c, surf, x, y, colour, mirror=False):
    c.save()
    c.translate(x - surf.get_width() // 2, y - surf.get_height() // 2)
    if mirror:
        c.translate(surf.get_width(), 0)
        c.scale(-1, 1)
    c.set_source_rgb(*colour)
    c.mask_surface(surf, 0, 0)
    c.restore()


def make_preview(out, target, level=1, counter="counter-default", look=1, decor=(),
                 bench=False):
    """The floor of a level as level play draws it, with the career's picks given."""
    s, c = surface(800, 600)
    R = RESTAURANT
    blit(c, load(out, R + "/background"), 0, 0)
    for name in decor:
        x, y = DECOR_PLACES[RESTAURANT][name + ".png"]
        blit(c, load(out, R + "/upgrades/" + name), x, y)
    if bench:
        b = load(out, "furniture/bench")
        centred(c, b, PLACES["bench"]["x"], PLACES["bench"]["y"])
    torch = load(out, R + "/anims/torch")
    for tx, ty in PLACES["torches"] + [(PLACES["fx"]["x"], PLACES["fx"]["y"] + 6)]:
        c.save()
        c.rectangle(tx - 14, ty + 4 - 44, 28, 48)
        c.clip()
        blit(c, torch, tx - 14, ty + 4 - 44)
        c.restore()
    p = PLACES["counter"]
    blit(c, load(out, R + "/upgrades/" + counter), p["x"], p["y"])
    wheel = load(out, R + "/furniture/ticketwheel")
    t = PLACES["ticketstation"]
    c.save()
    c.rectangle(t["x"] - 30, t["y"] - 30, 60, 48)
    c.clip()
    blit(c, wheel, t["x"] - 30, t["y"] - 30)
    c.restore()
    tray = load(out, R + "/furniture/stonetray")
    food = load(out, ENTREE + "/frame1")
    tag = load(out, "ui/traynumber")
    for i, fs in enumerate(PLACES["foodstation"][:2]):
        centred(c, tray, fs["x"], fs["y"])
        centred(c, food, fs["x"], fs["y"] - 4)
        centred(c, tag, fs["x"] + 10, fs["y"] - 20)
        text(c, fs["x"] + 10, fs["y"] - 20, str(i + 1), 9)
    cart = load(out, R + "/furniture/dishcart")
    d = PLACES["dishcart"]
    c.save()
    c.rectangle(d["x"] - 32, d["y"] - 40, 64, 76)
    c.clip()
    blit(c, cart, d["x"] - 32 - 128, d["y"] - 40)
    c.restore()
    shadow = load(out, "furniture/tableshadow")
    chair_base = load(out, R + "/chairs/chair%d_base" % look)
    chair_tint = load(out, R + "/chairs/chair%d_tint" % look)
    letters = {"r": 0, "b": 1, "g": 2, "y": 3, "p": 4}
    for seats, row, column, colours in sorted(level_tables(level), key=lambda t: t[1]):
        x, y = table_place(seats, row, column)
        centred(c, shadow, x, y + 10, alpha=0.25)
        chairs = []
        for n, (ax, ay) in enumerate(TABLES[seats]["chairs"]):
            colour = CUSTOMER[letters.get(colours[n:n + 1], 5)]
            chairs.append((y + ay, x + ax, ax <= 0, colour))
        for cy, cx, flipped, colour in sorted(chairs):
            centred(c, chair_base, cx, cy, mirror=flipped)
            tinted(c, chair_tint, cx, cy, colour, mirror=flipped)
        centred(c, load(out, R + "/tables/table%d_%dtop" % (look, seats)), x, y)
        for n, (ax, ay) in enumerate(TABLES[seats]["plates"][:2]):
            centred(c, load(out, ENTREE + "/frame%d" % (n + 2)), x + ax, y + ay)
    if R == TAVERN:
        preview_tavern_stations(out, c, level)
    blit(c, load(out, R + ("/upgrades/chandelier" if R == TAVERN else "/upgrades/hanging_lamp")),
         PLACES["lamp"]["x"], PLACES["lamp"]["y"])
    hud = PLACES["hud"]
    # The meter turns behind the panel: its black track, then the bar two thirds full.
    bar = load(out, "ui/hud/ui_single_story_goal-bar")
    px, py = hud["x"] + METER["pivot"][0], hud["y"] + METER["pivot"][1]
    bw, bh = bar.get_width(), bar.get_height()
    c.save()
    c.translate(px, py)
    c.mask_surface(bar, -bw / 2, -bh)
    c.restore()
    c.save()
    c.translate(px, py)
    c.rotate(-math.pi / 3)
    blit(c, bar, -bw / 2, -bh)
    c.restore()
    blit(c, load(out, "ui/hud/ui_single_story_base"), hud["x"], hud["y"])
    text(c, hud["x"] + 167, hud["y"] + 28, "420", 18)
    text(c, hud["x"] + 56, hud["y"] + 70, "Goal: %d" % level_goal(level), 11, TEAL)
    text(c, hud["x"] + 190, hud["y"] + 85, "Level %d" % level, 10, CREAM)
    text(c, hud["x"] + 190, hud["y"] + 62, "Open", 11, LEAF_DARK)
    star = load(out, "ui/hud/lives_star")
    for k in range(3):
        blit(c, star, hud["x"] + 12 + 18 * k, hud["y"] + 82)
    timer = load(out, "ui/ui_timer")
    tx, ty = PLACES["timer"]
    c.save()
    c.rectangle(tx - 20, ty - 20, 40, 40)
    c.clip()
    blit(c, timer, tx - 20 - 3 * 40, ty - 20)
    c.restore()
    os.makedirs(os.path.dirname(target), exist_ok=True)
    s.write_to_png(target)


def preview_tavern_stations(out, c, level):
    """The tavern's stations at their places, and the bar of its later levels."""
    R = RESTAURANT
    P = PLACES
    pictures = [("drinkstation", R + "/furniture/drinkstation_a"),
                ("dessertstation", R + "/furniture/dessert_shelf_a"),
                ("snackstation", R + "/furniture/snackstation_a"),
                ("flowerstation", "furniture/flowerstation_a"),
                ("highchair", "furniture/highchair_prop_a"),
                ("mop", "furniture/mop_station_a"),
                ("podium", "furniture/podium"),
                ("fireplacelogpile", R + "/furniture/logstation_a"),
                ("entertainerprop", R + "/furniture/lute"),
                ("simplestation0", R + "/simplestations/bell/post")]
    for item, name in pictures:
        centred(c, load(out, name), P[item]["x"], P[item]["y"])
    for item, name, w, h, reg in (("phonestation", R + "/furniture/phone_station", 40, 54, (26, 28)),
                                  ("fireplacestation", R + "/anims/fire", 30, 54, None)):
        pic = load(out, name)
        x, y = P[item]["x"], P[item]["y"]
        if reg is None:
            x, y = x - 15 - 15, y + 24 - 50
        else:
            x, y = x - reg[0], y - reg[1]
        c.save()
        c.rectangle(x, y, w, h)
        c.clip()
        blit(c, pic, x, y)
        c.restore()
    bell = P["simplestation0"]
    c.save()
    c.rectangle(bell["x"] - 16, bell["y"] - 40, 32, 32)
    c.clip()
    blit(c, load(out, R + "/simplestations/bell/swing"), bell["x"] - 16, bell["y"] - 40)
    c.restore()
    if level >= 9:
        name = os.path.join(SOURCE_ASSETS, RESTAURANT, "levels", "level_%03d.xml" % level)
        with open(name, encoding="utf-8") as f:
            m = re.search(r'<bar row="(\d+)" column="(\d+)"', f.read())
        x, y = int(int(m.group(2)) / 23 * 800), int(int(m.group(1)) / 16 * 600)
        stool = load(out, "furniture/barstools/green_base")
        tint = load(out, "furniture/barstools/green_tint")
        for k in range(8):
            sy = y + 19 + k * 30
            centred(c, stool, x - 40, sy)
            tinted(c, tint, x - 40, sy, CUSTOMER[k % 4])
        bar = load(out, R + "/furniture/bar")
        blit(c, bar, x - bar.get_width() // 2, y)


def make_contact_sheet(out, target):
    """Every picture of the interface and floor folders on one sheet, on the floor colour, to be
    looked at together."""
    names = []
    for folder in ("furniture", "accessories", "ui", "cursor", "food"):
        for root, _, files in os.walk(os.path.join(out.outdir, folder)):
            for f in sorted(files):
                if f.endswith(".png"):
                    names.append(os.path.relpath(os.path.join(root, f), out.outdir)[:-4])
    names.sort()
    s, c = surface(1024, 1024)
    c.set_source_rgb(*SAND_A)
    c.paint()
    x = y = 8
    row = 0
    for name in names:
        pic = load(out, name)
        k = min(1.0, 96 / max(pic.get_width(), pic.get_height()))
        w, h = int(pic.get_width() * k + 0.99), int(pic.get_height() * k + 0.99)
        if x + w > 1016:
            x, y = 8, y + row + 8
            row = 0
        c.save()
        c.translate(x, y)
        c.scale(k, k)
        c.set_source_surface(pic, 0, 0)
        c.paint()
        c.restore()
        x += w + 8
        row = max(row, h)
    s.write_to_png(target)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.stderr.write("usage: make-restaurant-art.py OUTDIR WORKDIR [--preview]\n")
        return 2
    random.seed(SEED)
    if "--preview" in argv:
        # The preview's only input: refuse a damaged level file before anything is written.
        for name in RESTAURANTS:
            use_restaurant(name)
            for number in (1, 10):
                try:
                    level_tables(number)
                    level_goal(number)
                except (OSError, ValueError, KeyError, AttributeError) as error:
                    sys.stderr.write("make-restaurant-art.py: %s level %d: %s\n"
                                     % (name, number, error))
                    return 1
    out = Output(args[0], args[1])
    use_restaurant("prehistoric")
    make_restaurant(out)
    make_seating(out)
    make_furniture(out)
    use_restaurant("medieval")
    make_restaurant(out)
    make_seating(out)
    make_tavern_furniture(out)
    use_restaurant("prehistoric")
    make_accessories(out)
    make_entrees(out)
    make_ui(out)
    make_hud(out)
    make_cursors(out)
    make_station_icons(out)
    make_map(out)
    if "--preview" in argv:
        artifacts = os.path.join(HERE, "..", "..", "build", "artifacts")
        make_preview(out, os.path.join(artifacts, "restaurant_preview.png"))
        make_preview(out, os.path.join(artifacts, "restaurant_preview_level10.png"), level=10,
                     counter="counter-bone", look=3, bench=True,
                     decor=("decor_rug", "decor_tusks", "decor_skull", "decor_lamps"))
        make_contact_sheet(out, os.path.join(artifacts, "restaurant_art_sheet.png"))
        make_map_preview(out, os.path.join(artifacts, "map_preview.png"))
        use_restaurant("medieval")
        make_preview(out, os.path.join(artifacts, "tavern_preview.png"))
        make_preview(out, os.path.join(artifacts, "tavern_preview_level10.png"), level=10,
                     counter="counter-pewter", look=4, bench=True,
                     decor=("decor_tapestry", "decor_banner", "decor_antlers", "decor_candles"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
