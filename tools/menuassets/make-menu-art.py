#!/usr/bin/python3
"""Draws the pictures of the menus, dialogs and in-game buttons with cairo: assets/images/*.png.

    /usr/bin/python3 tools/menuassets/make-menu-art.py [OUTDIR]

Without OUTDIR the images are written into assets/images/. Everything is drawn at the size it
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


def name_field(c, x, y, w, h):
    """The field the player's name is typed into: a light well, shaded along its top, in the
    charcoal outline."""
    x, y, w, h = x + 1.5, y + 1.5, w - 3, h - 3

    def body(cc):
        rounded_rect(cc, x, y, w, h, 8)

    body(c)
    c.set_source_rgb(*lighter(CREAM, 0.6))
    c.fill()
    c.save()
    body(c)
    c.clip()
    c.rectangle(x, y, w, 5)
    c.set_source_rgba(*CHARCOAL, 0.10)
    c.fill()
    c.restore()
    body(c)
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(OUTLINE)
    c.stroke()


def vignette(c, w, h):
    g = cairo.RadialGradient(w / 2, h / 2, h * 0.45, w / 2, h / 2, h * 0.95)
    g.add_color_stop_rgba(0, *CHARCOAL, 0)
    g.add_color_stop_rgba(1, *CHARCOAL, 0.22)
    c.set_source(g)
    c.paint()


def menu_background(width=800, height=600):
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
    # Where "scripts/title.lua" places its name field.
    name_field(c, 250, 266, 300, 36)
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


IMAGES = {
    "menu_background.png": menu_background,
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in IMAGES.items():
        draw().write_to_png(os.path.join(out, name))


if __name__ == "__main__":
    main()
