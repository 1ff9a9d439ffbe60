#!/usr/bin/python3
"""Draws the placeholder sheet of memory-held animations with cairo: assets/ramanimation.png.

    /usr/bin/python3 tools/ramplaceholder/make-ram-placeholder.py [OUTDIR]

Memory-held animations read their frames from a sheet of their own kept in main memory; the
animation system is handed this tiny transparent picture instead, so that it never loads the
real sheet as a texture. Nothing ever draws it. Every run writes the same bytes.
"""

import os
import sys

import cairo


def placeholder():
    return cairo.ImageSurface(cairo.FORMAT_ARGB32, 4, 4)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets")
    os.makedirs(out, exist_ok=True)
    placeholder().write_to_png(os.path.join(out, "ramanimation.png"))


if __name__ == "__main__":
    main()
