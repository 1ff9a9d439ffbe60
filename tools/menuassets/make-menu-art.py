#!/usr/bin/python3
"""Draws the pictures of the menus, dialogs and in-game buttons with cairo: assets/images/*.png,
the title screen's and every front-end screen's (main menu, players, options, credits, map,
endless upgrades, expert levels, hiscores), and the wardrobe's in yozscloset/ui/ beside OUTDIR.

    /usr/bin/python3 tools/menuassets/make-menu-art.py [OUTDIR] [--preview]

Without OUTDIR the images are written into assets/images/. --preview also writes a contact
sheet of every picture to build/artifacts/frontend_sheet.png. Everything is drawn at the size it
is shown on the 800 x 600 screen. The scattered details (wallpaper flecks, leaves) come from
a generator with a fixed seed, so every run writes the same bytes.
"""

import math
import os
import random
import sys

import cairo

SEED = 2207


def rgb(hex_code):
    return tuple(int(hex_code[i:i + 2], 16) / 255 for i in (0, 2, 4))


CREAM = rgb("F6EBD9")
CREAM_DARK = rgb("ECDCC2")
TERRACOTTA = rgb("D9693B")
TEAL = rgb("2A8C8C")
MUSTARD = rgb("E8B43A")
PLUM = rgb("7A3E6B")
CHARCOAL = rgb("2E2A27")
LEAF = rgb("5E9E5A")
LEAF_DARK = rgb("457A43")
SKY_TOP = rgb("9FD3CF")
SKY_LOW = rgb("E4F1E6")
WOOD = rgb("B7834F")
WOOD_DARK = rgb("946537")
FLOOR_A = rgb("E6D2B2")
FLOOR_B = rgb("DBC29C")

SHADOW_ALPHA = 0.25
SHADOW_DROP = 3
OUTLINE = 2


def lighter(colour, amount):
    return tuple(c + (1 - c) * amount for c in colour)


def darker(colour, amount):
    return tuple(c * (1 - amount) for c in colour)


def surface(width, height):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GOOD)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    return s, c


def rounded_rect(c, x, y, w, h, r):
    c.new_sub_path()
    c.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    c.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    c.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    c.close_path()


def shape(c, path, fill, shadow=SHADOW_DROP, outline=True):
    """A filled shape in the house style: soft shadow below, flat fill, charcoal outline."""
    if shadow:
        c.save()
        c.translate(0, shadow)
        path(c)
        c.set_source_rgba(*CHARCOAL, SHADOW_ALPHA)
        c.fill()
        c.restore()
    path(c)
    c.set_source_rgb(*fill)
    if outline:
        c.fill_preserve()
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(OUTLINE)
        c.stroke()
    else:
        c.fill()


def highlight(c, path, band, alpha=0.35):
    """The one lighter band of a shape, clipped to it."""
    c.save()
    path(c)
    c.clip()
    band(c)
    c.set_source_rgba(1, 1, 1, alpha)
    c.fill()
    c.restore()


# The main menu's background.

def wallpaper(c, w, h, rng):
    c.set_source_rgb(*CREAM)
    c.paint()
    for x in range(0, w, 48):
        c.rectangle(x + 24, 0, 24, h)
    c.set_source_rgb(*CREAM_DARK)
    c.fill()
    # Small flecks, a quiet texture in the stripes.
    for _ in range(260):
        x, y = rng.uniform(0, w), rng.uniform(60, 440)
        c.arc(x, y, rng.uniform(0.8, 1.6), 0, 2 * math.pi)
        c.set_source_rgba(*TERRACOTTA, 0.10)
        c.fill()


