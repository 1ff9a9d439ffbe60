#!/usr/bin/python3
"""Draws the particle sprites of the demo effects with cairo: assets/fx/*.png.

    /usr/bin/python3 tools/fxsprites/make-fx-sprites.py [OUTDIR]

Without OUTDIR the images are written into assets/fx/. The drawing is fixed (the confetti's
corner wobble comes from a generator with a fixed seed), so every run writes the same bytes.
Particles are tinted by their colour, so the sprites that take a tint are drawn in white and
light greys; the heart keeps the palette's own colours.
"""

import math
import os
import random
import sys

import cairo

SEED = 1603

CREAM = (0xF6 / 255, 0xEB / 255, 0xD9 / 255)
TERRACOTTA = (0xD9 / 255, 0x69 / 255, 0x3B / 255)
CHARCOAL = (0x2E / 255, 0x2A / 255, 0x27 / 255)


def surface(size):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GOOD)
    return s, c


def spark(size=32):
    """A soft round glow: white core, falling off to nothing at the edge."""
    s, c = surface(size)
    r = size / 2
    g = cairo.RadialGradient(r, r, 0, r, r, r)
    g.add_color_stop_rgba(0.0, 1, 1, 1, 1.0)
    g.add_color_stop_rgba(0.2, 1, 1, 1, 0.9)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.35)
    g.add_color_stop_rgba(1.0, 1, 1, 1, 0.0)
    c.set_source(g)
    c.paint()
    return s


def rounded_rect(c, x, y, w, h, radius):
    c.new_sub_path()
    c.arc(x + w - radius, y + radius, radius, -math.pi / 2, 0)
    c.arc(x + w - radius, y + h - radius, radius, 0, math.pi / 2)
    c.arc(x + radius, y + h - radius, radius, math.pi / 2, math.pi)
    c.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    c.close_path()


def confetti(size=16):
    """A paper chip, light grey with a lighter band, outlined darker: tinted per particle."""
    rng = random.Random(SEED)
    s, c = surface(size)
    w, h = size * 0.75, size * 0.5
    x, y = (size - w) / 2, (size - h) / 2
    c.translate(size / 2, size / 2)
    c.rotate(rng.uniform(-0.15, 0.15))
    c.translate(-size / 2, -size / 2)
    rounded_rect(c, x, y, w, h, 2)
    c.set_source_rgb(0.88, 0.88, 0.88)
    c.fill_preserve()
    c.set_source_rgba(0.45, 0.45, 0.45, 1)
    c.set_line_width(1)
    c.stroke()
    c.rectangle(x + 1.5, y + 1.5, w - 3, h * 0.3)
    c.set_source_rgba(1, 1, 1, 0.9)
    c.fill()
    return s


def heart_path(c, cx, cy, r):
    c.move_to(cx, cy + r * 0.9)
    c.curve_to(cx - r * 1.25, cy + r * 0.05, cx - r * 0.95, cy - r * 1.05, cx, cy - r * 0.4)
    c.curve_to(cx + r * 0.95, cy - r * 1.05, cx + r * 1.25, cy + r * 0.05, cx, cy + r * 0.9)
    c.close_path()


def heart(size=32):
    """Terracotta heart: charcoal outline, soft shadow below, a lighter highlight."""
    s, c = surface(size)
    cx, cy, r = size / 2, size / 2 - 1.5, size * 0.38
    heart_path(c, cx, cy + 3, r)
    c.set_source_rgba(*CHARCOAL, 0.25)
    c.fill()
    heart_path(c, cx, cy, r)
    c.set_source_rgb(*TERRACOTTA)
    c.fill_preserve()
    c.set_source_rgb(*CHARCOAL)
    c.set_line_width(2)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.stroke()
    c.save()
    heart_path(c, cx, cy, r)
    c.clip()
    c.save()
    c.translate(cx - r * 0.5, cy - r * 0.35)
    c.rotate(-0.7)
    c.scale(r * 0.32, r * 0.17)
    c.arc(0, 0, 1, 0, 2 * math.pi)
    c.restore()
    c.set_source_rgba(*CREAM, 0.75)
    c.fill()
    c.restore()
    return s


SPRITES = {
    "spark.png": spark,
    "confetti.png": confetti,
    "heart.png": heart,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "fx")
    os.makedirs(out, exist_ok=True)
    for name, draw in SPRITES.items():
        draw().write_to_png(os.path.join(out, name))


if __name__ == "__main__":
    main()
