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


class Output:
    """Pictures go below the staging asset folder, descriptions and scripts below the work
    folder; anmpack runs on every description at the end."""

    def __init__(self, stage, work):
        self.stage = stage
        self.work = work
        self.anims = []

    def path(self, name):
        full = os.path.join(self.stage, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        return full

    def png(self, name, surf):
        if max(surf.get_width(), surf.get_height()) > 1024:
            raise SystemExit("make-diner-art.py: %s is larger than 1024 px" % name)
        surf.write_to_png(self.path(name + ".png"))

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

def make_previews(target_dir):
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
        out.pack(anmpack)
        if "--preview" in argv:
            make_previews(os.path.join(SOURCE, "build", "artifacts"))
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