def awning(c, w):
    stripe = 50
    depth = 58
    scallop = stripe / 2

    def outline_path(cc):
        cc.move_to(-2, -2)
        cc.line_to(w + 2, -2)
        cc.line_to(w + 2, depth)
        x = w
        while x > 0:
            cc.arc(x - scallop, depth, scallop, 0, math.pi)
            x -= stripe
        cc.close_path()

    c.save()
    c.translate(0, SHADOW_DROP + 2)
    outline_path(c)
    c.set_source_rgba(*CHARCOAL, SHADOW_ALPHA)
    c.fill()
    c.restore()
    c.save()
    outline_path(c)
    c.clip()
    for i, x in enumerate(range(0, w, stripe)):
        c.rectangle(x, -2, stripe, depth + scallop + 2)
        c.set_source_rgb(*(TERRACOTTA if i % 2 == 0 else CREAM))
        c.fill()
    c.rectangle(0, 0, w, 14)
    c.set_source_rgba(1, 1, 1, 0.25)
    c.fill()
    c.rectangle(0, depth - 8, w, scallop + 10)
    c.set_source_rgba(*CHARCOAL, 0.08)
    c.fill()
    c.restore()
    outline_path(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # The rail the awning hangs from.
    shape(c, lambda cc: rounded_rect(cc, -4, 0, w + 8, 12, 4), TEAL, shadow=2)


def sign(c, x, y, w, h):
    """The title board: a teal board with a mustard frame, held by two chains."""
    for cx in (x + 40, x + w - 40):
        c.move_to(cx, 60)
        c.line_to(cx, y + 6)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(3)
        c.set_dash([4, 3])
        c.stroke()
        c.set_dash([])
    shape(c, lambda cc: rounded_rect(cc, x, y, w, h, 20), MUSTARD)
    shape(c, lambda cc: rounded_rect(cc, x + 10, y + 10, w - 20, h - 20, 13), TERRACOTTA,
          shadow=0)
    highlight(c, lambda cc: rounded_rect(cc, x + 10, y + 10, w - 20, h - 20, 13),
              lambda cc: cc.rectangle(x, y + 10, w, 16), alpha=0.22)
    for cx in (x + 40, x + w - 40):
        c.arc(cx, y + 6, 5, 0, 2 * math.pi)
        c.set_source_rgb(*CHARCOAL)
        c.fill()


def window(c, x, y, w, h, rng):
    arch = w / 2

    def frame(cc):
        cc.move_to(x, y + h)
        cc.line_to(x, y + arch)
        cc.arc(x + arch, y + arch, arch, math.pi, 2 * math.pi)
        cc.line_to(x + w, y + h)
        cc.close_path()

    def glass(cc):
        inset = 12
        r = arch - inset
        cc.move_to(x + inset, y + h - inset)
        cc.line_to(x + inset, y + arch)
        cc.arc(x + arch, y + arch, r, math.pi, 2 * math.pi)
        cc.line_to(x + w - inset, y + h - inset)
        cc.close_path()

    shape(c, frame, CREAM)
    c.save()
    glass(c)
    c.clip()
    sky = cairo.LinearGradient(0, y, 0, y + h)
    sky.add_color_stop_rgb(0, *SKY_TOP)
    sky.add_color_stop_rgb(1, *SKY_LOW)
    c.set_source(sky)
    c.paint()
    # Clouds and a far hedge.
    for cx, cy, s in ((x + w * 0.3, y + h * 0.3, 1.0), (x + w * 0.72, y + h * 0.5, 0.8)):
        for dx, dy, r in ((-14, 4, 11), (0, -4, 15), (15, 3, 12)):
            c.arc(cx + dx * s, cy + dy * s, r * s, 0, 2 * math.pi)
            c.set_source_rgba(1, 1, 1, 0.9)
            c.fill()
    for i in range(9):
        bx = x + i * (w / 8) + rng.uniform(-6, 6)
        c.arc(bx, y + h - 18, rng.uniform(16, 24), 0, 2 * math.pi)
        c.set_source_rgb(*(LEAF if i % 2 else LEAF_DARK))
        c.fill()
    # Glare.
    c.move_to(x + 20, y + h)
    c.line_to(x + 50, y + h)
    c.line_to(x + w * 0.85, y + 20)
    c.line_to(x + w * 0.6, y + 20)
    c.close_path()
    c.set_source_rgba(1, 1, 1, 0.22)
    c.fill()
    c.restore()
    glass(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # Mullions.
    c.set_line_width(6)
    c.set_source_rgb(*CREAM)
    c.move_to(x + arch, y + 12)
    c.line_to(x + arch, y + h - 12)
    c.move_to(x + 12, y + arch + 20)
    c.line_to(x + w - 12, y + arch + 20)
    c.stroke()
    # Sill and a flower box.
    shape(c, lambda cc: rounded_rect(cc, x - 10, y + h - 4, w + 20, 12, 4), CREAM)
    box_y = y + h + 8
    for i in range(7):
        fx = x + 12 + i * (w - 24) / 6
        fy = box_y - rng.uniform(8, 18)
        c.move_to(fx, box_y)
        c.line_to(fx + rng.uniform(-3, 3), fy)
        c.set_source_rgb(*LEAF_DARK)
        c.set_line_width(2.5)
        c.stroke()
        shape(c, lambda cc: cc.arc(fx, fy, 6.5, 0, 2 * math.pi),
              (TERRACOTTA, MUSTARD, PLUM)[i % 3], shadow=2)
        c.arc(fx, fy, 2.2, 0, 2 * math.pi)
        c.set_source_rgb(*CREAM)
        c.fill()
    shape(c, lambda cc: rounded_rect(cc, x - 4, box_y, w + 8, 26, 6), PLUM)
    highlight(c, lambda cc: rounded_rect(cc, x - 4, box_y, w + 8, 26, 6),
              lambda cc: cc.rectangle(x - 4, box_y + 3, w + 8, 6), alpha=0.25)


def wainscot(c, w, top, bottom):
    c.rectangle(0, top, w, bottom - top)
    c.set_source_rgb(*TEAL)
    c.fill()
    for x in range(14, w, 96):
        rounded_rect(c, x, top + 24, 80, bottom - top - 40, 8)
        c.set_source_rgb(*lighter(TEAL, 0.12))
        c.fill_preserve()
        c.set_source_rgba(*CHARCOAL, 0.35)
        c.set_line_width(1.5)
        c.stroke()
    shape(c, lambda cc: rounded_rect(cc, -4, top - 6, w + 8, 14, 4), MUSTARD)
    c.rectangle(0, bottom - 6, w, 6)
    c.set_source_rgb(*darker(TEAL, 0.25))
    c.fill()


def floor(c, w, top, h):
    tile = 50
    for row, y in enumerate(range(top, h, tile // 2)):
        for col, x in enumerate(range(-tile, w + tile, tile)):
            shift = tile // 2 if row % 2 else 0
            c.rectangle(x + shift, y, tile, tile // 2)
            c.set_source_rgb(*(FLOOR_A if col % 2 == 0 else FLOOR_B))
            c.fill()
    shade = cairo.LinearGradient(0, top, 0, top + 26)
    shade.add_color_stop_rgba(0, *CHARCOAL, 0.22)
    shade.add_color_stop_rgba(1, *CHARCOAL, 0.0)
    c.rectangle(0, top, w, 26)
    c.set_source(shade)
    c.fill()


def table_with_cup(c, cx, top):
    """A round café table seen from the side, a checked cloth, a steaming cup."""
    shape(c, lambda cc: cc.rectangle(cx - 6, top + 30, 12, 92), WOOD_DARK)
    shape(c, lambda cc: rounded_rect(cc, cx - 40, top + 116, 80, 12, 5), WOOD_DARK)

    def cloth(cc):
        cc.move_to(cx - 78, top)
        cc.line_to(cx + 78, top)
        cc.line_to(cx + 70, top + 44)
        cc.curve_to(cx + 30, top + 52, cx - 30, top + 52, cx - 70, top + 44)
        cc.close_path()

    shape(c, cloth, CREAM)
    c.save()
    cloth(c)
    c.clip()
    for i in range(-8, 9, 2):
        c.rectangle(cx + i * 10, top - 2, 10, 60)
    for j in range(0, 6, 2):
        c.rectangle(cx - 80, top + j * 10, 160, 10)
    c.set_source_rgba(*TERRACOTTA, 0.45)
    c.fill()
    c.restore()
    cloth(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # Cup and saucer.
    shape(c, lambda cc: rounded_rect(cc, cx - 22, top - 6, 44, 7, 3), CREAM, shadow=2)

    def cup(cc):
        cc.move_to(cx - 14, top - 30)
        cc.line_to(cx + 14, top - 30)
        cc.line_to(cx + 11, top - 7)
        cc.line_to(cx - 11, top - 7)
        cc.close_path()

    c.arc(cx + 16, top - 20, 6, -math.pi / 2, math.pi / 2)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(3)
    c.stroke()
    shape(c, cup, MUSTARD, shadow=0)
    for dx in (-5, 5):
        c.move_to(cx + dx, top - 36)
        c.curve_to(cx + dx - 6, top - 44, cx + dx + 6, top - 50, cx + dx, top - 58)
        c.set_source_rgba(1, 1, 1, 0.85)
        c.set_line_width(2.5)
        c.stroke()


def potted_plant(c, cx, base, rng):
    leaves = []
    for i in range(11):
        angle = -math.pi / 2 + (i - 5) * 0.26 + rng.uniform(-0.08, 0.08)
        length = rng.uniform(70, 110)
        leaves.append((angle, length, LEAF if i % 2 else LEAF_DARK))
    for angle, length, colour in leaves:
        tip = (cx + math.cos(angle) * length, base - 60 + math.sin(angle) * length)

        def leaf(cc, angle=angle, tip=tip):
            side = 13
            nx, ny = -math.sin(angle) * side, math.cos(angle) * side
            mx, my = (cx + tip[0]) / 2, (base - 60 + tip[1]) / 2
            cc.move_to(cx, base - 60)
            cc.curve_to(mx + nx, my + ny, mx + nx, my + ny, *tip)
            cc.curve_to(mx - nx, my - ny, mx - nx, my - ny, cx, base - 60)
            cc.close_path()

        shape(c, leaf, colour, shadow=2)

    def pot(cc):
        cc.move_to(cx - 40, base - 66)
        cc.line_to(cx + 40, base - 66)
        cc.line_to(cx + 30, base)
        cc.line_to(cx - 30, base)
        cc.close_path()

    shape(c, pot, TERRACOTTA)
    highlight(c, pot, lambda cc: cc.rectangle(cx - 40, base - 56, 80, 8))
    shape(c, lambda cc: rounded_rect(cc, cx - 46, base - 74, 92, 16, 5), TERRACOTTA, shadow=2)


def vignette(c, w, h):
    g = cairo.RadialGradient(w / 2, h / 2, h * 0.45, w / 2, h / 2, h * 0.95)
    g.add_color_stop_rgba(0, *CHARCOAL, 0)
    g.add_color_stop_rgba(1, *CHARCOAL, 0.22)
    c.set_source(g)
    c.paint()


def front_room(width, height):
    """The café's front room: the main menu's picture, and the loading card's behind it."""
    rng = random.Random(SEED)
    s, c = surface(width, height)
    wallpaper(c, width, height, rng)
    wainscot(c, width, 436, 520)
    floor(c, width, 520, height)
    window(c, 40, 150, 150, 220, rng)
    window(c, width - 190, 150, 150, 220, rng)
    table_with_cup(c, 110, 470)
    potted_plant(c, width - 105, 578, rng)
    awning(c, width)
    sign(c, 190, 78, 420, 112)
    vignette(c, width, height)
    return s


# Interface pieces.

def button(fill, state, width, height):
    """One state of a button: normal, hover (lighter) or pressed (darker, 2 px lower)."""
    s, c = surface(width, height)
    drop, shadow = (2, 1) if state == "pressed" else (0, SHADOW_DROP)
    colour = {"normal": fill, "hover": lighter(fill, 0.18), "pressed": darker(fill, 0.16)}[state]
    x, y = 3, 2 + drop
    w, h = width - 6, height - 4 - SHADOW_DROP - 2
    r = h / 2 - 2

    def body(cc):
        rounded_rect(cc, x, y, w, h, r)

    shape(c, body, colour, shadow=shadow)
    if state != "pressed":
        highlight(c, body, lambda cc: rounded_rect(cc, x + 10, y + 4, w - 20, h * 0.32, h * 0.16),
                  alpha=0.30)
    else:
        highlight(c, body, lambda cc: cc.rectangle(x, y + h - 7, w, 7), alpha=0.12)
    return s


def dialog_panel(width=480, height=320, header=64):
    s, c = surface(width, height)
    x, y, w, h = 3, 2, width - 6, height - 4 - SHADOW_DROP - 1
    r = 22

    def body(cc):
        rounded_rect(cc, x, y, w, h, r)

    shape(c, body, CREAM)
    c.save()
    body(c)
    c.clip()
    c.rectangle(x, y, w, header)
    c.set_source_rgb(*TERRACOTTA)
    c.fill()
    c.rectangle(x, y + 4, w, 12)
    c.set_source_rgba(1, 1, 1, 0.22)
    c.fill()
    c.rectangle(x, y + header, w, 5)
    c.set_source_rgb(*MUSTARD)
    c.fill()
    c.move_to(x, y + header + 5)
    c.line_to(x + w, y + header + 5)
    c.move_to(x, y + header)
    c.line_to(x + w, y + header)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    c.restore()
    rounded_rect(c, x + 12, y + header + 16, w - 24, h - header - 28, 12)
    c.set_source_rgb(*CREAM_DARK)
    c.set_line_width(2)
    c.stroke()
    body(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    return s


def dim(size=8):
    """The veil laid over the screen behind a dialog; shown scaled up."""
    s, c = surface(size, size)
    c.set_source_rgba(*CHARCOAL, 0.45)
    c.paint()
    return s


# The front end's screens. Panels are cream with a terracotta or teal header; the screens
# write their own texts over them, so no picture holds a word.

def panel(width, height, header=56, colour=TERRACOTTA, inner=True):
    """A dialog card: cream body, coloured header with a mustard rule, an inset line."""
    s, c = surface(width, height)
    x, y, w, h = 3, 2, width - 6, height - 4 - SHADOW_DROP - 1
    r = min(22, h / 4)

    def body(cc):
        rounded_rect(cc, x, y, w, h, r)

    shape(c, body, CREAM)
    c.save()
    body(c)
    c.clip()
    if header:
        c.rectangle(x, y, w, header)
        c.set_source_rgb(*colour)
        c.fill()
        c.rectangle(x, y + 4, w, 10)
        c.set_source_rgba(1, 1, 1, 0.22)
        c.fill()
        c.rectangle(x, y + header, w, 4)
        c.set_source_rgb(*MUSTARD)
        c.fill()
        for line_y in (y + header, y + header + 4):
            c.move_to(x, line_y)
            c.line_to(x + w, line_y)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(1.5)
        c.stroke()
    c.restore()
    if inner:
        top = y + header + 14 if header else y + 12
        rounded_rect(c, x + 12, top, w - 24, y + h - 12 - top, 12)
        c.set_source_rgb(*CREAM_DARK)
        c.set_line_width(2)
        c.stroke()
    body(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    return s, c


def well(c, x, y, w, h, r=8):
    """A sunken light field: text fields, icon frames and score rows sit in one."""
    rounded_rect(c, x, y, w, h, r)
    c.set_source_rgb(*lighter(CREAM, 0.6))
    c.fill()
    c.save()
    rounded_rect(c, x, y, w, h, r)
    c.clip()
    c.rectangle(x, y, w, 5)
    c.set_source_rgba(*CHARCOAL, 0.10)
    c.fill()
    c.restore()
    rounded_rect(c, x, y, w, h, r)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()


def dialog_field(width=300, height=36):
    """A text field's well on its own, for dialogs with more than one field."""
    s, c = surface(width, height)
    well(c, 1.5, 1.5, width - 3, height - 3)
    return s


def dialog(width, height, colour=TERRACOTTA, wells=()):
    s, c = panel(width, height, colour=colour)
    for box in wells:
        well(c, *box)
    return s


def loading_card():
    """Shown over the main menu's picture while the start-up loads: a card with a groove the
    loading text sits above and a row of plates, one picture that needs nothing else."""
    s, c = panel(380, 150, header=0, inner=False)
    well(c, 40, 92, 300, 22, r=11)
    # A few steaming cups along the top: the café warming up.
    for i, fill in enumerate((TERRACOTTA, MUSTARD, TEAL, PLUM)):
        cx = 110 + i * 54
        shape(c, lambda cc, cx=cx: rounded_rect(cc, cx - 14, 34, 28, 26, 6), fill, shadow=2)
        highlight(c, lambda cc, cx=cx: rounded_rect(cc, cx - 14, 34, 28, 26, 6),
                  lambda cc, cx=cx: cc.rectangle(cx - 14, 38, 28, 5))
        c.arc(cx + 15, 46, 5, -math.pi / 2, math.pi / 2)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(2.5)
        c.stroke()
        c.move_to(cx, 28)
        c.curve_to(cx - 5, 22, cx + 5, 18, cx, 12)
        c.set_source_rgba(*CHARCOAL, 0.35)
        c.set_line_width(2)
        c.stroke()
    return s


def tip_panel():
    """The main menu's rotating tip: a small teal-headed card pinned at the top."""
    s, c = panel(250, 190, header=36, colour=TEAL)
    c.arc(125, 12, 7, 0, 2 * math.pi)
    c.set_source_rgb(*MUSTARD)
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    return s


def toggle_set(name, draw, width, height):
    """The four layers of a toggle or radio button: off, on, off hovered, on hovered."""
    for suffix, on, hover in (("off", False, False), ("on", True, False),
                              ("off_hover", False, True), ("on_hover", True, True)):
        IMAGES["%s_%s.png" % (name, suffix)] = (
            lambda on=on, hover=hover: draw(on, hover, width, height))


def push_set(name, draw, width, height):
    for state in ("normal", "hover", "pressed"):
        IMAGES["%s_%s.png" % (name, state)] = (lambda st=state: draw(st, width, height))


def state_face(fill, state):
    return {"normal": fill, "hover": lighter(fill, 0.18), "pressed": darker(fill, 0.16)}[state]


def square_button(glyph):
    """A small square push button with a cream glyph: arrows, close, shuffle, remove."""
    def draw(state, width, height):
        s, c = surface(width, height)
        drop, shadow = (2, 1) if state == "pressed" else (0, SHADOW_DROP)
        x, y = 3, 2 + drop
        w, h = width - 6, height - 4 - SHADOW_DROP - 2
        fill = PLUM if glyph in ("close", "remove") else TEAL
        body = (lambda cc: rounded_rect(cc, x, y, w, h, 8))
        shape(c, body, state_face(fill, state), shadow=shadow)
        if state != "pressed":
            highlight(c, body, lambda cc: rounded_rect(cc, x + 5, y + 3, w - 10, h * 0.3, 4),
                      alpha=0.30)
        cx, cy, k = x + w / 2, y + h / 2, min(w, h) / 2 - 4
        c.set_source_rgb(*CREAM)
        c.set_line_width(4)
        if glyph in ("left", "right", "up", "down"):
            turn = {"right": 0, "down": math.pi / 2, "left": math.pi, "up": -math.pi / 2}
            a = turn[glyph]
            pts = [(0.6, 0), (-0.4, -0.65), (-0.4, 0.65)]
            for i, (px, py) in enumerate(pts):
                qx = cx + k * (px * math.cos(a) - py * math.sin(a))
                qy = cy + k * (px * math.sin(a) + py * math.cos(a))
                (c.move_to if i == 0 else c.line_to)(qx, qy)
            c.close_path()
            c.fill_preserve()
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(1.5)
            c.stroke()
        elif glyph == "close":
            for dx in (-1, 1):
                c.move_to(cx - k * 0.6, cy - dx * k * 0.6)
                c.line_to(cx + k * 0.6, cy + dx * k * 0.6)
            c.stroke()
        elif glyph == "remove":
            c.move_to(cx - k * 0.65, cy)
            c.line_to(cx + k * 0.65, cy)
            c.stroke()
        else:  # shuffle: two crossing arrows
            c.set_line_width(2.5)
            for sign_y in (-1, 1):
                c.move_to(cx - k * 0.8, cy + sign_y * k * 0.5)
                c.curve_to(cx - k * 0.2, cy + sign_y * k * 0.5, cx + k * 0.0,
                           cy - sign_y * k * 0.5, cx + k * 0.45, cy - sign_y * k * 0.5)
                c.stroke()
                tip_x, tip_y = cx + k * 0.9, cy - sign_y * k * 0.5
                c.move_to(tip_x, tip_y)
                c.line_to(tip_x - k * 0.5, tip_y - k * 0.32)
                c.line_to(tip_x - k * 0.5, tip_y + k * 0.32)
                c.close_path()
                c.fill()
        return s
    return draw


def check_box(on, hover, width, height):
    s, c = surface(width, height)
    x, y, w, h = 3, 2, width - 6, height - 4 - SHADOW_DROP - 1
    box = (lambda cc: rounded_rect(cc, x, y, w, h, 6))
    shape(c, box, lighter(CREAM, 0.5) if not hover else lighter(MUSTARD, 0.6))
    c.save()
    box(c)
    c.clip()
    c.rectangle(x, y, w, 4)
    c.set_source_rgba(*CHARCOAL, 0.10)
    c.fill()
    c.restore()
    if on:
        c.move_to(x + w * 0.2, y + h * 0.52)
        c.line_to(x + w * 0.42, y + h * 0.76)
        c.line_to(x + w * 0.84, y + h * 0.2)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(7)
        c.stroke_preserve()
        c.set_source_rgb(*TERRACOTTA)
        c.set_line_width(4)
        c.stroke()
    return s


def player_tab(on, hover, width, height):
    """One slot of the player list, a radio button: the chosen player's tab is terracotta and
    sits 2 px lower."""
    s, c = surface(width, height)
    drop, shadow = (2, 1) if on else (0, SHADOW_DROP)
    fill = TERRACOTTA if on else CREAM_DARK
    if hover:
        fill = lighter(fill, 0.25)
    x, y, w, h = 3, 2 + drop, width - 6, height - 4 - SHADOW_DROP - 2
    body = (lambda cc: rounded_rect(cc, x, y, w, h, h / 2 - 1))
    shape(c, body, fill, shadow=shadow)
    highlight(c, body, lambda cc: rounded_rect(cc, x + 12, y + 3, w - 24, h * 0.3, 3),
              alpha=0.28)
    # A name badge at the left: a face in a circle.
    cx, cy = x + h / 2 + 2, y + h / 2
    c.arc(cx, cy, h / 2 - 5, 0, 2 * math.pi)
    c.set_source_rgb(*(CREAM if on else lighter(CREAM, 0.4)))
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    c.arc(cx, cy - 2, 3.5, 0, 2 * math.pi)
    c.fill()
    c.arc(cx, cy + 8, 6, math.pi, 2 * math.pi)
    c.fill()
    return s


def online_marker(size=24):
    """The marker beside a player who has an online account: a small teal globe."""
    s, c = surface(size, size)
    r = size / 2 - 3
    cx = cy = size / 2 - 0.5
    shape(c, lambda cc: cc.arc(cx, cy, r, 0, 2 * math.pi), TEAL, shadow=2)
    c.set_source_rgb(*CREAM)
    c.set_line_width(1.5)
    c.save()
    c.translate(cx, cy)
    c.scale(r * 0.45, r)
    c.arc(0, 0, 1, 0, 2 * math.pi)
    c.restore()
    c.stroke()
    c.move_to(cx - r, cy)
    c.line_to(cx + r, cy)
    c.stroke()
    return s


def level_button(kind):
    """A level button of the map, a radio button, its number the label: regular (mustard),
    expert (plum, a star) and locked (grey stone, a padlock). _a off, _b on, _c hovered."""
    def draw(layer, width=48, height=52):
        s, c = surface(width, height)
        on = layer == "b"
        drop, shadow = (2, 1) if on else (0, SHADOW_DROP)
        base = {"regular": MUSTARD, "expert": PLUM, "locked": rgb("A69C90")}[kind]
        fill = base
        if layer == "b":
            fill = TERRACOTTA if kind == "regular" else darker(base, 0.18)
        if layer == "c" and kind != "locked":
            fill = lighter(base, 0.2)
        x, y, w, h = 3, 2 + drop, width - 6, height - 4 - SHADOW_DROP - 2
        body = (lambda cc: rounded_rect(cc, x, y, w, h, 10))
        shape(c, body, fill, shadow=shadow)
        highlight(c, body, lambda cc: rounded_rect(cc, x + 5, y + 3, w - 10, h * 0.28, 5),
                  alpha=0.3)
        if kind == "expert":
            # A star in the top-right corner; the number stays readable in the middle.
            star(c, x + w - 9, y + 9, 8, 3.5, MUSTARD)
        elif kind == "locked":
            cx, cy = x + w / 2, y + h / 2 + 3
            c.arc(cx, cy - 7, 7, math.pi, 2 * math.pi)
            c.set_source_rgb(*CHARCOAL)
            c.set_line_width(3)
            c.stroke()
            shape(c, lambda cc: rounded_rect(cc, cx - 10, cy - 7, 20, 16, 3), MUSTARD, shadow=0)
            c.arc(cx, cy, 2.5, 0, 2 * math.pi)
            c.set_source_rgb(*CHARCOAL)
            c.fill()
        return s
    return draw


def star(c, cx, cy, outer, inner, fill):
    def path(cc):
        for i in range(10):
            r = outer if i % 2 == 0 else inner
            a = -math.pi / 2 + i * math.pi / 5
            (cc.move_to if i == 0 else cc.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
        cc.close_path()

    c.save()
    c.set_line_width(1.5)
    path(c)
    c.set_source_rgb(*fill)
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.stroke()
    c.restore()


# The options dialog's slider. Rail pieces are drawn upright (the engine turns them for a
# horizontal rail): two rounded ends and a middle stretched along the rail.
RAIL_WIDTH = 16


def rail_piece(part):
    length = 8 if part == "mid" else 10
    s, c = surface(RAIL_WIDTH, length)
    x, w = 3, RAIL_WIDTH - 6
    y0 = {"top": 3, "mid": -20, "bot": -20}[part]
    y1 = {"top": 40, "mid": 40, "bot": length - 3}[part]
    c.save()
    c.rectangle(0, 0, RAIL_WIDTH, length)
    c.clip()
    rounded_rect(c, x, y0, w, y1 - y0, w / 2)
    c.set_source_rgb(*darker(CREAM_DARK, 0.12))
    c.fill_preserve()
    # Shade along one side, inside the rail: it is a groove.
    c.save()
    c.clip()
    c.rectangle(x + 1, 0, 3, length)
    c.set_source_rgba(*CHARCOAL, 0.15)
    c.fill()
    c.restore()
    rounded_rect(c, x, y0, w, y1 - y0, w / 2)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    c.restore()
    return s


def slider_handle(hover, size=30):
    s, c = surface(size, size)
    cx, cy, r = size / 2, size / 2 - 1.5, size / 2 - 4
    fill = lighter(TERRACOTTA, 0.18) if hover else TERRACOTTA
    knob = (lambda cc: cc.arc(cx, cy, r, 0, 2 * math.pi))
    shape(c, knob, fill, shadow=2)
    highlight(c, knob, lambda cc: cc.rectangle(cx - r, cy - r + 2, 2 * r, r * 0.6))
    c.arc(cx, cy, r * 0.35, 0, 2 * math.pi)
    c.set_source_rgb(*CREAM)
    c.fill()
    return s


# Full-screen backdrops.

def credits_backdrop(width=800, height=600):
    """The credits scroll over a warm evening stage: plum curtains, a dark middle for the
    cream text, a row of footlights."""
    s, c = surface(width, height)
    g = cairo.LinearGradient(0, 0, 0, height)
    g.add_color_stop_rgb(0, *darker(PLUM, 0.55))
    g.add_color_stop_rgb(1, *darker(PLUM, 0.25))
    c.set_source(g)
    c.paint()
    glow = cairo.RadialGradient(width / 2, height * 0.45, 40, width / 2, height * 0.45, 360)
    glow.add_color_stop_rgba(0, *MUSTARD, 0.16)
    glow.add_color_stop_rgba(1, *MUSTARD, 0.0)
    c.set_source(glow)
    c.paint()
    for side in (0, 1):
        def curtain(cc, side=side):
            edge = 150
            if side == 0:
                cc.move_to(-4, -4)
                cc.line_to(edge + 20, -4)
                cc.curve_to(edge - 10, 200, edge + 30, 420, edge - 40, height + 4)
                cc.line_to(-4, height + 4)
            else:
                cc.move_to(width + 4, -4)
                cc.line_to(width - edge - 20, -4)
                cc.curve_to(width - edge + 10, 200, width - edge - 30, 420, width - edge + 40,
                            height + 4)
                cc.line_to(width + 4, height + 4)
            cc.close_path()

        shape(c, curtain, PLUM)
        c.save()
        curtain(c)
        c.clip()
        for i in range(6):
            fx = (i * 26 + 10) if side == 0 else (width - i * 26 - 10)
            c.rectangle(fx - 5, 0, 10, height)
            c.set_source_rgba(*CHARCOAL, 0.14)
            c.fill()
        c.restore()
    # The valance across the top.
    def valance(cc):
        cc.move_to(-4, -4)
        cc.line_to(width + 4, -4)
        cc.line_to(width + 4, 46)
        x = width
        while x > 0:
            cc.arc(x - 40, 46, 40, 0, math.pi)
            x -= 80
        cc.close_path()

    shape(c, valance, TERRACOTTA)
    c.save()
    valance(c)
    c.clip()
    c.rectangle(0, 30, width, 6)
    c.set_source_rgb(*MUSTARD)
    c.fill()
    c.restore()
    # Footlights along the stage's edge.
    shape(c, lambda cc: cc.rectangle(-4, height - 34, width + 8, 40), WOOD_DARK)
    for i in range(10):
        cx = 40 + i * 80
        c.arc(cx, height - 34, 10, math.pi, 2 * math.pi)
        c.set_source_rgb(*lighter(MUSTARD, 0.5))
        c.fill_preserve()
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(OUTLINE)
        c.stroke()
    return s


def hiscore_backdrop(width=800, height=600):
    """The hiscore screen: the café's wall with a big chalk board on the left for the ten
    rows; the right panels stand on the wall at the right."""
    rng = random.Random(SEED + 1)
    s, c = surface(width, height)
    wallpaper(c, width, height, rng)
    wainscot(c, width, 470, 540)
    floor(c, width, 540, height)
    awning(c, width)

    def frame(cc):
        rounded_rect(cc, 22, 96, 500, 460, 18)

    shape(c, frame, WOOD)
    highlight(c, frame, lambda cc: cc.rectangle(22, 100, 500, 10), alpha=0.25)
    board = (lambda cc: rounded_rect(cc, 38, 112, 468, 428, 10))
    shape(c, board, darker(TEAL, 0.55), shadow=0)
    c.save()
    board(c)
    c.clip()
    for _ in range(140):
        x, y = rng.uniform(38, 506), rng.uniform(112, 540)
        c.arc(x, y, rng.uniform(0.6, 1.4), 0, 2 * math.pi)
        c.set_source_rgba(1, 1, 1, 0.06)
        c.fill()
    c.restore()
    # A chalk tray and a stick of chalk.
    shape(c, lambda cc: rounded_rect(cc, 60, 538, 424, 10, 4), WOOD_DARK, shadow=2)
    shape(c, lambda cc: rounded_rect(cc, 400, 532, 34, 7, 3), CREAM, shadow=0)
    # A trophy on the wainscot's rail at the right.
    cx = 690
    shape(c, lambda cc: rounded_rect(cc, cx - 26, 444, 52, 16, 4), WOOD_DARK)
    shape(c, lambda cc: cc.rectangle(cx - 6, 420, 12, 26), MUSTARD)

    def cup(cc):
        cc.move_to(cx - 32, 370)
        cc.line_to(cx + 32, 370)
        cc.curve_to(cx + 30, 410, cx + 10, 424, cx, 424)
        cc.curve_to(cx - 10, 424, cx - 30, 410, cx - 32, 370)
        cc.close_path()

    shape(c, cup, MUSTARD)
    highlight(c, cup, lambda cc: cc.rectangle(cx - 32, 374, 64, 8))
    vignette(c, width, height)
    return s


def hiscore_row(fill, alpha):
    """One row of the board: a faint band; the player's own row is a mustard band."""
    s, c = surface(460, 34)
    rounded_rect(c, 2, 2, 456, 30, 8)
    c.set_source_rgba(*fill, alpha)
    c.fill_preserve()
    c.set_source_rgba(*CHARCOAL, 0.35 if alpha > 0.5 else 0.0)
    c.set_line_width(1.5)
    c.stroke()
    return s


def upgrade_screen():
    """The endless upgrade picker's card: three choice frames centred on (112, 150),
    (262, 150) and (412, 150), and the plaque of the bench's heading below them."""
    s, c = panel(524, 330, header=56, colour=TEAL)
    for cx in (112, 262, 412):
        well(c, cx - 56, 150 - 56, 112, 112, r=16)
    return s


def bench_heading(width=180, height=34):
    s, c = surface(width, height)
    ribbon = (lambda cc: rounded_rect(cc, 3, 2, width - 6, height - 4 - SHADOW_DROP, 10))
    shape(c, ribbon, MUSTARD)
    highlight(c, ribbon, lambda cc: cc.rectangle(3, 5, width - 6, 6))
    return s


def expert_browser():
    """The expert levels' card: the restaurant's icon sits in the well at the left."""
    return dialog(500, 340, colour=PLUM, wells=((36, 90, 120, 120),))


def map_side_panel(width=230, height=520):
    """The map's side panel, slid in from the right: the restaurant's logo, name and best
    score; a wooden sign board with a cream face."""
    s, c = surface(width, height)
    board = (lambda cc: rounded_rect(cc, 3, 2, width - 6, height - 4 - SHADOW_DROP, 18))
    shape(c, board, WOOD)
    face = (lambda cc: rounded_rect(cc, 15, 14, width - 30, height - 32 - SHADOW_DROP, 12))
    shape(c, face, CREAM, shadow=0)
    c.save()
    face(c)
    c.clip()
    c.rectangle(15, 14, width - 30, 46)
    c.set_source_rgb(*TERRACOTTA)
    c.fill()
    c.rectangle(15, 60, width - 30, 4)
    c.set_source_rgb(*MUSTARD)
    c.fill()
    c.restore()
    face(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    for y in (24, height - 30):
        for x in (24, width - 24):
            c.arc(x, y, 3, 0, 2 * math.pi)
            c.set_source_rgb(*CHARCOAL)
            c.fill()
    return s


def level_bar(width=560, height=70):
    """The bar the ten level buttons stand on, slid up from the bottom of the map."""
    s, c = surface(width, height)
    bar = (lambda cc: rounded_rect(cc, 3, 2, width - 6, height - 4 - SHADOW_DROP, 16))
    shape(c, bar, WOOD)
    highlight(c, bar, lambda cc: cc.rectangle(3, 6, width - 6, 8), alpha=0.25)
    rounded_rect(c, 12, 10, width - 24, height - 22 - SHADOW_DROP, 10)
    c.set_source_rgb(*WOOD_DARK)
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    return s


IMAGES = {
    "dialog_panel.png": dialog_panel,
    "intro_panel.png": lambda: dialog_panel(480, 540),
    "dim.png": dim,
}
for state in ("normal", "hover", "pressed"):
    IMAGES["button_%s.png" % state] = (lambda s=state: button(TERRACOTTA, s, 260, 68))
    IMAGES["dialog_button_%s.png" % state] = (lambda s=state: button(TEAL, s, 170, 60))
    # The career choices' offers: wider, for names such as a rival's with her nickname.
    IMAGES["offer_button_%s.png" % state] = (lambda s=state: button(TEAL, s, 210, 60))
    IMAGES["small_button_%s.png" % state] = (lambda s=state: button(PLUM, s, 130, 44))

# The front end's screens, in the order of the game's way in: loading, main menu, players,
# options, credits, map, endless, expert levels, hiscores.
IMAGES.update({
    "mainmenu_background.png": lambda: front_room(800, 600),
    "loading_card.png": loading_card,
    "tip_panel.png": tip_panel,
    "player_dialog.png": lambda: dialog(420, 500),
    "online_marker.png": online_marker,
    # Where the name-entry dialog's script places its text field.
    "nameentry_dialog.png": lambda: dialog(420, 230, wells=((40, 96, 340, 40),)),
    "field_well.png": dialog_field,
    "options_dialog.png": lambda: dialog(440, 380, colour=TEAL),
    "slider_railtop.png": lambda: rail_piece("top"),
    "slider_railmid.png": lambda: rail_piece("mid"),
    "slider_railbot.png": lambda: rail_piece("bot"),
    "slider_handle.png": lambda: slider_handle(False),
    "slider_handle_hover.png": lambda: slider_handle(True),
    "credits_background.png": credits_backdrop,
    "map_side_panel.png": map_side_panel,
    "map_level_bar.png": level_bar,
    "difficulty_dialog.png": lambda: dialog(440, 330, colour=TEAL),
    "upgrade_screen.png": upgrade_screen,
    "upgrade_bench_heading.png": bench_heading,
    "expert_browser.png": expert_browser,
    "hiscore_background.png": hiscore_backdrop,
    "hiscore_panel_wide.png": lambda: dialog(250, 420, colour=TEAL),
    "hiscore_panel_narrow.png": lambda: dialog(250, 200, colour=TEAL),
    "hiscore_row.png": lambda: hiscore_row(CREAM, 0.10),
    "hiscore_row_player.png": lambda: hiscore_row(MUSTARD, 0.85),
    "submit_dialog.png": lambda: dialog(460, 380, colour=TEAL),
})
for glyph in ("left", "right", "up", "down", "close", "shuffle", "remove"):
    push_set("square_" + glyph, square_button(glyph), 40, 40)
toggle_set("checkbox", check_box, 34, 34)
toggle_set("playertab", player_tab, 300, 40)
for kind in ("regular", "expert", "locked"):
    for layer in "abc":
        IMAGES["levelbutton_%s_%s.png" % (kind, layer)] = (
            lambda k=kind, l=layer: level_button(k)(l))


# The wardrobe's interface pictures (yozscloset/ui/, beside OUTDIR): its backdrop, the rack's
# frames and lock, the colour swatch and its tray, the category, arrow and action buttons,
# and the doll window's card for a waiter without a picture yet.

# The paper doll's tint mask (red and blue equal, green lower): the swatch is painted in it so
# the wardrobe can tint it with any colour.
SWATCH_MASK = (242 / 255, 218 / 255, 242 / 255)
SWATCH_MASK_LIGHT = (255 / 255, 240 / 255, 255 / 255)
RACK_SLOT = 64
CLOSET_IMAGES = {}


def closet_backdrop(width=800, height=600):
    """A dressing room: the shop's wallpaper and floor, a wooden rack rail over the right,
    a round rug where the doll stands on the left."""
    rng = random.Random(SEED + 91)
    s, c = surface(width, height)
    wallpaper(c, width, height, rng)
    wainscot(c, width, 400, 430)
    floor(c, width, 430, height - 430)
    # The rug under the doll, its top at the wall.
    c.save()
    c.translate(200, 482)
    c.scale(1, 0.32)
    c.arc(0, 0, 150, 0, 2 * math.pi)
    c.restore()
    c.set_source_rgb(*lighter(PLUM, 0.35))
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    # The rack's panel behind the nine slots and the rail over it.
    body = (lambda cc: rounded_rect(cc, 410, 70, 360, 390, 22))
    shape(c, body, lighter(CREAM, 0.3))
    highlight(c, body, lambda cc: cc.rectangle(410, 70, 360, 60), alpha=0.25)
    shape(c, lambda cc: rounded_rect(cc, 396, 52, 388, 14, 7), WOOD)
    for x in (420, 760):
        shape(c, lambda cc, x=x: rounded_rect(cc, x - 5, 40, 10, 26, 4), WOOD_DARK)
    return s


def rack_frame(c, inset=2):
    rounded_rect(c, inset, inset, RACK_SLOT - 2 * inset, RACK_SLOT - 2 * inset, 12)


def closet_highlight():
    """The frame around the worn item's rack picture."""
    s, c = surface(RACK_SLOT, RACK_SLOT)
    rack_frame(c, 2.5)
    c.set_source_rgb(*MUSTARD)
    c.set_line_width(4)
    c.stroke()
    rack_frame(c, 5)
    c.set_source_rgba(*CREAM, 0.9)
    c.set_line_width(1.5)
    c.stroke()
    return s


def hanger(c, cx, top, w):
    c.move_to(cx, top + 10)
    c.curve_to(cx, top + 2, cx + 7, top + 2, cx + 7, top + 6)
    c.move_to(cx, top + 10)
    c.line_to(cx + w / 2, top + 24)
    c.line_to(cx - w / 2, top + 24)
    c.close_path()
    c.set_source_rgb(*WOOD_DARK)
    c.set_line_width(3.5)
    c.stroke()


def padlock(c, cx, cy, k=1.0):
    c.arc(cx, cy - 6 * k, 6 * k, math.pi, 0)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(3 * k)
    c.stroke()
    body = (lambda cc: rounded_rect(cc, cx - 9 * k, cy - 6 * k, 18 * k, 15 * k, 3 * k))
    shape(c, body, MUSTARD, shadow=2)
    c.arc(cx, cy + 0.5 * k, 2.2 * k, 0, 2 * math.pi)
    c.set_source_rgb(*CHARCOAL)
    c.fill()
    c.rectangle(cx - 1 * k, cy + 1 * k, 2 * k, 5 * k)
    c.fill()


def clothes_locked():
    """A locked rack slot: an empty hanger with a padlock."""
    s, c = surface(RACK_SLOT, RACK_SLOT)
    hanger(c, 32, 8, 40)
    padlock(c, 40, 44)
    return s


def locked_icon_frame():
    """The frame of a locked item on the rack: a sunken slot with the padlock in a corner,
    room below for its text label."""
    s, c = surface(RACK_SLOT + 8, RACK_SLOT + 8)
    well(c, 3, 2, RACK_SLOT + 2, RACK_SLOT + 2, 12)
    hanger(c, 36, 10, 38)
    padlock(c, 52, 50, 0.8)
    return s


def color_swatch(size=32):
    s, c = surface(size, size)
    body = (lambda cc: cc.arc(size / 2, size / 2 - 1, size / 2 - 4, 0, 2 * math.pi))
    c.save()
    c.translate(0, 2)
    body(c)
    c.set_source_rgba(*CHARCOAL, SHADOW_ALPHA)
    c.fill()
    c.restore()
    body(c)
    c.set_source_rgb(*SWATCH_MASK)
    c.fill()
    c.arc(size / 2 - 3, size / 2 - 5, size / 5, 0, 2 * math.pi)
    c.set_source_rgb(*SWATCH_MASK_LIGHT)
    c.fill()
    body(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(1.5)
    c.stroke()
    return s


def color_swatch_highlight(size=32):
    s, c = surface(size, size)
    c.arc(size / 2, size / 2 - 1, size / 2 - 1.8, 0, 2 * math.pi)
    c.set_source_rgb(*CREAM)
    c.set_line_width(3.5)
    c.stroke()
    c.arc(size / 2, size / 2 - 1, size / 2 - 1.8, 0, 2 * math.pi)
    c.set_source_rgb(*TERRACOTTA)
    c.set_line_width(1.8)
    c.stroke()
    return s


def pallette_tray(width=200, height=92):
    """The tray the colour swatches sit on: two rows of five."""
    s, c = surface(width, height)
    body = (lambda cc: rounded_rect(cc, 3, 2, width - 6, height - 4 - SHADOW_DROP - 1, 16))
    shape(c, body, CREAM)
    highlight(c, body, lambda cc: cc.rectangle(0, 2, width, 18), alpha=0.3)
    well(c, 12, 10, width - 24, height - 28, 12)
    return s


def mywaiter_unknown(width=100, height=150):
    """The doll window's card for a waiter whose picture is not made yet."""
    s, c = surface(width, height)
    body = (lambda cc: rounded_rect(cc, 3, 2, width - 6, height - 4 - SHADOW_DROP - 1, 12))
    shape(c, body, lighter(CREAM, 0.3))
    c.save()
    body(c)
    c.clip()
    c.arc(width / 2, 52, 20, 0, 2 * math.pi)
    c.set_source_rgb(*CREAM_DARK)
    c.fill()
    rounded_rect(c, width / 2 - 26, 78, 52, 80, 22)
    c.fill()
    c.restore()
    c.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    c.set_font_size(34)
    ext = c.text_extents("?")
    c.move_to(width / 2 - ext.x_advance / 2, 64)
    c.set_source_rgb(*TEAL)
    c.show_text("?")
    body(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()
    return s


def category_icon(c, word, cx, cy):
    """The category's garment, in cream on the button."""
    c.set_source_rgb(*CREAM)
    c.set_line_width(2.5)
    if word == "shoes":
        for dx in (-7, 7):
            rounded_rect(c, cx + dx - 6, cy - 2, 12, 8, 3.5)
        c.fill()
    elif word == "bottom":
        c.move_to(cx - 8, cy - 8)
        c.line_to(cx + 8, cy - 8)
        c.line_to(cx + 12, cy + 9)
        c.line_to(cx - 12, cy + 9)
        c.close_path()
        c.fill()
    elif word == "top":
        c.move_to(cx - 6, cy - 9)
        c.line_to(cx - 14, cy - 4)
        c.line_to(cx - 11, cy + 1)
        c.line_to(cx - 7, cy - 1)
        c.line_to(cx - 7, cy + 10)
        c.line_to(cx + 7, cy + 10)
        c.line_to(cx + 7, cy - 1)
        c.line_to(cx + 11, cy + 1)
        c.line_to(cx + 14, cy - 4)
        c.line_to(cx + 6, cy - 9)
        c.curve_to(cx + 3, cy - 6, cx - 3, cy - 6, cx - 6, cy - 9)
        c.close_path()
        c.fill()
    elif word == "apron":
        rounded_rect(c, cx - 5, cy - 10, 10, 8, 2)
        c.fill()
        c.move_to(cx - 9, cy - 3)
        c.line_to(cx + 9, cy - 3)
        c.line_to(cx + 8, cy + 10)
        c.line_to(cx - 8, cy + 10)
        c.close_path()
        c.fill()
    elif word == "face":
        c.arc(cx, cy, 10, 0, 2 * math.pi)
        c.fill()
        c.set_source_rgb(*CHARCOAL)
        for dx in (-4, 4):
            c.arc(cx + dx, cy - 2, 1.6, 0, 2 * math.pi)
            c.fill()
        c.arc(cx, cy + 2, 4, 0.2 * math.pi, 0.8 * math.pi)
        c.set_line_width(1.6)
        c.stroke()
    elif word == "hair":
        c.move_to(cx - 11, cy + 8)
        c.curve_to(cx - 14, cy - 14, cx + 14, cy - 14, cx + 11, cy + 8)
        c.line_to(cx + 6, cy + 8)
        c.curve_to(cx + 6, cy - 2, cx - 6, cy - 2, cx - 6, cy + 8)
        c.close_path()
        c.fill()
    else:  # accessory: a bow
        for s_ in (-1, 1):
            c.move_to(cx, cy)
            c.line_to(cx + s_ * 12, cy - 7)
            c.line_to(cx + s_ * 12, cy + 7)
            c.close_path()
            c.fill()
        c.arc(cx, cy, 3.5, 0, 2 * math.pi)
        c.fill()


def category_button(word):
    def draw(state, width, height):
        s, c = surface(width, height)
        drop, shadow = (2, 1) if state == "pressed" else (0, SHADOW_DROP)
        x, y = 3, 2 + drop
        w, h = width - 6, height - 4 - SHADOW_DROP - 2
        body = (lambda cc: rounded_rect(cc, x, y, w, h, 10))
        shape(c, body, state_face(TERRACOTTA, state), shadow=shadow)
        if state != "pressed":
            highlight(c, body, lambda cc: rounded_rect(cc, x + 5, y + 3, w - 10, h * 0.3, 4),
                      alpha=0.30)
        category_icon(c, word, x + w / 2, y + h / 2)
        return s
    return draw


def closet_push_set(name, draw, width, height):
    for state in ("normal", "hover", "pressed"):
        CLOSET_IMAGES["%s_%s.png" % (name, state)] = (lambda st=state: draw(st, width, height))


def save_button(state, width, height):
    """A teal button with a cream tick."""
    s = button(TEAL, state, width, height)
    c = cairo.Context(s)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    cy = height / 2 - (0 if state == "pressed" else 2) + (1 if state == "pressed" else 0)
    c.move_to(width / 2 - 10, cy)
    c.line_to(width / 2 - 3, cy + 7)
    c.line_to(width / 2 + 11, cy - 8)
    c.set_source_rgb(*CREAM)
    c.set_line_width(5)
    c.stroke()
    return s


def cancel_button(state, width, height):
    """A plum button with a cream cross."""
    s = button(PLUM, state, width, height)
    c = cairo.Context(s)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    cy = height / 2 - (0 if state == "pressed" else 2) + (1 if state == "pressed" else 0)
    for d in (-1, 1):
        c.move_to(width / 2 - 8, cy - d * 8)
        c.line_to(width / 2 + 8, cy + d * 8)
    c.set_source_rgb(*CREAM)
    c.set_line_width(5)
    c.stroke()
    return s


CLOSET_IMAGES.update({
    "closet_background.png": closet_backdrop,
    "clothes_locked.png": clothes_locked,
    "highlight.png": closet_highlight,
    "lockedicon.png": locked_icon_frame,
    "color_swatch.png": color_swatch,
    "color_swatch_highlight.png": color_swatch_highlight,
    "pallette_tray.png": pallette_tray,
    "mywaiter_unknown.png": mywaiter_unknown,
})
for word in ("shoes", "bottom", "top", "apron", "face", "hair", "accessory"):
    closet_push_set("category_" + word, category_button(word), 56, 52)
for glyph, name in (("left", "arrow_left"), ("right", "arrow_right"), ("remove", "remove"),
                    ("shuffle", "shuffle")):
    closet_push_set(name, square_button(glyph), 48, 48)
closet_push_set("save", save_button, 130, 56)
closet_push_set("cancel", cancel_button, 130, 56)


def contact_sheet(out, target, images=None):
    """Every picture on one sheet, on the floor colour, scaled to fit a cell."""
    images = IMAGES if images is None else images
    s, c = surface(1024, 1024)
    c.set_source_rgb(*FLOOR_A)
    c.paint()
    x = y = 8
    row = 0
    for name in sorted(images):
        pic = cairo.ImageSurface.create_from_png(os.path.join(out, name))
        k = min(1.0, 128 / max(pic.get_width(), pic.get_height()))
        w, h = int(pic.get_width() * k + 0.99), int(pic.get_height() * k + 0.99)
        if x + w > 1016:
            x, y, row = 8, y + row + 8, 0
        c.save()
        c.translate(x, y)
        c.scale(k, k)
        c.set_source_surface(pic, 0, 0)
        c.paint()
        c.restore()
        x += w + 8
        row = max(row, h)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    s.write_to_png(target)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    out = args[0] if args else os.path.join(here, "..", "..", "assets", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in IMAGES.items():
        pic = draw()
        if max(pic.get_width(), pic.get_height()) > 1024:
            sys.exit("make-menu-art.py: %s is larger than 1024 px" % name)
        pic.write_to_png(os.path.join(out, name))
    closet = write_closet_images(out)
    if "--preview" in sys.argv[1:]:
        contact_sheet(out, os.path.join(here, "..", "..", "build", "artifacts",
                                        "frontend_sheet.png"))
        contact_sheet(closet, os.path.join(here, "..", "..", "build", "artifacts",
                                           "wardrobe_ui_sheet.png"), CLOSET_IMAGES)


def write_closet_images(out):
    """The wardrobe's pictures go to yozscloset/ui/ beside OUTDIR (assets/images)."""
    closet = os.path.join(out, "..", "yozscloset", "ui")
    os.makedirs(closet, exist_ok=True)
    for name, draw in CLOSET_IMAGES.items():
        pic = draw()
        if max(pic.get_width(), pic.get_height()) > 1024:
            sys.exit("make-menu-art.py: %s is larger than 1024 px" % name)
        pic.write_to_png(os.path.join(closet, name))
    return closet


if __name__ == "__main__":
    main()
