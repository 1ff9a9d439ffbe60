#!/usr/bin/python3
"""Draws the people of the demo with cairo: the customers, the waitress and her clothes (with
the wardrobe's doll and rack pictures), the chef, the rivals' head pictures and the sprites of
the people's effects.

    /usr/bin/python3 tools/peopleassets/make-people-art.py [OUTDIR] [--anmpack PATH] [--preview]

Every picture goes below OUTDIR (the asset folder, "assets/" of the source tree when none is
given). Each animation's description (the XML "sequence" form) and its Lua script are written
to a scratch folder, and anmpack turns them into the ".anm" beside the sheet. anmpack is taken
from --anmpack, else $ANMPACK, else build/release or build/test of the source tree. Everything
is made in a scratch folder first and copied into OUTDIR only when all of it succeeded, so a
failing run writes nothing. With --preview sheets of the figures (tinted as the game tints
them) are written to build/artifacts/people_*.png.

Cairo's PNG writer stamps no time and nothing here is random, so every run writes the same
bytes. The palette and the house shape style are those of the restaurant's art program.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import cairo
except ImportError:
    sys.stderr.write("make-people-art.py: python3-cairo is not installed (cairo)\n")
    sys.exit(1)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))


def rgb(hex_code):
    return tuple(int(hex_code[i:i + 2], 16) / 255 for i in (0, 2, 4))


def rgb8(r, g, b):
    return (r / 255, g / 255, b / 255)


# The house palette (the same values as the restaurant's art).
CREAM = rgb("F6EBD9")
TERRACOTTA = rgb("D9693B")
TEAL = rgb("2A8C8C")
MUSTARD = rgb("E8B43A")
PLUM = rgb("7A3E6B")
CHARCOAL = rgb("2E2A27")
WHITE = (1.0, 1.0, 1.0)
WOOD = rgb("B7834F")
WOOD_DARK = rgb("8E5F33")
BONE = rgb("F3E9D2")
STONE = rgb("C9B79C")

# The customer colours of the game (customers/colors.xml), for the previews.
CUSTOMER_COLOURS = [rgb8(224, 65, 58), rgb8(58, 123, 224), rgb8(61, 175, 74),
                    rgb8(242, 194, 48), rgb8(155, 79, 200), rgb8(154, 154, 154)]

SHADOW_ALPHA = 0.25
SHADOW_DROP = 3
OUTLINE = 2

# Customer tint key: green strictly above red and blue; the green carries the brightness.
KEY = rgb8(40, 236, 40)
KEY_SHADE = rgb8(26, 168, 26)
KEY_DEEP = rgb8(18, 120, 18)

# Waitress tint mask: red and blue equal, green 24 lower; the red carries the brightness.
# Outlines of her sheets are a neutral grey, which is never tinted.
def mask(level):
    return rgb8(level, level - 24, level)


M_LIGHT = mask(255)
M_FILL = mask(242)
M_SHADE = mask(196)
M_DEEP = mask(150)
NEUTRAL_LINE = rgb8(46, 46, 46)

EYE = rgb8(40, 40, 40)
LIPS = rgb8(196, 74, 86)
BLUSH = (0.94, 0.52, 0.50)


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


def shape(c, path, fill, line=CHARCOAL, shadow=0, highlight=True, width=OUTLINE):
    """A filled shape in the house style: optional soft shadow, flat fill, one lighter band on
    its upper part, outline."""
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
        c.rectangle(x1, y1, x2 - x1, (y2 - y1) * 0.3)
        c.set_source_rgba(1, 1, 1, 0.2)
        c.fill()
        c.restore()
    else:
        c.new_path()
    if line is not None:
        path(c)
        c.set_source_rgb(*line)
        c.set_line_width(width)
        c.stroke()


def limb(c, points, width, fill, line=CHARCOAL):
    """An arm or a leg: a thick rounded stroke through the points, outlined."""
    def trace():
        c.move_to(*points[0])
        for p in points[1:]:
            c.line_to(*p)
    if line is not None:
        trace()
        c.set_source_rgb(*line)
        c.set_line_width(width + 2 * OUTLINE)
        c.stroke()
    trace()
    c.set_source_rgb(*fill)
    c.set_line_width(width)
    c.stroke()


def dot(c, x, y, r, fill, line=CHARCOAL):
    ellipse(c, x, y, r, r)
    c.set_source_rgb(*fill)
    c.fill_preserve()
    if line is not None:
        c.set_source_rgb(*line)
        c.set_line_width(1.5)
        c.stroke()
    else:
        c.new_path()


def stroke(c, colour, width):
    c.set_source_rgb(*colour)
    c.set_line_width(width)
    c.stroke()


def arm_points(shoulder, upper, fore, length=(15, 14)):
    """Shoulder, elbow and hand of an arm; angles in degrees from straight down, positive
    towards smaller x."""
    sx, sy = shoulder
    a = math.radians(upper)
    ex, ey = sx - math.sin(a) * length[0], sy + math.cos(a) * length[0]
    b = math.radians(fore)
    hx, hy = ex - math.sin(b) * length[1], ey + math.cos(b) * length[1]
    return [(sx, sy), (ex, ey), (hx, hy)]


def star(c, x, y, r, fill):
    c.new_path()
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        a = -math.pi / 2 + i * math.pi / 5
        (c.move_to if i == 0 else c.line_to)(x + math.cos(a) * rr, y + math.sin(a) * rr)
    c.close_path()
    c.set_source_rgb(*fill)
    c.fill_preserve()
    stroke(c, CHARCOAL, 1.2)


def heart_path(c, x, y, s):
    c.new_path()
    c.move_to(x, y + s * 0.9)
    c.curve_to(x - s * 1.4, y - s * 0.1, x - s * 0.6, y - s * 1.1, x, y - s * 0.35)
    c.curve_to(x + s * 0.6, y - s * 1.1, x + s * 1.4, y - s * 0.1, x, y + s * 0.9)
    c.close_path()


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
            raise SystemExit("make-people-art.py: %s is larger than 1024 px" % name)
        surf.write_to_png(self.path(name + ".png"))

    def text(self, name, body):
        with open(self.path(name), "w", encoding="utf-8", newline="\n") as f:
            f.write(body)

    def anim(self, name, image, size, frames, script, reg=(0, 0)):
        """frames: dicts with x, y, w, h, regx, regy, name and anchors [(name, x, y)]."""
        base = os.path.basename(name)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<sequence name="%s" source="make-people-art.py">' % base,
                 '  <img name="%s" regx="%d" regy="%d" w="%d" h="%d"/>'
                 % (image, reg[0], reg[1], size[0], size[1]),
                 '  <framelist>']
        for f in frames:
            attrs = 'name="%s" x="%d" y="%d" w="%d" h="%d" regx="%d" regy="%d"' % (
                f["name"], f["x"], f["y"], f["w"], f["h"], f["regx"], f["regy"])
            anchors = f.get("anchors", [])
            if not anchors:
                lines.append('    <frame %s/>' % attrs)
                continue
            lines.append('    <frame %s>' % attrs)
            for a in anchors:
                lines.append('      <anchor name="%s" x="%d" y="%d"/>' % a)
            lines.append('    </frame>')
        lines += ['  </framelist>', '</sequence>', '']
        desc = os.path.join(self.work, name + ".xml")
        os.makedirs(os.path.dirname(desc), exist_ok=True)
        with open(desc, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines))
        with open(os.path.join(self.work, name + ".lua"), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(script)
        self.anims.append(name)

    def pack(self, anmpack):
        for name in sorted(self.anims):
            result = subprocess.run([anmpack, os.path.join(self.work, name + ".xml"),
                                     os.path.join(self.work, name + ".lua"),
                                     self.path(name + ".anm")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if result.returncode != 0:
                raise SystemExit("make-people-art.py: anmpack failed on %s: %s"
                                 % (name, result.stderr.decode("utf-8", "replace").strip()))


def grid_sheet(cells, cw, ch, columns, draw):
    """Lays cells out on a grid. cells: the per-frame arguments of draw(c, arg), which draws
    with its origin at the cell's top-left corner. Returns the sheet and the cell origins."""
    rows = (len(cells) + columns - 1) // columns
    sheet, c = surface(min(len(cells), columns) * cw, rows * ch)
    origins = []
    for i, arg in enumerate(cells):
        x, y = (i % columns) * cw, (i // columns) * ch
        c.save()
        c.translate(x, y)
        c.rectangle(0, 0, cw, ch)
        c.clip()
        draw(c, arg)
        c.restore()
        origins.append((x, y))
    return sheet, origins


def script_of(functions):
    """Lua text of (name, delay, body) functions; body is a list of Lua lines."""
    parts = []
    for name, delay, body in functions:
        lines = ["function %s()" % name, "    delay(%d);" % delay]
        lines += ["    " + line for line in body]
        lines.append("end")
        parts.append("\n".join(lines) + "\n")
    return "\n".join(parts)


def frame_list(ids):
    return "frames{%s};" % ",".join(str(i + 1) for i in ids)


def looping(ids):
    return ["while true do", "    " + frame_list(ids), "end"]


def times(n, ids):
    return ["loop(%d, {%s});" % (n, ",".join(str(i + 1) for i in ids))]


# =============================================================================================
# Customers. One cell of 96 x 128 per frame, the registration point at its centre (48, 64):
# a standing figure's feet touch the cell's bottom, its hips lie 34 px below the point. Seated
# and waiting poses show the upper body; the legs are their own pictures drawn at "legs".

CW, CH = 96, 128
CREG = (48, 64)
HIP = 34

TYPES = {
    "caveman": {"skin": rgb("D9A277"), "hair": rgb("4A3426"), "scale": 1.0, "width": 21,
                "hairdo": "bushy", "beard": "stubble", "dress": "tunic"},
    "cavewoman": {"skin": rgb("F1C9A5"), "hair": rgb("B5532F"), "scale": 0.96, "width": 17,
                  "hairdo": "long", "beard": None, "dress": "dress"},
    "cavekid": {"skin": rgb("EDBE93"), "hair": rgb("E0A84A"), "scale": 0.74, "width": 15,
                "hairdo": "tuft", "beard": None, "dress": "tunic", "child": True},
    "hunter": {"skin": rgb("C98B5E"), "hair": rgb("2E2620"), "scale": 1.04, "width": 23,
               "hairdo": "band", "beard": None, "dress": "sash"},
    "elder": {"skin": rgb("EFC6A4"), "hair": rgb("EDEAE4"), "scale": 0.94, "width": 19,
              "hairdo": "bald", "beard": "long", "dress": "robe"},
    "mom_female": {"skin": rgb("A8704A"), "hair": rgb("2B1D16"), "scale": 0.97, "width": 18,
                   "hairdo": "bun", "beard": None, "dress": "dress"},
    # The guests of the optional stations. "gear" marks each at a glance; "showy" figures
    # (the flirts, the celebrity, the prima donna) also flirt and shoot stars.
    "cellphone_male": {"skin": rgb("D9A277"), "hair": rgb("6B4A2E"), "scale": 1.0,
                       "width": 20, "hairdo": "tuft", "beard": "stubble", "dress": "sash",
                       "gear": "phone"},
    "lovebird_female": {"skin": rgb("F1C9A5"), "hair": rgb("D88A3A"), "scale": 0.95,
                        "width": 17, "hairdo": "long", "beard": None, "dress": "dress",
                        "gear": "flower"},
    "lovebird_male": {"skin": rgb("EDBE93"), "hair": rgb("3A2A1E"), "scale": 1.0, "width": 20,
                      "hairdo": "bushy", "beard": None, "dress": "tunic", "gear": "flower"},
    "celebrity_male": {"skin": rgb("C98B5E"), "hair": rgb("1E1A18"), "scale": 1.02,
                       "width": 21, "hairdo": "bushy", "beard": None, "dress": "robe",
                       "gear": "sunglasses", "showy": True},
    "flirt_male": {"skin": rgb("EFC6A4"), "hair": rgb("E0A84A"), "scale": 0.98, "width": 19,
                   "hairdo": "tuft", "beard": None, "dress": "sash", "gear": "rose",
                   "showy": True},
    "flirt_female": {"skin": rgb("D9A277"), "hair": rgb("7A2E22"), "scale": 0.95,
                     "width": 17, "hairdo": "long", "beard": None, "dress": "dress",
                     "gear": "lashes", "showy": True},
    "primadonna_female": {"skin": rgb("F1C9A5"), "hair": rgb("EDE0B8"), "scale": 0.97,
                          "width": 18, "hairdo": "bun", "beard": None, "dress": "robe",
                          "gear": "tiara", "showy": True},
    "tourist_male": {"skin": rgb("EFC6A4"), "hair": rgb("9A6A3E"), "scale": 1.02,
                     "width": 22, "hairdo": "bald", "beard": None, "dress": "tunic",
                     "gear": "camera"},
    "tourist_female": {"skin": rgb("EDBE93"), "hair": rgb("B5532F"), "scale": 0.95,
                       "width": 17, "hairdo": "long", "beard": None, "dress": "dress",
                       "gear": "camera"},
    "kid_girl": {"skin": rgb("F1C9A5"), "hair": rgb("4A3426"), "scale": 0.74, "width": 15,
                 "hairdo": "bun", "beard": None, "dress": "dress", "child": True,
                 "gear": "flower"},
}

# Every pose: arms (front upper, front fore, back upper, back fore) in degrees, the face, and
# extras. "legs" is None for the upper body, else a walking phase 0..3 or "stand".
P = dict


def pose(eyes="open", mouth="smile", brows=None, front=(10, 20), back=(-10, -15), lean=0,
         bob=0, legs=None, extra=None, tilt=0):
    return P(eyes=eyes, mouth=mouth, brows=brows, front=front, back=back, lean=lean, bob=bob,
             legs=legs, extra=extra or (), tilt=tilt)


CUSTOMER_POSES = [
    # 0-1 Stand: relaxed, blinking now and then.
    ("stand1", pose()),
    ("stand2", pose(eyes="closed")),
    # 2-3 StandUnhappy: arms crossed, a frown, a tap.
    ("unhappy1", pose(mouth="flat", brows="sad", front=(-40, -110), back=(40, 110))),
    ("unhappy2", pose(mouth="frown", brows="sad", front=(-40, -110), back=(40, 110), bob=1)),
    # 4-5 StandMad: fists up, shouting.
    ("mad1", pose(eyes="angry", mouth="shout", brows="angry", front=(60, 160),
                  back=(-60, -160), extra=("steam",))),
    ("mad2", pose(eyes="angry", mouth="frown", brows="angry", front=(70, 170),
                  back=(-50, -150), bob=-2, extra=("steam",))),
    # 6-7 StandRollover: the whole figure, waving with a big smile.
    ("hello1", pose(mouth="grin", front=(150, 170), back=(-10, -15), legs="stand")),
    ("hello2", pose(mouth="grin", front=(140, 200), back=(-10, -15), legs="stand", bob=-1)),
    # 8-9 ReadMenu: both hands on the menu held out to the side, eyes down.
    ("read1", pose(eyes="down", mouth="flat", front=(70, 95), back=(50, 85))),
    ("read2", pose(eyes="down", mouth="o", front=(72, 98), back=(52, 88), tilt=-4)),
    # 10-11 CallWaiter: one arm high, waving.
    ("call1", pose(mouth="open", brows="raised", front=(160, 150), back=(-10, -20))),
    ("call2", pose(mouth="open", brows="raised", front=(170, 200), back=(-10, -20), bob=-1)),
    # 12-13 Eat: hand to mouth, chewing.
    ("eat1", pose(eyes="happy", mouth="chew", front=(40, 150), back=(30, 70))),
    ("eat2", pose(eyes="happy", mouth="smile", front=(30, 80), back=(30, 70), bob=1)),
    # 14-15 Idle: content, looking about.
    ("idle1", pose(front=(20, 40), back=(-15, -30))),
    ("idle2", pose(eyes="side", front=(20, 40), back=(-15, -30), tilt=5)),
    # 16-17 IdleSad: drooping, a sigh.
    ("sad1", pose(eyes="sad", mouth="frown", brows="sad", front=(15, 30), back=(-8, -20),
                  bob=2, extra=("sweat",))),
    ("sad2", pose(eyes="closed", mouth="frown", brows="sad", front=(15, 30), back=(-8, -20),
                  bob=3, extra=("sweat",))),
    # 18-19 PreFood: rubbing hands, licking lips.
    ("prefood1", pose(eyes="happy", mouth="grin", front=(70, 120), back=(-60, -120))),
    ("prefood2", pose(eyes="happy", mouth="open", front=(60, 110), back=(-70, -130), bob=-1)),
    # 20-21 Leave1: both arms up, delighted.
    ("cheer1", pose(eyes="happy", mouth="grin", front=(160, 180), back=(-160, -180),
                    extra=("hearts",))),
    ("cheer2", pose(eyes="happy", mouth="grin", front=(140, 160), back=(-140, -160), bob=-3,
                    extra=("hearts",))),
    # 22-25 Leave2: walking out content.
    ("walk1", pose(front=(25, 35), back=(-25, -15), legs=0)),
    ("walk2", pose(front=(5, 15), back=(-5, 5), legs=1, bob=-1)),
    ("walk3", pose(front=(-20, -10), back=(20, 35), legs=2)),
    ("walk4", pose(front=(5, 15), back=(-5, 5), legs=3, bob=-1)),
    # 26-29 Ditch1: stomping out angry.
    ("stomp1", pose(eyes="angry", mouth="frown", brows="angry", front=(35, 90),
                    back=(-30, -80), legs=0, extra=("steam",))),
    ("stomp2", pose(eyes="angry", mouth="shout", brows="angry", front=(20, 80),
                    back=(-20, -70), legs=1, bob=-1, extra=("steam",))),
    ("stomp3", pose(eyes="angry", mouth="frown", brows="angry", front=(-10, 60),
                    back=(10, 90), legs=2, extra=("steam",))),
    ("stomp4", pose(eyes="angry", mouth="shout", brows="angry", front=(20, 80),
                    back=(-20, -70), legs=3, bob=-1, extra=("steam",))),
    # 30-31 SitAngry: arms flailing at the table.
    ("sitangry1", pose(eyes="angry", mouth="shout", brows="angry", front=(100, 170),
                       back=(-40, -120), extra=("steam",))),
    ("sitangry2", pose(eyes="angry", mouth="frown", brows="angry", front=(80, 40),
                       back=(-50, -140), bob=1, extra=("steam",))),
    # 32-39 Buzz...Mad: shaking a fist towards the noise (left, right, up, down).
    ("buzzleft1", pose(eyes="angry", mouth="shout", brows="angry", front=(95, 100),
                       back=(-20, -40), lean=-3)),
    ("buzzleft2", pose(eyes="angry", mouth="frown", brows="angry", front=(85, 120),
                       back=(-20, -40), lean=-4)),
    ("buzzright1", pose(eyes="angryright", mouth="shout", brows="angry", front=(20, 40),
                        back=(-95, -100), lean=3)),
    ("buzzright2", pose(eyes="angryright", mouth="frown", brows="angry", front=(20, 40),
                        back=(-85, -120), lean=4)),
    ("buzzup1", pose(eyes="angryup", mouth="shout", brows="angry", front=(165, 175),
                     back=(-20, -40), bob=-2)),
    ("buzzup2", pose(eyes="angryup", mouth="frown", brows="angry", front=(150, 190),
                     back=(-20, -40))),
    ("buzzdown1", pose(eyes="angrydown", mouth="shout", brows="angry", front=(60, 20),
                       back=(-60, -20), bob=2)),
    ("buzzdown2", pose(eyes="angrydown", mouth="frown", brows="angry", front=(50, 10),
                       back=(-50, -10), bob=3)),
    # 40 LeanIn: leaning to the table, listening.
    ("leanin", pose(eyes="side", mouth="o", front=(60, 70), back=(30, 40), lean=-6)),
    # 41 CameraSmile: a wide grin and a thumbs-up.
    ("camera", pose(eyes="happy", mouth="grin", front=(110, 150), back=(-15, -25),
                    extra=("thumb",))),
    # 42-43 Drink: the cup at the mouth.
    ("drink1", pose(eyes="closed", mouth="o", front=(50, 150), back=(-10, -20), tilt=-6)),
    ("drink2", pose(eyes="happy", mouth="smile", front=(45, 135), back=(-10, -20), tilt=-3)),
    # 44-45 StarStruck: hands on the cheeks, stars in the eyes.
    ("starstruck1", pose(eyes="stars", mouth="o", front=(30, 160), back=(-30, -160),
                         extra=("stars",))),
    ("starstruck2", pose(eyes="stars", mouth="grin", front=(35, 165), back=(-35, -165),
                         bob=-2, extra=("stars",))),
]
# The showy figures' extra poses, after the common ones: blowing a kiss towards a table to
# the left, right, up or down, and pointing a shower of stars at it.
SHOWY_POSES = [
    ("flirtleft1", pose(eyes="side", mouth="o", brows="raised", front=(95, 110),
                        back=(-15, -30), lean=-3, extra=("hearts",))),
    ("flirtleft2", pose(eyes="happy", mouth="grin", front=(85, 95), back=(-15, -30),
                        lean=-4, extra=("hearts",))),
    ("flirtright1", pose(eyes="right", mouth="o", brows="raised", front=(20, 40),
                         back=(-95, -110), lean=3, extra=("hearts",))),
    ("flirtright2", pose(eyes="happy", mouth="grin", front=(20, 40), back=(-85, -95),
                         lean=4, extra=("hearts",))),
    ("flirtup1", pose(eyes="up", mouth="o", brows="raised", front=(150, 160),
                      back=(-20, -40), bob=-2, extra=("hearts",))),
    ("flirtup2", pose(eyes="happy", mouth="grin", front=(140, 150), back=(-20, -40),
                      extra=("hearts",))),
    ("flirtdown1", pose(eyes="down", mouth="o", brows="raised", front=(55, 30),
                        back=(-20, -40), bob=1, extra=("hearts",))),
    ("flirtdown2", pose(eyes="happy", mouth="grin", front=(50, 20), back=(-20, -40), bob=2,
                        extra=("hearts",))),
    ("starsleft1", pose(eyes="side", mouth="grin", front=(90, 90), back=(-20, -40),
                        lean=-3, extra=("stars",))),
    ("starsleft2", pose(eyes="happy", mouth="grin", front=(100, 100), back=(-20, -40),
                        lean=-4, extra=("stars",))),
    ("starsright1", pose(eyes="right", mouth="grin", front=(20, 40), back=(-90, -90),
                         lean=3, extra=("stars",))),
    ("starsright2", pose(eyes="happy", mouth="grin", front=(20, 40), back=(-100, -100),
                         lean=4, extra=("stars",))),
    ("starsup1", pose(eyes="up", mouth="grin", front=(165, 170), back=(-165, -170),
                      bob=-2, extra=("stars",))),
    ("starsup2", pose(eyes="happy", mouth="grin", front=(175, 180), back=(-175, -180),
                      bob=-3, extra=("stars",))),
    ("starsdown1", pose(eyes="down", mouth="grin", front=(40, 10), back=(-40, -10), bob=1,
                        extra=("stars",))),
    ("starsdown2", pose(eyes="happy", mouth="grin", front=(50, 20), back=(-50, -20), bob=2,
                        extra=("stars",))),
]
POSE_INDEX = {name: i for i, (name, _) in enumerate(CUSTOMER_POSES + SHOWY_POSES)}


def poses_of(kind):
    return CUSTOMER_POSES + (SHOWY_POSES if TYPES[kind].get("showy") else [])


def pids(*names):
    return [POSE_INDEX[n] for n in names]


def customer_script(baby, showy=False):
    F = []

    def add(name, delay, body):
        F.append((name, delay, body))

    add("Stand", 300, looping(pids("stand1", "stand1", "stand1", "stand1", "stand1",
                                   "stand2")))
    add("StandUnhappy", 360, looping(pids("unhappy1", "unhappy2")))
    add("StandMad", 200, looping(pids("mad1", "mad2")))
    add("StandRollover", 260, looping(pids("hello1", "hello2")))
    add("ReadMenu", 500, looping(pids("read1", "read1", "read2")))
    add("CallWaiter", 200, looping(pids("call1", "call2")))
    add("Eat", 220, looping(pids("eat1", "eat2")))
    add("Idle", 450, looping(pids("idle1", "idle1", "idle2", "idle2")))
    add("IdleSad", 600, looping(pids("sad1", "sad2")))
    add("PreFood", 180, looping(pids("prefood1", "prefood2")))
    add("Leave1", 180, times(4, pids("cheer1", "cheer2")) + [frame_list(pids("cheer1"))])
    add("Leave2", 130, times(7, pids("walk1", "walk2", "walk3", "walk4")))
    add("Ditch1", 110, times(4, pids("stomp1", "stomp2", "stomp3", "stomp4")))
    add("SitAngry", 140, times(5, pids("sitangry1", "sitangry2")))
    for side in ("Left", "Right", "Up", "Down"):
        key = "buzz" + side.lower()
        add("Buzz%sMad" % side, 140, times(5, pids(key + "1", key + "2")))
    add("LeanIn", 900, [frame_list(pids("leanin", "leanin"))])
    add("CameraSmile", 1200, [frame_list(pids("camera"))])
    add("Drink", 420, times(2, pids("drink1", "drink2")))
    add("StarStruck", 160, times(6, pids("starstruck1", "starstruck2")))
    if showy:
        for side in ("Left", "Right", "Up", "Down"):
            key = side.lower()
            add("Flirt" + side, 200, times(4, pids("flirt%s1" % key, "flirt%s2" % key)))
            add("ShootStars" + side, 120, times(3, pids("stars%s1" % key, "stars%s2" % key)))
    if baby:
        # Holding the baby on her lap: the same poses; the baby is drawn in her arms.
        for name in ("ReadMenu", "CallWaiter", "Eat", "Idle", "IdleSad", "PreFood",
                     "StarStruck", "Drink", "SitAngry"):
            F.append((name + "_Baby", 16, ["%s();" % name]))
    return script_of(F)


def draw_customer(c, kind, p, with_baby=False):
    """One customer frame; the context's origin is the registration point."""
    t = TYPES[kind]
    s = t["scale"]
    skin, hair = t["skin"], t["hair"]
    w = t["width"]
    bob = p["bob"]
    lean = p["lean"]
    hip_y = HIP
    shoulder_y = hip_y - 38 * s + bob
    child = t.get("child", False)
    head_r = 17 * (1.15 if child else 1.0) * (1.0 if child else s)
    head_y = shoulder_y - head_r + 3 + (3 if kind == "elder" else 0)
    head_x = lean * 1.5 + (-3 if kind == "elder" else 0)
    if p["legs"] is not None:
        draw_walking_legs(c, kind, p["legs"], s)
    # The back arm first, behind the body.
    back = arm_points((w - 4 + lean, shoulder_y + 4), p["back"][0], p["back"][1],
                      (15 * s, 14 * s))
    limb(c, back, 7 * s, darker(skin, 0.08))
    dot(c, back[2][0], back[2][1], 4.2 * s, darker(skin, 0.08))
    draw_body(c, kind, t, s, w, shoulder_y, hip_y, lean)
    draw_head(c, kind, t, p, head_x, head_y, head_r)
    if with_baby:
        pass
    if t.get("gear") == "camera":
        draw_camera(c, lean, shoulder_y + 12 * s)
    front = arm_points((-w + 4 + lean, shoulder_y + 4), p["front"][0], p["front"][1],
                       (15 * s, 14 * s))
    limb(c, front, 7 * s, skin)
    dot(c, front[2][0], front[2][1], 4.4 * s, skin)
    # Sleeve caps in the tint key over the shoulders.
    for x in (-w + 5 + lean, w - 5 + lean):
        if t["dress"] in ("tunic", "dress", "robe") or x < 0:
            ellipse(c, x, shoulder_y + 5, 6 * s, 5 * s)
            c.set_source_rgb(*KEY_SHADE)
            c.fill()
    for extra in p["extra"]:
        draw_extra(c, extra, head_x, head_y, head_r, front[2])


def draw_walking_legs(c, kind, phase, s):
    """Legs of the whole figure: standing, or one of four walking phases."""
    t = TYPES[kind]
    skin = t["skin"]
    length = 64 - HIP
    if phase == "stand":
        steps = ((-7, 0), (7, 0))
    else:
        swing = (10, 0, -10, 0)[phase]
        lift = (0, 3, 0, 3)[phase]
        steps = ((-6 + swing, lift if phase == 1 else 0), (6 - swing, lift if phase == 3 else 0))
    for i, (dx, up) in enumerate(steps):
        top = (dx * 0.3 + (-5 if i == 0 else 5), HIP - 2)
        foot = (dx + (-5 if i == 0 else 5), HIP + length - 6 - up)
        limb(c, [top, foot], 8 * s, skin if i == 0 else darker(skin, 0.08))
        # A fur wrap round the calf, in the key.
        ellipse(c, foot[0], foot[1] - 8, 5.5 * s, 4)
        c.set_source_rgb(*KEY_SHADE)
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.5)

        def sandal(cc, fx=foot[0], fy=foot[1]):
            rounded_rect(cc, fx - 9, fy - 2, 14, 7, 3)
        shape(c, sandal, WOOD_DARK, highlight=False)


def draw_body(c, kind, t, s, w, top, hip, lean):
    dress = t["dress"]
    bottom = hip + (6 if dress in ("tunic", "sash") else 12 if dress == "dress" else 16)

    def torso(cc):
        cc.new_path()
        cc.move_to(-w + 3 + lean, top + 2)
        cc.curve_to(-w - 2 + lean, top + 14, -w - 1, bottom - 10, -w - 3, bottom)
        # A ragged fur hem.
        steps = 6
        for i in range(steps):
            x0 = -w - 3 + (2 * w + 6) * (i + 0.5) / steps
            x1 = -w - 3 + (2 * w + 6) * (i + 1) / steps
            cc.line_to(x0, bottom + 4)
            cc.line_to(x1, bottom)
        cc.curve_to(w + 1, bottom - 10, w + 2 + lean, top + 14, w - 3 + lean, top + 2)
        cc.curve_to(w / 2 + lean, top - 3, -w / 2 + lean, top - 3, -w + 3 + lean, top + 2)
        cc.close_path()
    shape(c, torso, KEY, shadow=0)
    # Fur spots in the darker key.
    for fx, fy in ((-0.45, 0.35), (0.35, 0.55), (-0.1, 0.8), (0.5, 0.15)):
        ellipse(c, fx * w + lean * 0.5, top + (bottom - top) * fy, 3.2 * s, 2.4 * s)
        c.set_source_rgb(*KEY_DEEP)
        c.fill()
    if dress == "sash":
        # A bare shoulder and a fur sash across the chest.
        c.new_path()
        c.move_to(w - 2 + lean, top + 3)
        c.curve_to(w / 3, top + 1, 0, top + 2, -w / 3 + lean, top + 8)
        c.line_to(w - 2 + lean, top + 14)
        c.close_path()
        c.set_source_rgb(*t["skin"])
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.5)
        for i in range(4):
            dot(c, -w / 2 + i * w / 3, top + 12 + i * 2, 2.4, BONE, None)
    if dress == "robe":
        c.move_to(0, top + 2)
        c.line_to(0, bottom)
        stroke(c, KEY_DEEP, 2)
    if dress == "dress":
        c.move_to(-w + 2, hip - 4)
        c.line_to(w - 2, hip - 4)
        stroke(c, KEY_DEEP, 3)
    # A belt of rope.
    if dress in ("tunic", "sash"):
        c.move_to(-w - 1, hip - 6)
        c.curve_to(-w / 2, hip - 4, w / 2, hip - 4, w + 1, hip - 6)
        stroke(c, WOOD_DARK, 3)


def draw_head(c, kind, t, p, x, y, r):
    skin, hair = t["skin"], t["hair"]
    y += p["bob"] * 0.5
    c.save()
    c.translate(x, y)
    c.rotate(math.radians(p["tilt"]))
    hairdo = t["hairdo"]
    # Hair behind the head.
    if hairdo == "long":
        def back_hair(cc):
            cc.new_path()
            cc.move_to(-r - 2, -2)
            cc.curve_to(-r - 6, r + 10, -r + 2, r + 16, -r + 8, r + 14)
            cc.line_to(r - 8, r + 14)
            cc.curve_to(r - 2, r + 16, r + 6, r + 10, r + 2, -2)
            cc.close_path()
        shape(c, back_hair, hair)
    if hairdo == "bun":
        shape(c, lambda cc: ellipse(cc, 0, -r - 4, r * 0.55, r * 0.45), hair)
    # Ears and face.
    for ex in (-r + 1, r - 1):
        dot(c, ex, 2, 4, darker(skin, 0.05))
    shape(c, lambda cc: ellipse(cc, 0, 0, r, r * 1.02), skin)
    # Cheeks.
    for cx in (-r * 0.55, r * 0.55):
        ellipse(c, cx, r * 0.35, 3.2, 2.2)
        c.set_source_rgba(*BLUSH, 0.45)
        c.fill()
    draw_eyes(c, p["eyes"], r)
    draw_brows(c, p["brows"], r, hairdo == "bald")
    # Nose.
    c.arc(-1, r * 0.18, 2.4, 0.3 * math.pi, 1.2 * math.pi)
    stroke(c, darker(skin, 0.35), 1.4)
    draw_beard(c, t["beard"], r, hair, p["mouth"])
    draw_mouth(c, p["mouth"], r)
    draw_hair_front(c, hairdo, r, hair)
    draw_head_gear(c, t.get("gear"), p["eyes"], r)
    c.restore()


def draw_camera(c, x, y):
    """A camera hung on the chest: the tourist's mark."""
    c.move_to(x - 9, y - 12)
    c.line_to(x, y - 2)
    c.line_to(x + 9, y - 12)
    stroke(c, CHARCOAL, 1.4)
    shape(c, lambda cc: rounded_rect(cc, x - 8, y - 4, 16, 11, 2), rgb("4A4A52"))
    dot(c, x, y + 1.5, 3.6, rgb("9AB8D8"))
    dot(c, x + 5, y - 2, 1.2, WHITE, None)


def draw_head_gear(c, gear, eyes, r):
    """What marks a guest of the optional stations, drawn in the head's frame."""
    if gear == "sunglasses":
        for ex in (-r * 0.38, r * 0.38):
            shape(c, lambda cc, x=ex: rounded_rect(cc, x - 5, -r * 0.12 - 3.5, 10, 7, 3),
                  rgb("1E1A18"), width=1.2, highlight=False)
        c.move_to(-r * 0.38 + 5, -r * 0.12 - 1)
        c.line_to(r * 0.38 - 5, -r * 0.12 - 1)
        stroke(c, CHARCOAL, 1.6)
        dot(c, -r * 0.38 - 2, -r * 0.12 - 1.5, 1.0, WHITE, None)
    elif gear == "phone":
        # Held to the ear.
        c.save()
        c.translate(r + 2, -2)
        c.rotate(0.25)
        shape(c, lambda cc: rounded_rect(cc, -3, -8, 6, 14, 1.5), rgb("3C3C44"), width=1.2,
              highlight=False)
        c.rectangle(-2, -6, 4, 8)
        c.set_source_rgb(*rgb("7FD0E8"))
        c.fill()
        c.restore()
    elif gear == "flower":
        for i in range(5):
            a = 2 * math.pi * i / 5
            dot(c, -r * 0.7 + 3.2 * math.cos(a), -r * 0.7 + 3.2 * math.sin(a), 2.6,
                rgb("E86A9A"), CHARCOAL)
        dot(c, -r * 0.7, -r * 0.7, 1.8, MUSTARD, None)
    elif gear == "rose":
        c.move_to(r * 0.2, r * 0.55)
        c.line_to(r * 0.9, r * 0.75)
        stroke(c, rgb("3D8A3A"), 1.6)
        dot(c, r * 0.95, r * 0.75, 3.0, rgb("D22B3A"))
    elif gear == "lashes":
        if eyes in ("open", "side", "right", "up", "down", "sad"):
            for side in (-1, 1):
                ex = side * r * 0.38
                for k in (-1, 0, 1):
                    c.move_to(ex + k * 2, -r * 0.12 - 3.8)
                    c.line_to(ex + k * 3, -r * 0.12 - 6.5)
                    stroke(c, CHARCOAL, 1.0)
    elif gear == "tiara":
        c.new_path()
        c.move_to(-r * 0.6, -r * 0.82)
        for i, h in enumerate((4, 7, 10, 7, 4)):
            x = -r * 0.6 + r * 1.2 * (i + 0.5) / 5
            c.line_to(x, -r * 0.82 - h)
            c.line_to(-r * 0.6 + r * 1.2 * (i + 1) / 5, -r * 0.86)
        c.close_path()
        c.set_source_rgb(*MUSTARD)
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.2)
        dot(c, 0, -r * 0.82 - 5, 1.8, rgb("E86A9A"), None)


def draw_eyes(c, eyes, r):
    y = -r * 0.12
    for ex in (-r * 0.38, r * 0.38):
        if eyes in ("open", "side", "down", "angry", "angryright", "angryup", "angrydown",
                    "sad", "right", "up"):
            dx, dy = {"side": (-1.6, 0), "down": (-0.6, 1.6), "angryright": (1.6, 0),
                      "angryup": (0, -1.6), "angrydown": (0, 1.6), "right": (1.6, 0),
                      "up": (0, -1.6)}.get(eyes, (0, 0))
            ellipse(c, ex, y, 3.4, 4.0)
            c.set_source_rgb(*WHITE)
            c.fill_preserve()
            stroke(c, CHARCOAL, 1.2)
            ellipse(c, ex + dx, y + dy + 0.4, 2.0, 2.4)
            c.set_source_rgb(*EYE)
            c.fill()
            dot(c, ex + dx + 0.7, y + dy - 0.6, 0.7, WHITE, None)
        elif eyes == "closed":
            c.move_to(ex - 3, y + 0.5)
            c.curve_to(ex - 1, y + 2.5, ex + 1, y + 2.5, ex + 3, y + 0.5)
            stroke(c, CHARCOAL, 1.6)
        elif eyes == "happy":
            c.move_to(ex - 3.2, y + 1.5)
            c.curve_to(ex - 1.5, y - 2.5, ex + 1.5, y - 2.5, ex + 3.2, y + 1.5)
            stroke(c, CHARCOAL, 1.8)
        elif eyes == "stars":
            star(c, ex, y, 4.6, MUSTARD)


def draw_brows(c, brows, r, pale):
    if brows is None:
        return
    colour = rgb("9A948C") if pale else CHARCOAL
    y = -r * 0.45
    for side in (-1, 1):
        ex = side * r * 0.38
        if brows == "angry":
            c.move_to(ex - side * 4, y - 2.5)
            c.line_to(ex + side * 3, y + 1.5)
        elif brows == "sad":
            c.move_to(ex - side * 4, y + 1.5)
            c.line_to(ex + side * 3, y - 2)
        else:
            c.move_to(ex - 3.5, y - 1)
            c.curve_to(ex - 1, y - 4, ex + 1, y - 4, ex + 3.5, y - 1)
        stroke(c, colour, 2.2)


def draw_mouth(c, mouth, r):
    y = r * 0.5
    if mouth == "smile":
        c.arc(0, y - 3, 5, 0.2 * math.pi, 0.8 * math.pi)
        stroke(c, CHARCOAL, 1.8)
    elif mouth == "grin":
        c.new_path()
        c.move_to(-6, y - 1.5)
        c.curve_to(-4, y + 6, 4, y + 6, 6, y - 1.5)
        c.close_path()
        c.set_source_rgb(*rgb("8C2F2A"))
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.5)
        c.rectangle(-4, y - 1.6, 8, 2)
        c.set_source_rgb(*WHITE)
        c.fill()
    elif mouth == "flat":
        c.move_to(-4, y)
        c.line_to(4, y)
        stroke(c, CHARCOAL, 1.8)
    elif mouth == "frown":
        c.arc(0, y + 4, 4.5, 1.2 * math.pi, 1.8 * math.pi)
        stroke(c, CHARCOAL, 1.8)
    elif mouth in ("open", "shout", "o"):
        rx, ry = {"open": (3.6, 3.2), "shout": (4.6, 4.4), "o": (2.4, 2.6)}[mouth]
        ellipse(c, 0, y + 0.5, rx, ry)
        c.set_source_rgb(*rgb("8C2F2A"))
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.5)
    elif mouth == "chew":
        c.move_to(-5, y)
        c.curve_to(-2, y + 3, 2, y - 3, 5, y)
        stroke(c, CHARCOAL, 1.8)


def draw_beard(c, beard, r, hair, mouth):
    if beard == "stubble":
        for i in range(9):
            a = math.pi * (0.15 + 0.7 * i / 8)
            dot(c, math.cos(a) * r * 0.72, r * 0.3 + math.sin(a) * r * 0.45, 0.8,
                darker(hair, 0.1), None)
    elif beard == "long":
        def b(cc):
            cc.new_path()
            cc.move_to(-r * 0.8, r * 0.2)
            cc.curve_to(-r * 0.8, r * 1.3, -r * 0.2, r * 1.9, 0, r * 2.0)
            cc.curve_to(r * 0.2, r * 1.9, r * 0.8, r * 1.3, r * 0.8, r * 0.2)
            cc.curve_to(r * 0.4, r * 0.6, -r * 0.4, r * 0.6, -r * 0.8, r * 0.2)
            cc.close_path()
        shape(c, b, hair)
        # Moustache.
        for side in (-1, 1):
            ellipse(c, side * 4, r * 0.32, 5, 2.4)
            c.set_source_rgb(*darker(hair, 0.05))
            c.fill_preserve()
            stroke(c, CHARCOAL, 1.2)


def draw_hair_front(c, hairdo, r, hair):
    if hairdo == "bushy":
        def h(cc):
            cc.new_path()
            cc.move_to(-r - 2, 0)
            for i in range(8):
                a0 = math.pi + math.pi * i / 8
                a1 = math.pi + math.pi * (i + 1) / 8
                am = (a0 + a1) / 2
                cc.curve_to(math.cos(a0) * (r + 7), math.sin(a0) * (r + 7) - 2,
                            math.cos(am) * (r + 8), math.sin(am) * (r + 8) - 3,
                            math.cos(a1) * (r + 2), math.sin(a1) * (r + 2) - 2)
            cc.curve_to(r * 0.6, -r * 0.55, -r * 0.6, -r * 0.45, -r - 2, 0)
            cc.close_path()
        shape(c, h, hair)
    elif hairdo in ("long", "bun"):
        def h(cc):
            cc.new_path()
            cc.move_to(-r - 1, 2)
            cc.curve_to(-r - 2, -r * 1.2, r + 2, -r * 1.3, r + 1, 2)
            cc.curve_to(r * 0.5, -r * 0.7, -r * 0.2, -r * 0.55, -r * 0.5, -r * 0.3)
            cc.curve_to(-r * 0.7, -r * 0.1, -r * 0.9, 0, -r - 1, 2)
            cc.close_path()
        shape(c, h, hair)
        if hairdo == "long":
            # A bone hair clip.
            c.save()
            c.translate(r * 0.55, -r * 0.75)
            c.rotate(-0.5)
            shape(c, lambda cc: rounded_rect(cc, -6, -1.5, 12, 3, 1.5), BONE, width=1.2,
                  highlight=False)
            for bx in (-6, 6):
                dot(c, bx, -1.5, 2, BONE, CHARCOAL)
                dot(c, bx, 1.5, 2, BONE, CHARCOAL)
            c.restore()
        else:
            for side in (-1, 1):
                dot(c, side * (r - 0.5), r * 0.45, 2.2, MUSTARD)
    elif hairdo == "tuft":
        def h(cc):
            cc.new_path()
            cc.move_to(-r * 0.9, -r * 0.4)
            cc.curve_to(-r * 0.6, -r * 1.3, r * 0.6, -r * 1.3, r * 0.9, -r * 0.4)
            cc.curve_to(r * 0.3, -r * 0.75, -r * 0.3, -r * 0.75, -r * 0.9, -r * 0.4)
            cc.close_path()
            cc.move_to(-2, -r * 1.0)
            cc.curve_to(-6, -r * 1.6, 2, -r * 1.8, 4, -r * 1.5)
            cc.curve_to(1, -r * 1.4, 2, -r * 1.2, 3, -r * 0.95)
            cc.close_path()
        shape(c, h, hair)
    elif hairdo == "band":
        def h(cc):
            cc.new_path()
            cc.move_to(-r - 1, -2)
            cc.curve_to(-r - 1, -r * 1.25, r + 1, -r * 1.25, r + 1, -2)
            cc.curve_to(r * 0.3, -r * 0.6, -r * 0.3, -r * 0.6, -r - 1, -2)
            cc.close_path()
        shape(c, h, hair)
        c.move_to(-r, -r * 0.42)
        c.curve_to(-r * 0.4, -r * 0.62, r * 0.4, -r * 0.62, r, -r * 0.42)
        stroke(c, CHARCOAL, 5.5)
        c.move_to(-r, -r * 0.42)
        c.curve_to(-r * 0.4, -r * 0.62, r * 0.4, -r * 0.62, r, -r * 0.42)
        stroke(c, TERRACOTTA, 3.5)
        # A feather behind the band.
        c.save()
        c.translate(r * 0.8, -r * 0.7)
        c.rotate(0.5)

        def feather(cc):
            cc.new_path()
            cc.move_to(0, 2)
            cc.curve_to(-5, -6, -3, -16, 0, -20)
            cc.curve_to(3, -16, 5, -6, 0, 2)
            cc.close_path()
        shape(c, feather, MUSTARD, width=1.4)
        c.move_to(0, 1)
        c.line_to(0, -18)
        stroke(c, WOOD_DARK, 1)
        c.restore()
    elif hairdo == "bald":
        for side in (-1, 1):
            def tuft(cc, sd=side):
                ellipse(cc, sd * (r - 1), -r * 0.25, r * 0.35, r * 0.45)
            shape(c, tuft, hair, highlight=False)
        c.arc(-r * 0.3, -r * 0.65, r * 0.22, math.pi, 1.7 * math.pi)
        c.set_source_rgba(1, 1, 1, 0.5)
        c.set_line_width(2)
        c.stroke()


def draw_extra(c, extra, hx, hy, r, hand):
    if extra == "steam":
        for side in (-1, 1):
            x = hx + side * (r + 6)
            c.move_to(x, hy - r + 2)
            c.curve_to(x + side * 3, hy - r - 4, x - side * 3, hy - r - 8, x + side * 1,
                       hy - r - 13)
            stroke(c, rgb("8A847C"), 2.2)
    elif extra == "sweat":
        c.new_path()
        x, y = hx + r * 0.85, hy - r * 0.55
        c.move_to(x, y - 5)
        c.curve_to(x + 4, y + 1, x + 3, y + 4, x, y + 4)
        c.curve_to(x - 3, y + 4, x - 4, y + 1, x, y - 5)
        c.close_path()
        c.set_source_rgb(*rgb("8EC9E8"))
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.2)
    elif extra == "hearts":
        for dx, dy, sz in ((-r - 8, -r - 2, 4.5), (r + 9, -r - 8, 3.6)):
            heart_path(c, hx + dx, hy + dy, sz)
            c.set_source_rgb(*rgb("E0413A"))
            c.fill_preserve()
            stroke(c, CHARCOAL, 1.2)
    elif extra == "stars":
        for dx, dy, sz in ((-r - 9, -r + 2, 4.5), (r + 8, -r - 6, 4), (r + 2, -r - 16, 3)):
            star(c, hx + dx, hy + dy, sz, MUSTARD)
    elif extra == "thumb":
        x, y = hand
        c.move_to(x, y - 3)
        c.line_to(x + 1, y - 9)
        stroke(c, CHARCOAL, 5.5)
        c.move_to(x, y - 3)
        c.line_to(x + 1, y - 9)
        stroke(c, (0.95, 0.8, 0.65), 3)


def front_hand(kind, pose_name):
    """Where the front hand of a pose is, relative to the registration point."""
    t = TYPES[kind]
    s, w = t["scale"], t["width"]
    p = CUSTOMER_POSES[POSE_INDEX[pose_name]][1]
    shoulder_y = HIP - 38 * s + p["bob"]
    return arm_points((-w + 4 + p["lean"], shoulder_y + 4), p["front"][0], p["front"][1],
                      (15 * s, 14 * s))[2]


def customer_anchors(kind):
    s = TYPES[kind]["scale"]
    top = HIP - 38 * s
    # The menu is held by both hands of the reading pose, the cup sits in the drinking hand.
    mx, my = front_hand(kind, "read1")
    cx, cy = front_hand(kind, "drink1")
    anchors = [("sit_offset", 4, -HIP), ("smoke", 4, int(top - 62 * s)),
               ("menu", int(mx + 6), int(my - 8)), ("cup", int(cx + 2), int(cy - 7)),
               ("legs", 0, HIP + 15)]
    if kind == "mom_female":
        anchors.append(("baby", -10, HIP - 6))
    return anchors


def make_customer(out, kind):
    folder = "customers/default/%s" % kind
    poses = poses_of(kind)
    sheet, origins = grid_sheet(poses, CW, CH, 10,
                                lambda c, item: (c.translate(*CREG),
                                                 draw_customer(c, kind, item[1])))
    out.png(folder + "/anim", sheet)
    frames = []
    for i, ((name, _), (x, y)) in enumerate(zip(poses, origins)):
        f = {"name": name, "x": x, "y": y, "w": CW, "h": CH, "regx": CREG[0],
             "regy": CREG[1]}
        if i == 0:
            f["anchors"] = customer_anchors(kind)
        frames.append(f)
    out.anim(folder + "/anim", "anim.png", (sheet.get_width(), sheet.get_height()), frames,
             customer_script(kind == "mom_female", TYPES[kind].get("showy", False)),
             reg=CREG)
    make_legs(out, folder, kind)
    if kind == "mom_female":
        make_baby(out, folder)
    return sheet


LEGS_W, LEGS_H = 44, 34


def draw_legs(c, kind, tint):
    """The seated or waiting figure's legs, the top at the hips: skin and sandals, or the tint
    layer (the fur wraps, in white to take the customer's colour)."""
    t = TYPES[kind]
    s = t["scale"]
    for i, x in enumerate((15, 29)):
        top, foot = (x, 2), (x - 3, 27)
        if tint:
            ellipse(c, foot[0], foot[1] - 8, 5.5 * s, 4)
            c.set_source_rgb(*WHITE)
            c.fill_preserve()
            stroke(c, rgb("B4B4B4"), 1.2)
            continue
        limb(c, [top, foot], 8 * s, t["skin"] if i == 0 else darker(t["skin"], 0.08))
        ellipse(c, foot[0], foot[1] - 8, 5.5 * s, 4)
        c.set_source_rgb(*CHARCOAL)
        c.set_line_width(1.5)
        c.stroke()

        def sandal(cc, fx=foot[0], fy=foot[1]):
            rounded_rect(cc, fx - 9, fy - 2, 14, 7, 3)
        shape(c, sandal, WOOD_DARK, highlight=False)


def make_legs(out, folder, kind):
    for tint in (False, True):
        s, c = surface(LEGS_W, LEGS_H)
        draw_legs(c, kind, tint)
        out.png(folder + ("/legs_tint" if tint else "/legs_base"), s)


BABY = 40


def draw_baby_in_arms(c, happy, step, tint):
    """The baby carried on the lap, wrapped in a blanket: colour art, or the blanket alone in
    white (its tint layer)."""
    cx, cy = BABY / 2, BABY / 2 + 2

    def blanket(cc):
        cc.new_path()
        cc.move_to(cx - 15, cy - 4)
        cc.curve_to(cx - 17, cy + 14, cx + 13, cy + 16, cx + 16, cy + 2)
        cc.curve_to(cx + 12, cy - 6, cx - 8, cy - 10, cx - 15, cy - 4)
        cc.close_path()
    if tint:
        blanket(c)
        c.set_source_rgb(*WHITE)
        c.fill()
        return
    shape(c, blanket, rgb("E8E4DC"))
    bob = (0, -1.5)[step] if happy else (0, 1)[step]
    hx, hy = cx - 5, cy - 8 + bob
    shape(c, lambda cc: ellipse(cc, hx, hy, 9, 8.5), rgb("F1C9A5"))
    c.move_to(hx - 2, hy - 8)
    c.curve_to(hx, hy - 12, hx + 3, hy - 11, hx + 2, hy - 8)
    stroke(c, rgb("B5532F"), 1.6)
    for ex in (-3.2, 3.2):
        if happy:
            c.arc(hx + ex, hy, 1.8, math.pi, 2 * math.pi)
            stroke(c, CHARCOAL, 1.3)
        else:
            c.move_to(hx + ex - 2, hy - 0.5)
            c.line_to(hx + ex + 2, hy + 0.5 if ex < 0 else hy - 1.5)
            stroke(c, CHARCOAL, 1.3)
    if happy:
        c.arc(hx, hy + 3, 2.6, 0.15 * math.pi, 0.85 * math.pi)
        stroke(c, CHARCOAL, 1.3)
    else:
        ellipse(c, hx, hy + 4, 2.2, 2.0 + step)
        c.set_source_rgb(*rgb("8C2F2A"))
        c.fill()
        ellipse(c, hx + 5, hy + 2 + step * 2, 1.2, 1.8)
        c.set_source_rgb(*rgb("8EC9E8"))
        c.fill()


def make_baby(out, folder):
    states = ((True, 0), (True, 1), (False, 0), (False, 1))
    for tint in (False, True):
        s, c = surface(BABY * 4, BABY)
        for i, (happy, step) in enumerate(states):
            c.save()
            c.translate(i * BABY, 0)
            draw_baby_in_arms(c, happy, step, tint)
            c.restore()
        out.png(folder + ("/baby_tint" if tint else "/baby_base"), s)
    frames = [{"name": n, "x": i * BABY, "y": 0, "w": BABY, "h": BABY, "regx": BABY // 2,
               "regy": BABY // 2} for i, n in enumerate(("happy1", "happy2", "sad1", "sad2"))]
    script = script_of([("Happy", 420, looping([0, 1])), ("Sad", 170, looping([2, 3])),
                        ("DoAnim", 16, ["Happy();"])])
    out.anim(folder + "/baby", "baby_base.png", (BABY * 4, BABY), frames, script,
             reg=(BABY // 2, BABY // 2))


def make_scratch(out):
    # The scratch the customer animations tint into: transparent, as large as any frame.
    s, _ = surface(128, 192)
    out.png("customers/scratchanim", s)


# =============================================================================================
# The waitress: a base body and clothing layers drawn on one canvas, frame for frame. A cell
# of 72 x 104; the registration point (her position) at (36, 76), 20 px above her feet.

YW, YH = 72, 104
YREG = (36, 76)
FEET = 20

# Frames: (name, view, arms, legs, extra). view: front, side, back. arms: (right upper,
# right fore, left upper, left fore) in degrees from down, positive towards smaller x
# (the figure's right hand is on the picture's left). legs: walking phase 0..3 or None.
YOZ_FRAMES = []
YOZ_ANIMS = []


def yoz_anim(name, delay, frames, loop, order=None):
    """order: the frames' indices in the order shown, when not each once in turn."""
    start = len(YOZ_FRAMES)
    for f in frames:
        YOZ_FRAMES.append(f)
    ids = [start + i for i in (order or range(len(frames)))]
    YOZ_ANIMS.append((name, delay, ids, loop))


def Y(view="front", arms=(8, 12, -8, -12), legs=None, eyes="open", mouth="smile", bob=0,
      extra=(), hands=None):
    return dict(view=view, arms=arms, legs=legs, eyes=eyes, mouth=mouth, bob=bob,
                extra=extra, hands=hands)


# Carrying: the right hand (hand1) holds a tray out at shoulder height to the picture's left,
# the left hand (hand2) to the right.
ONE = (75, 150)
ONE_L = (-75, -150)


def build_yoz_frames():
    # Played once, ending on an open-eyed stand that she holds: the idles come only once it
    # has ended. Its third frame is the head shot's.
    yoz_anim("IdleForward", 260, [Y(), Y(bob=1), Y(), Y(eyes="closed")], False,
             order=[0, 1, 2, 3, 2])
    yoz_anim("OneHandForward", 300, [Y(arms=ONE + (-8, -12)), Y(arms=ONE + (-8, -12), bob=1)],
             True)
    yoz_anim("TwoHandForward", 300, [Y(arms=ONE + ONE_L), Y(arms=ONE + ONE_L, bob=1)], True)
    swing = ((25, 35, -25, -35), (5, 10, -5, -10), (-25, -15, 25, 15), (-5, -10, 5, 10))
    for view, name in (("front", "Forward"), ("side", "Sideways"), ("back", "Backward")):
        yoz_anim("Walk" + name, 110,
                 [Y(view=view, arms=swing[i], legs=i, bob=(0, -1, 0, -1)[i]) for i in range(4)],
                 True)
    for view, name in (("front", "Forward"), ("side", "Sideways"), ("back", "Backward")):
        yoz_anim("OneHandWalk" + name, 110,
                 [Y(view=view, arms=ONE + swing[i][2:], legs=i, bob=(0, -1, 0, -1)[i])
                  for i in range(4)], True)
    for view, name in (("front", "Forward"), ("side", "Sideways"), ("back", "Backward")):
        yoz_anim("TwoHandWalk" + name, 110,
                 [Y(view=view, arms=ONE + ONE_L, legs=i, bob=(0, -1, 0, -1)[i])
                  for i in range(4)], True)
    # Idle1: a stretch; Idle2: a wave; Idle3: hands on hips, tapping a foot.
    yoz_anim("Idle1", 220, [Y(arms=(120, 150, -120, -150), eyes="closed", mouth="o"),
                            Y(arms=(165, 190, -165, -190), eyes="closed", mouth="o", bob=-2),
                            Y(arms=(120, 150, -120, -150), eyes="happy")], False)
    yoz_anim("Idle2", 180, [Y(arms=(8, 12, -150, -170), mouth="grin"),
                            Y(arms=(8, 12, -140, -200), mouth="grin"),
                            Y(arms=(8, 12, -150, -170), mouth="grin", eyes="happy")], False)
    yoz_anim("Idle3", 200, [Y(arms=(45, -60, -45, 60), mouth="flat", eyes="side"),
                            Y(arms=(45, -60, -45, 60), mouth="flat", eyes="side", extra=("tap",)),
                            Y(arms=(45, -60, -45, 60), mouth="smile")], False)
    yoz_anim("TransToIdleForwardUpper", 140,
             [Y(arms=(20, 40, -20, -40), eyes="happy"), Y(arms=(10, 20, -10, -20))], False)
    yoz_anim("Podium", 240, [Y(arms=(60, 100, -8, -12), mouth="grin"),
                             Y(arms=(70, 120, -8, -12), mouth="open"),
                             Y(arms=(60, 100, -8, -12), mouth="grin", eyes="happy")], False)
    yoz_anim("PodiumDone", 260, [Y(arms=(20, 40, -20, -40), eyes="happy", bob=2),
                                 Y(eyes="happy")], False)
    yoz_anim("Phone", 300, [Y(view="side", arms=(150, 215, -8, -12), mouth="open",
                              extra=("phone",)),
                            Y(view="side", arms=(150, 215, -8, -12), mouth="smile",
                              extra=("phone",))], True)


build_yoz_frames()


def yoz_geometry(f):
    bob = f["bob"]
    return dict(hip=-12 + bob * 0.5, shoulder=-40 + bob, head=-55 + bob, r=14)


def yoz_arms(f):
    g = yoz_geometry(f)
    sh = g["shoulder"] + 4
    a = f["arms"]
    if f["view"] == "side":
        right = arm_points((1, sh), -a[0] * 0.6 if f["extra"] != ("phone",) else -a[0],
                           -a[1] * 0.6 if f["extra"] != ("phone",) else -a[1], (13, 12))
        left = arm_points((-1, sh), -a[2] * 0.6, -a[3] * 0.6, (13, 12))
        if f["arms"][0] == ONE[0]:
            right = arm_points((1, sh), -80, -95, (13, 12))
        if f["arms"][2] == ONE_L[0]:
            left = arm_points((-1, sh), -70, -85, (13, 12))
        return right, left
    right = arm_points((-11, sh), a[0], a[1], (13, 12))
    left = arm_points((11, sh), a[2], a[3], (13, 12))
    return right, left


def yoz_legs(f):
    """(hip, foot) of the two legs."""
    g = yoz_geometry(f)
    hip = g["hip"]
    phase = f["legs"]
    if phase is None:
        tap = 3 if "tap" in f["extra"] else 0
        return [((-5, hip), (-6, FEET - 4)), ((5, hip), (6, FEET - 4 - tap))]
    if f["view"] == "side":
        sw = (9, 0, -9, 0)[phase]
        lift = (0, 3, 0, 3)[phase]
        return [((0, hip), (sw, FEET - 4 - (lift if phase == 1 else 0))),
                ((0, hip), (-sw, FEET - 4 - (lift if phase == 3 else 0)))]
    lift = (0, 4, 0, 0)[phase], (0, 0, 0, 4)[phase]
    spread = (1, 0, -1, 0)[phase]
    return [((-5, hip), (-6 - spread, FEET - 4 - lift[0])),
            ((5, hip), (6 + spread, FEET - 4 - lift[1]))]


def yoz_anchors(f):
    right, left = yoz_arms(f)
    return [("hand1", int(round(right[2][0])), int(round(right[2][1]))),
            ("hand2", int(round(left[2][0])), int(round(left[2][1]))),
            ("shadow", 0, FEET)]


def grandma_part(c, part, f):
    """The grandmother's clothes (look 3), on the waitress's body and canvas: slippers, a long
    skirt, a buttoned cardigan, spectacles and a bun."""
    g = yoz_geometry(f)
    view = f["view"]
    line = NEUTRAL_LINE
    right, left = yoz_arms(f)
    legs = yoz_legs(f)
    hip, sh, hy, r = g["hip"], g["shoulder"], g["head"], g["r"]
    if part == "shoes":
        for leg in legs:
            fx, fy = leg[1]
            toe = 3 if view == "side" else 0
            shape(c, lambda cc: ellipse(cc, fx + toe, fy + 1, 6 if view != "side" else 7.5,
                                        3.2), M_FILL, line, highlight=False)
            if view != "back":
                dot(c, fx + toe * 2, fy - 1, 1.8, M_LIGHT, line)
        return
    if part == "bottom":
        # A long skirt to the ankles, flaring at the hem.
        def skirt(cc):
            cc.new_path()
            cc.move_to(-9, hip - 5)
            cc.line_to(9, hip - 5)
            cc.curve_to(11, hip + 6, 13, FEET - 16, 14, FEET - 9)
            cc.curve_to(5, FEET - 6, -5, FEET - 6, -14, FEET - 9)
            cc.curve_to(-13, FEET - 16, -11, hip + 6, -9, hip - 5)
            cc.close_path()
        shape(c, skirt, M_FILL, line)
        c.move_to(-13, FEET - 12)
        c.curve_to(-5, FEET - 9, 5, FEET - 9, 13, FEET - 12)
        stroke(c, M_SHADE, 2)
        return
    if part == "top":
        w = 7 if view == "side" else 11

        def torso(cc):
            cc.new_path()
            cc.move_to(-w, sh + 1)
            cc.curve_to(-w - 2, sh + 12, -w - 1, hip - 4, -w, hip + 1)
            cc.line_to(w, hip + 1)
            cc.curve_to(w + 1, hip - 4, w + 2, sh + 12, w, sh + 1)
            cc.curve_to(w / 2, sh - 2, -w / 2, sh - 2, -w, sh + 1)
            cc.close_path()
        shape(c, torso, M_FILL, line)
        # Long sleeves to the wrist.
        for arm in (right, left):
            limb(c, [arm[0], arm[1], ((arm[1][0] * 3 + arm[2][0]) / 4,
                                      (arm[1][1] * 3 + arm[2][1]) / 4)], 7, M_SHADE, line)
        if view == "front":
            c.move_to(0, sh + 1)
            c.line_to(0, hip + 1)
            stroke(c, M_SHADE, 1.4)
            for k in range(4):
                dot(c, 2.5, sh + 6 + k * 6, 1.3, M_LIGHT, line)
        return
    if part == "face":
        yoz_part(c, "face", 1, f)
        if view == "back":
            return
        ex = 2 if view == "side" else 0
        # Round spectacles and the lines of a smile.
        for x in ((-5, 5) if view == "front" else (7,)):
            c.arc(x + ex, hy + 0.5, 3.6, 0, 2 * math.pi)
            stroke(c, line, 1.1)
        if view == "front":
            c.move_to(-1.4, hy)
            c.line_to(1.4, hy)
            stroke(c, line, 1.1)
            for side in (-1, 1):
                c.move_to(side * 9, hy + 3)
                c.curve_to(side * 10, hy + 5, side * 9.5, hy + 7, side * 8.5, hy + 8)
                stroke(c, M_SHADE, 1.0)
        return
    if part == "hair":
        # Short curls round the face and a round bun on top.
        if view == "back":
            shape(c, lambda cc: ellipse(cc, 0, hy - 1, r + 1.5, r + 0.5), M_FILL, line)
            shape(c, lambda cc: ellipse(cc, 0, hy - r + 1, 6.5, 6), M_SHADE, line)
            return
        shape(c, lambda cc: ellipse(cc, 0 if view == "front" else -2, hy - r - 2, 6.5, 6),
              M_SHADE, line)

        def cap(cc):
            cc.new_path()
            cc.move_to(-r - 1.5, hy + 2)
            cc.curve_to(-r - 3, hy - r * 1.25, r + 3, hy - r * 1.25, r + 1.5, hy + 1)
            cc.curve_to(r - 2, hy - 6, 4, hy - 9, 0, hy - 8)
            cc.curve_to(-4, hy - 9, -r + 2, hy - 6, -r - 1.5, hy + 2)
            cc.close_path()
        shape(c, cap, M_FILL, line)
        for k in range(5):
            a = math.pi * (1.1 + 0.8 * k / 4)
            c.arc(math.cos(a) * (r - 1), hy - 2 + math.sin(a) * (r - 1), 2.4, 0, 2 * math.pi)
            stroke(c, M_SHADE, 1.0)
        return
    raise ValueError(part)


def yoz_part(c, part, look, f):
    """Draws one layer of one frame: "base" (the skin of arms, legs and neck, and the phone),
    or a clothing layer; look picks the cut (1 the default set, 2 the alternative, 3 the
    grandmother's)."""
    if look == 3:
        grandma_part(c, part, f)
        return
    g = yoz_geometry(f)
    view = f["view"]
    line = NEUTRAL_LINE
    right, left = yoz_arms(f)
    legs = yoz_legs(f)
    hip, sh, hy, r = g["hip"], g["shoulder"], g["head"], g["r"]
    back_arm, front_arm = (left, right)
    if part == "base":
        if view == "side":
            back_arm, front_arm = left, right
        for leg in legs:
            limb(c, list(leg), 6.5, M_SHADE if leg is legs[0] else M_FILL, line)
        limb(c, back_arm, 5.5, M_SHADE, line)
        dot(c, back_arm[2][0], back_arm[2][1], 3.6, M_SHADE, line)
        limb(c, [(0, sh - 6), (0, sh + 2)], 7, M_FILL, line)
        limb(c, front_arm, 5.5, M_FILL, line)
        dot(c, front_arm[2][0], front_arm[2][1], 3.6, M_FILL, line)
        if "phone" in f["extra"]:
            x, y = front_arm[2]
            rounded_rect(c, x - 3, y - 7, 6, 11, 1.5)
            c.set_source_rgb(*rgb("3A3A3A"))
            c.fill()
        return
    if part == "shoes":
        for leg in legs:
            fx, fy = leg[1]
            toe = 3 if view == "side" else 0
            if look == 1:
                shape(c, lambda cc: ellipse(cc, fx + toe, fy + 1.5, 5.5 if view != "side"
                                            else 7, 3.6), M_FILL, line, highlight=False)
            else:
                shape(c, lambda cc: rounded_rect(cc, fx - 5 + toe, fy - 3, 10 + toe, 7, 2.5),
                      M_FILL, line, highlight=False)
                c.move_to(fx - 5 + toe, fy + 2.5)
                c.line_to(fx + 5 + 2 * toe, fy + 2.5)
                stroke(c, M_LIGHT, 1.4)
        return
    if part == "bottom":
        if look == 1:
            # A flared skirt to above the knee.
            def skirt(cc):
                cc.new_path()
                cc.move_to(-9, hip - 4)
                cc.line_to(9, hip - 4)
                cc.curve_to(11, hip + 2, 13, hip + 8, 13, hip + 12)
                cc.curve_to(5, hip + 15, -5, hip + 15, -13, hip + 12)
                cc.curve_to(-13, hip + 8, -11, hip + 2, -9, hip - 4)
                cc.close_path()
            shape(c, skirt, M_FILL, line)
            for x in (-5, 0, 5):
                c.move_to(x * 0.6, hip)
                c.line_to(x * 1.3, hip + 12)
                stroke(c, M_SHADE, 1.2)
        else:
            # Trousers to the calf.
            for leg in legs:
                (x0, y0), (x1, y1) = leg
                kx, ky = x0 + (x1 - x0) * 0.75, y0 + (y1 - y0) * 0.75
                limb(c, [(x0, y0 - 2), (kx, ky)], 9, M_FILL if leg is legs[1] else M_SHADE,
                     line)
            shape(c, lambda cc: rounded_rect(cc, -9.5, hip - 5, 19, 8, 3), M_FILL, line,
                  highlight=False)
        return
    if part == "top":
        def torso(cc):
            cc.new_path()
            cc.move_to(-10, sh + 1)
            cc.curve_to(-12, sh + 12, -11, hip - 6, -9, hip - 2)
            cc.line_to(9, hip - 2)
            cc.curve_to(11, hip - 6, 12, sh + 12, 10, sh + 1)
            cc.curve_to(5, sh - 2, -5, sh - 2, -10, sh + 1)
            cc.close_path()
        if view == "side":
            def torso(cc):
                cc.new_path()
                cc.move_to(-6, sh + 1)
                cc.curve_to(-8, sh + 12, -7, hip - 6, -6, hip - 2)
                cc.line_to(7, hip - 2)
                cc.curve_to(9, hip - 8, 9, sh + 10, 6, sh + 1)
                cc.curve_to(3, sh - 2, -3, sh - 2, -6, sh + 1)
                cc.close_path()
        shape(c, torso, M_FILL, line)
        if look == 2:
            # A striped shirt.
            c.save()
            torso(c)
            c.clip()
            for y in range(int(sh + 6), int(hip), 6):
                c.rectangle(-14, y, 28, 2.5)
            c.set_source_rgb(*M_SHADE)
            c.fill()
            c.restore()
        # Sleeves over the upper arms.
        for arm in (right, left):
            (x0, y0), (x1, y1) = arm[0], arm[1]
            mx, my = x0 + (x1 - x0) * (0.55 if look == 1 else 0.75), \
                y0 + (y1 - y0) * (0.55 if look == 1 else 0.75)
            limb(c, [(x0, y0), (mx, my)], 8 if look == 1 else 7, M_FILL, line)
        if view == "front" and look == 1:
            # A round white-edged collar.
            for side in (-1, 1):
                c.move_to(0, sh + 1)
                c.curve_to(side * 3, sh + 5, side * 7, sh + 4, side * 7, sh)
                stroke(c, M_LIGHT, 2)
        return
    if part == "apron":
        if view == "back":
            c.move_to(-9, hip - 6)
            c.line_to(9, hip - 6)
            stroke(c, M_FILL, 2.4)
            for side in (-1, 1):
                ellipse(c, side * 3.5, hip - 6, 3.5, 2.5)
                c.set_source_rgb(*M_FILL)
                c.fill_preserve()
                stroke(c, line, 1)
            return
        x_off = 3 if view == "side" else 0
        w = 5 if view == "side" else 8

        def apron(cc):
            cc.new_path()
            cc.move_to(-w + x_off, sh + 8)
            cc.line_to(w + x_off, sh + 8)
            cc.line_to(w + 1 + x_off, hip - 5)
            cc.curve_to(w + 3 + x_off, hip + 2, w + 3 + x_off, hip + 8, w + 2 + x_off,
                        hip + 11)
            cc.curve_to(x_off + 3, hip + 13, x_off - 3, hip + 13, -w - 2 + x_off, hip + 11)
            cc.curve_to(-w - 3 + x_off, hip + 8, -w - 3 + x_off, hip + 2, -w - 1 + x_off,
                        hip - 5)
            cc.close_path()
        shape(c, apron, M_FILL, line)
        c.move_to(-w - 1 + x_off, hip - 5)
        c.line_to(w + 1 + x_off, hip - 5)
        stroke(c, M_SHADE, 1.6)
        shape(c, lambda cc: rounded_rect(cc, -4 + x_off, hip + 1, 8, 5, 1.5), M_LIGHT, line,
              highlight=False, width=1)
        return
    if part == "face":
        if view == "back":
            shape(c, lambda cc: ellipse(cc, 0, hy, r, r), M_FILL, line)
            return
        ex = 2 if view == "side" else 0
        for side in ((-1, 1) if view == "front" else (-1,)):
            dot(c, side * (r - 1) if view == "front" else -3, hy + 2, 3.4, M_SHADE, line)
        shape(c, lambda cc: ellipse(cc, ex, hy, r, r), M_FILL, line)
        for cx in ((-7, 7) if view == "front" else (8,)):
            ellipse(c, cx + ex, hy + 5, 2.6, 1.8)
            c.set_source_rgba(*BLUSH, 0.6)
            c.fill()
        eyes = (-5, 5) if view == "front" else (7,)
        for x in eyes:
            x += ex
            y = hy + 0.5
            if f["eyes"] in ("closed", "happy"):
                c.move_to(x - 2.5, y + (0.5 if f["eyes"] == "closed" else 1))
                c.curve_to(x - 1, y + (2 if f["eyes"] == "closed" else -2),
                           x + 1, y + (2 if f["eyes"] == "closed" else -2),
                           x + 2.5, y + (0.5 if f["eyes"] == "closed" else 1))
                stroke(c, EYE, 1.5)
                continue
            dx = -1 if f["eyes"] == "side" else 0
            ellipse(c, x, y, 2.4, 3.0)
            c.set_source_rgb(*WHITE)
            c.fill()
            ellipse(c, x + dx + (0.6 if view == "side" else 0), y + 0.4, 1.6, 2.1)
            c.set_source_rgb(*EYE)
            c.fill()
            dot(c, x + dx + 0.6, y - 0.6, 0.5, WHITE, None)
            if look == 2:
                # Lashes.
                c.move_to(x - 2.6, y - 2.2)
                c.line_to(x - 3.8, y - 3.6)
                c.move_to(x + 2.6, y - 2.2)
                c.line_to(x + 3.8, y - 3.6)
                stroke(c, EYE, 1)
        my = hy + 6
        mx = ex + (4 if view == "side" else 0)
        if f["mouth"] == "smile":
            c.arc(mx, my - 2, 3.4, 0.2 * math.pi, 0.8 * math.pi)
            stroke(c, LIPS, 1.6)
        elif f["mouth"] in ("grin", "open", "o"):
            rx, ry = {"grin": (3.4, 2.4), "open": (2.6, 2.4), "o": (1.8, 2.0)}[f["mouth"]]
            ellipse(c, mx, my, rx, ry)
            c.set_source_rgb(*LIPS)
            c.fill()
        else:
            c.move_to(mx - 2.5, my)
            c.line_to(mx + 2.5, my)
            stroke(c, LIPS, 1.6)
        if look == 2:
            for fx, fy in ((-6, 3), (-4.5, 4.5), (4.5, 4.5), (6, 3)):
                if view == "front":
                    dot(c, fx, hy + fy, 0.6, rgb("9C6A4E"), None)
        return
    if part == "hair":
        if look == 1:
            # Hair gathered in a ponytail.
            if view == "back":
                shape(c, lambda cc: ellipse(cc, 0, hy - 1, r + 1.5, r + 1), M_FILL, line)
                tail = [(0, hy - 6), (2, hy + 8), (0, hy + 16)]
                limb(c, tail, 6, M_SHADE, line)
                dot(c, 0, hy - 4, 2.5, rgb8(217, 105, 59), None)
                return
            tx = -r - 3 if view == "front" else -r - 2
            limb(c, [(tx + 4, hy - 8), (tx - 2, hy + 2), (tx + 1, hy + 12)], 6, M_SHADE, line)

            def cap(cc, sd=view == "side"):
                cc.new_path()
                cc.move_to(-r - 1.5, hy + 3)
                cc.curve_to(-r - 3, hy - r * 1.25, r + 3, hy - r * 1.25, r + 1.5, hy + 1)
                if sd:
                    cc.curve_to(r - 2, hy - 8, r - 8, hy - 9, 2, hy - 9)
                else:
                    cc.curve_to(r - 1, hy - 6, 4, hy - 10, 0, hy - 8)
                    cc.curve_to(-4, hy - 10, -r + 1, hy - 6, -r - 1.5, hy + 3)
                cc.close_path()
            shape(c, cap, M_FILL, line)
        else:
            # Two round buns over a short cap of hair with a side-swept fringe.
            side_y = hy - r * 0.35
            puffs = {"front": ((-r - 1, side_y), (r + 1, side_y)),
                     "back": ((-r - 1, side_y), (r + 1, side_y)),
                     "side": ((-r - 0.5, side_y),)}[view]
            for px, py in puffs:
                shape(c, lambda cc, px=px, py=py: ellipse(cc, px, py, 5.5, 6), M_SHADE, line)
                c.arc(px - 1.5, py - 1.5, 3.2, math.pi, 1.6 * math.pi)
                stroke(c, M_LIGHT, 1.2)
            if view == "back":
                shape(c, lambda cc: ellipse(cc, 0, hy - 1, r + 1.5, r + 0.5), M_FILL, line)
                c.move_to(0, hy - r)
                c.line_to(0, hy + r - 4)
                stroke(c, M_SHADE, 1.2)
                return

            def cap(cc, sd=view == "side"):
                cc.new_path()
                cc.move_to(-r - 1.5, hy + 4)
                cc.curve_to(-r - 3, hy - r * 1.25, r + 3, hy - r * 1.25, r + 1.5, hy + 2)
                if sd:
                    cc.curve_to(r - 1, hy - 7, r - 7, hy - 8, 1, hy - 8)
                    cc.curve_to(-3, hy - 8, -5, hy - 2, -r - 1.5, hy + 4)
                else:
                    # The fringe swept to one side.
                    cc.curve_to(r, hy - 5, r - 2, hy - 7, r - 5, hy - 8)
                    cc.curve_to(2, hy - 6, -4, hy - 6, -r + 2, hy - 3)
                    cc.curve_to(-r + 1, hy - 1, -r, hy + 1, -r - 1.5, hy + 4)
                cc.close_path()
            shape(c, cap, M_FILL, line)
            if view == "front":
                c.move_to(-r + 4, hy - 6)
                c.curve_to(-2, hy - 9, 4, hy - 11, r - 4, hy - 9)
                stroke(c, M_SHADE, 1.2)
        return
    raise ValueError(part)


LAYERS = [("base", "yoz_base", "base", 0),
          ("shoes", "yoz_shoes1", "shoes1", 1), ("bottom", "yoz_bottom1", "bottom1", 1),
          ("top", "yoz_top1", "top1", 1), ("apron", "yoz_apron1", "apron1", 1),
          ("face", "yoz_face1", "face1", 1), ("hair", "yoz_hair1", "hair1", 1),
          ("shoes", "yoz_shoes2", "shoes2", 2), ("bottom", "yoz_bottom2", "bottom2", 2),
          ("top", "yoz_top2", "top2", 2), ("face", "yoz_face3", "face3", 2),
          ("hair", "yoz_hair5", "hair5", 2)]
# The grandmother's outfit: she wears the waitress's base, so none of these files is shared
# with the waitress's or the rivals' sets.
GRANDMA_LAYERS = [("face", "yoz_face8", "face8", 3), ("hair", "yoz_hair12", "hair12", 3),
                  ("shoes", "yoz_shoes12", "shoes12", 3), ("bottom", "yoz_bottom13", "bottom13", 3),
                  ("top", "yoz_top16", "top16", 3)]
PAPERDOLL = "downloads/_default/paperdoll"


def yoz_script():
    F = []
    for name, delay, ids, loop in YOZ_ANIMS:
        F.append((name, delay, looping(ids) if loop else [frame_list(ids)]))
    return script_of(F)


def make_waitress(out):
    sheets = {}
    script = yoz_script()
    for part, folder, stem, look in LAYERS + GRANDMA_LAYERS:
        def draw(c, f, part=part, look=look):
            c.translate(*YREG)
            if f["view"] == "side" and part != "base":
                pass
            yoz_part(c, part, look, f)
        sheet, origins = grid_sheet(YOZ_FRAMES, YW, YH, 14, draw)
        name = "%s/%s/%s" % (PAPERDOLL, folder, stem)
        out.png(name, sheet)
        frames = [{"name": "f%02d" % i, "x": x, "y": y, "w": YW, "h": YH, "regx": YREG[0],
                   "regy": YREG[1], "anchors": yoz_anchors(f)}
                  for i, (f, (x, y)) in enumerate(zip(YOZ_FRAMES, origins))]
        out.anim(name, stem + ".png", (sheet.get_width(), sheet.get_height()), frames, script,
                 reg=YREG)
        sheets[stem] = sheet
        if stem == "base":
            make_preloaded_waitress(out, sheet, frames, script)
    return sheets


def make_preloaded_waitress(out, sheet, frames, script):
    """"yoz/base", the copy of the paper doll's base layer that the start-up preloader keeps
    loaded: the same sheet, frames and script, so the two never differ."""
    out.png("yoz/base", sheet)
    out.anim("yoz/base", "base.png", (sheet.get_width(), sheet.get_height()), frames, script,
             reg=YREG)


# =============================================================================================
# The chef behind the counter, beside the oven: the upper body over the counter's back edge.
# His header registration point is his place on the screen.

CHEF_W, CHEF_H = 64, 76
CHEF_REG = (32, 76)
CHEF_PLACE = (612, 94)


def draw_chef(c, step):
    """step 0..5 stirring and tasting, 6 resting."""
    skin = rgb("E9B88E")
    ox, oy = CHEF_REG
    c.translate(ox, oy)
    stir = math.sin(step / 6 * 2 * math.pi) if step < 6 else 0
    # Body: white jacket.
    def jacket(cc):
        cc.new_path()
        cc.move_to(-20, 0)
        cc.curve_to(-22, -16, -18, -30, -10, -32)
        cc.line_to(10, -32)
        cc.curve_to(18, -30, 22, -16, 20, 0)
        cc.close_path()
    shape(c, jacket, WHITE)
    for y in (-24, -16, -8):
        dot(c, -3, y, 1.6, rgb("C9C2B8"), None)
        dot(c, 4, y, 1.6, rgb("C9C2B8"), None)
    # Neckerchief.
    c.new_path()
    c.move_to(-8, -32)
    c.line_to(8, -32)
    c.line_to(0, -25)
    c.close_path()
    c.set_source_rgb(*TERRACOTTA)
    c.fill_preserve()
    stroke(c, CHARCOAL, 1.4)
    # Head.
    hy = -44
    shape(c, lambda cc: ellipse(cc, 0, hy, 12, 12), skin)
    for ex in (-4.5, 4.5):
        if step == 6 or step == 3:
            c.move_to(ex - 2.5, hy - 1)
            c.curve_to(ex - 1, hy + 1, ex + 1, hy + 1, ex + 2.5, hy - 1)
            stroke(c, CHARCOAL, 1.5)
        else:
            dot(c, ex, hy - 1, 1.8, EYE, None)
    # A round moustache.
    for side in (-1, 1):
        ellipse(c, side * 4.5, hy + 5, 5, 2.6)
        c.set_source_rgb(*rgb("5A3A28"))
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.1)
    c.arc(0, hy + 7, 3, 0.2 * math.pi, 0.8 * math.pi)
    stroke(c, CHARCOAL, 1.3)
    # The toque.
    def toque(cc):
        cc.new_path()
        cc.move_to(-10, hy - 8)
        cc.line_to(-10, hy - 14)
        cc.curve_to(-20, hy - 16, -16, hy - 30, -8, hy - 26)
        cc.curve_to(-6, hy - 34, 6, hy - 34, 8, hy - 26)
        cc.curve_to(16, hy - 30, 20, hy - 16, 10, hy - 14)
        cc.line_to(10, hy - 8)
        cc.close_path()
    shape(c, toque, WHITE)
    c.move_to(-10, hy - 11)
    c.line_to(10, hy - 11)
    stroke(c, rgb("C9C2B8"), 1.2)
    # Arms: one stirring with a big wooden spoon, the other on the hip or lifting a taste.
    hand = (-12 + stir * 6, -14 + abs(stir) * 2)
    limb(c, [(-16, -26), (-20, -16), hand], 7, WHITE)
    dot(c, hand[0], hand[1], 4, skin)
    if step < 6:
        c.move_to(hand[0], hand[1])
        c.line_to(hand[0] + 6 + stir * 3, hand[1] + 14)
        stroke(c, CHARCOAL, 4.5)
        c.move_to(hand[0], hand[1])
        c.line_to(hand[0] + 6 + stir * 3, hand[1] + 14)
        stroke(c, WOOD, 2.5)
    other = (16, -8) if step not in (3, 4) else (8, -36)
    limb(c, [(16, -26), (20, -16), other], 7, WHITE)
    dot(c, other[0], other[1], 4, skin)


def make_chef(out):
    steps = list(range(7))
    sheet, origins = grid_sheet(steps, CHEF_W, CHEF_H, 7, lambda c, s: draw_chef(c, s))
    out.png("people/chef/chef", sheet)
    frames = [{"name": "chef%d" % (i + 1), "x": x, "y": y, "w": CHEF_W, "h": CHEF_H,
               "regx": CHEF_REG[0], "regy": CHEF_REG[1]} for i, (x, y) in enumerate(origins)]
    # gChefSpeed is the time of one frame in ms (the game scales it with the oven's cook
    # time); gChefVisible is 1 while the oven cooks: he stirs, else he rests.
    script = ("gChefSpeed = 120;\n"
              "gChefVisible = gChefVisible or 0;\n\n"
              "function DoAnim()\n"
              "    local ms = gChefSpeed;\n"
              "    if ms < 30 then ms = 30; end\n"
              "    delay(ms);\n"
              "    if gChefVisible == 1 then\n"
              "        frames{1,2,3,4,5,6};\n"
              "    else\n"
              "        frames{7,7,7};\n"
              "    end\n"
              "end\n")
    out.anim("people/chef/chef", "chef.png", (sheet.get_width(), sheet.get_height()), frames,
             script, reg=CHEF_PLACE)
    return sheet


# =============================================================================================
# The phone-called staff: the bus boy (whose art the drink server shares), the hostess at the
# podium and, in the tavern, its hostess and live minstrel. They wear fixed uniforms, not the
# customers' key colours, so they read as staff. One cell of 72 x 104 with the registration
# point at (36, 76), 20 px above the feet, as the waitress; the bus boy's upper and lower body
# are drawn separately at the same point.

SW, SH = 72, 104
SREG = (36, 76)
TAVERN = "downloads/_default/restaurants/medieval"
S_HIP, S_SHOULDER, S_HEAD, S_HEAD_R = -12, -40, -54, 11

STAFF_LOOKS = {
    "busser": {"skin": rgb("EDBE93"), "hair": rgb("4A3426"), "shirt": WHITE,
               "vest": rgb("2E2A27"), "trim": TERRACOTTA, "legs": rgb("3A3A48"),
               "shoes": CHARCOAL, "hat": "cap", "dress": False},
    "hostess": {"skin": rgb("F1C9A5"), "hair": rgb("7A2E22"), "shirt": WHITE,
                "vest": TEAL, "trim": MUSTARD, "legs": TEAL, "shoes": rgb("7A3E6B"),
                "hat": "bun", "dress": True},
    "hostess_tavern": {"skin": rgb("EDBE93"), "hair": rgb("B5532F"), "shirt": CREAM,
                       "vest": rgb("3D6B3A"), "trim": rgb("8E5F33"), "legs": rgb("7A3E2A"),
                       "shoes": WOOD_DARK, "hat": "kerchief", "dress": True},
    "minstrel": {"skin": rgb("D9A277"), "hair": rgb("2E2620"), "shirt": rgb("E8B43A"),
                 "vest": rgb("7A3E6B"), "trim": MUSTARD, "legs": rgb("7A3E6B"),
                 "shoes": WOOD_DARK, "hat": "jester", "dress": False},
    "dancer": {"skin": rgb("F1C9A5"), "hair": rgb("E0A84A"), "shirt": CREAM,
               "vest": rgb("D9693B"), "trim": MUSTARD, "legs": rgb("D9693B"),
               "shoes": WOOD_DARK, "hat": "flower", "dress": True},
}


def staff_hands(view, hands, step):
    """Both hands relative to the registration point: at the sides, or held out carrying."""
    swing = (3, 0, -3, 0)[step % 4]
    if view == "side":
        rest = ((2 + swing, -14), (-2 - swing, -15))
        carry = ((12, -27), (15, -31))
    else:
        rest = ((-15, -14 + swing * 0.5), (15, -14 - swing * 0.5))
        carry = ((-13, -27), (13, -27))
    if hands == 0:
        return rest
    if hands == 1:
        return (carry[0], rest[1])
    return carry


def draw_staff_lower(c, t, view, step):
    swing = (6, 0, -6, 0)[step % 4] if step is not None else 0
    lift = (0, 2, 0, 2)[step % 4] if step is not None else 0
    if view == "side":
        feet = ((swing, 18 - (lift if step in (1,) else 0)), (-swing, 18))
        tops = ((1, S_HIP), (-1, S_HIP))
    else:
        feet = ((-6, 18 - (lift if step == 1 else 0)), (6, 18 - (lift if step == 3 else 0)))
        tops = ((-5, S_HIP), (5, S_HIP))
    for top, foot in zip(tops, feet):
        limb(c, [top, foot], 8, t["legs"] if not t["dress"] else t["skin"])
        shape(c, lambda cc, f=foot: rounded_rect(cc, f[0] - 5 + (2 if view == "side" else 0),
                                                 f[1] - 1, 10, 5, 2), t["shoes"],
              highlight=False)
    if t["dress"]:
        def skirt(cc):
            cc.new_path()
            cc.move_to(-11, S_HIP - 2)
            cc.line_to(-15, 6)
            cc.curve_to(-6, 9, 6, 9, 15, 6)
            cc.line_to(11, S_HIP - 2)
            cc.close_path()
        shape(c, skirt, t["vest"])


def draw_staff_upper(c, t, view, hands, step, face="smile", eyes="open", bob=0):
    skin = t["skin"]
    h1, h2 = staff_hands(view, hands, step if step is not None else 0)
    sy = S_SHOULDER + bob
    back_hand = h2 if view != "side" else h2
    # The far arm first.
    if view == "side":
        limb(c, [(0, sy + 4), ((back_hand[0]) * 0.5, sy + 12), back_hand], 6,
             darker(t["shirt"], 0.12))
        dot(c, back_hand[0], back_hand[1], 3.6, darker(skin, 0.08))
    # Torso: shirt with a vest or a bodice over it.
    w = 10 if view == "side" else 12

    def torso(cc):
        rounded_rect(cc, -w, sy - 2, 2 * w, S_HIP - sy + 6, 6)
    shape(c, torso, t["shirt"])

    def vest(cc):
        cc.new_path()
        cc.move_to(-w, sy + 4)
        cc.line_to(-3 if view == "front" else -w, S_HIP + 4)
        cc.line_to(w if view != "front" else 3, S_HIP + 4)
        cc.line_to(w, sy + 4)
        if view == "front":
            cc.line_to(4, sy + 2)
            cc.line_to(0, sy + 14)
            cc.line_to(-4, sy + 2)
        cc.close_path()
    shape(c, vest, t["vest"], highlight=False)
    if view == "front":
        # A bow tie or a brooch at the collar.
        c.move_to(-5, sy - 1)
        c.line_to(5, sy + 3)
        c.line_to(5, sy - 1)
        c.line_to(-5, sy + 3)
        c.close_path()
        c.set_source_rgb(*t["trim"])
        c.fill_preserve()
        stroke(c, CHARCOAL, 1.0)
    # Arms: the near arm (front and back views draw both).
    arms = [(h1, (-w + 1, sy + 4)), (h2, (w - 1, sy + 4))] if view != "side" else \
        [(h1, (0, sy + 4))]
    for hand, shoulder in arms:
        elbow = ((shoulder[0] + hand[0]) / 2 + (-3 if hand[0] < 0 else 3), (sy + hand[1]) / 2 + 4)
        limb(c, [shoulder, elbow, hand], 6, t["shirt"])
        dot(c, hand[0], hand[1], 3.8, skin)
    # Head.
    hx, hy, r = (2 if view == "side" else 0), S_HEAD + bob, S_HEAD_R
    if t["hat"] == "bun" and view != "side":
        shape(c, lambda cc: ellipse(cc, 0, hy - r - 2, 5, 4), t["hair"])
    shape(c, lambda cc: ellipse(cc, hx, hy, r, r), skin)
    if view == "back":
        shape(c, lambda cc: ellipse(cc, hx, hy - 1, r + 1, r), t["hair"])
    else:
        ex = (3.5,) if view == "side" else (-4, 4)
        for x in ex:
            if eyes == "open":
                ellipse(c, hx + x, hy - 1, 1.6, 2.0)
                c.set_source_rgb(*EYE)
                c.fill()
            else:
                c.move_to(hx + x - 2, hy - 1)
                c.curve_to(hx + x - 1, hy + 1, hx + x + 1, hy + 1, hx + x + 2, hy - 1)
                stroke(c, CHARCOAL, 1.2)
        mx = hx + (4 if view == "side" else 0)
        if face == "grin":
            ellipse(c, mx, hy + 5, 3, 2)
            c.set_source_rgb(*rgb("8C2F2A"))
            c.fill()
        else:
            c.arc(mx, hy + 3, 3, 0.2 * math.pi, 0.8 * math.pi)
            stroke(c, CHARCOAL, 1.4)
        # Hair over the brow.
        c.arc(hx, hy, r, 1.05 * math.pi, 1.95 * math.pi)
        stroke(c, t["hair"], 4)
    hat = t["hat"]
    if hat == "cap":
        shape(c, lambda cc: (cc.new_path(), cc.arc(hx, hy - 3, r, math.pi, 2 * math.pi),
                             cc.close_path()), t["trim"], highlight=False)
        if view != "back":
            shape(c, lambda cc: rounded_rect(cc, hx - (2 if view == "side" else r),
                                             hy - 5, r + (10 if view == "side" else r), 3, 1.5),
                  darker(t["trim"], 0.2), highlight=False)
    elif hat == "kerchief":
        shape(c, lambda cc: (cc.new_path(), cc.arc(hx, hy - 2, r + 1, math.pi, 2 * math.pi),
                             cc.close_path()), t["vest"], highlight=False)
        if view == "front":
            for k in range(3):
                dot(c, -6 + k * 6, hy - 7, 1.2, CREAM, None)
    elif hat == "jester":
        for side, colour in ((-1, t["vest"]), (1, t["shirt"])):
            def horn(cc, sd=side):
                cc.new_path()
                cc.move_to(hx - r, hy - 4)
                cc.curve_to(hx + sd * 4, hy - 2 * r, hx + sd * 14, hy - 2 * r - 2,
                            hx + sd * 18, hy - r - 2)
                cc.curve_to(hx + sd * 8, hy - r - 4, hx + sd * 2, hy - 6, hx + r, hy - 4)
                cc.close_path()
            shape(c, horn, colour, highlight=False)
            dot(c, hx + side * 18, hy - r - 2, 2.4, MUSTARD)
    elif hat == "flower":
        for i in range(5):
            a = 2 * math.pi * i / 5
            dot(c, hx - 6 + 2.6 * math.cos(a), hy - 8 + 2.6 * math.sin(a), 2.2, rgb("E86A9A"))


def draw_lute(c, step):
    c.save()
    c.translate(2, -24)
    c.rotate(-0.6)
    shape(c, lambda cc: ellipse(cc, 0, 0, 10, 8), WOOD)
    dot(c, 0, 0, 2.4, WOOD_DARK, None)
    shape(c, lambda cc: rounded_rect(cc, 8, -2, 18, 4, 1.5), WOOD_DARK, highlight=False)
    for k in (-1, 1):
        c.move_to(-6, k)
        c.line_to(24, k * 0.5)
        stroke(c, CREAM, 0.6)
    c.restore()
    if step % 2:
        star(c, 22, -44, 3, MUSTARD)


BUSSER_UPPER = [  # name, delay, view, hands, steps, loop
    ("IdleForwardUpper", 500, "front", 0, (None, None), True),
    ("ForwardUpper", 130, "front", 0, (0, 1, 2, 3), True),
    ("BackwardUpper", 130, "back", 0, (0, 1, 2, 3), True),
    ("SideUpper", 130, "side", 0, (0, 1, 2, 3), True),
    ("OneHandForwardUpper", 130, "front", 1, (0, 1, 2, 3), True),
    ("OneHandBackwardUpper", 130, "back", 1, (0, 1, 2, 3), True),
    ("OneHandSideUpperWalk", 130, "side", 1, (0, 1, 2, 3), True),
    ("TwoHandForwardUpper", 130, "front", 2, (0, 1, 2, 3), True),
    ("TwoHandBackwardUpper", 130, "back", 2, (0, 1, 2, 3), True),
    ("TwoHandSideUpperWalk", 130, "side", 2, (0, 1, 2, 3), True),
    ("OneHandIdleForwardUpper", 500, "front", 1, (None,), True),
    ("TwoHandIdleForwardUpper", 500, "front", 2, (None,), True),
]
BUSSER_LOWER = [
    ("IdleForwardLower", 500, "front", (None,)),
    ("ForwardLower", 130, "front", (0, 1, 2, 3)),
    ("BackwardLower", 130, "back", (0, 1, 2, 3)),
    ("SideLower", 130, "side", (0, 1, 2, 3)),
]


def staff_sheet(out, name, cells, draw, script, anchors=None):
    """cells: per-frame arguments; draw(c, arg) draws with the origin at the registration
    point; anchors(arg) gives the frame's anchors."""
    sheet, origins = grid_sheet(cells, SW, SH, 10,
                                lambda c, a: (c.translate(*SREG), draw(c, a)))
    out.png(name, sheet)
    frames = []
    for i, (arg, (x, y)) in enumerate(zip(cells, origins)):
        f = {"name": "f%d" % (i + 1), "x": x, "y": y, "w": SW, "h": SH, "regx": SREG[0],
             "regy": SREG[1]}
        if anchors:
            f["anchors"] = anchors(arg)
        frames.append(f)
    out.anim(name, os.path.basename(name) + ".png", (sheet.get_width(), sheet.get_height()),
             frames, script, reg=SREG)
    return sheet


def anims_script(entries):
    """entries: (name, delay, frame ids, loop)."""
    return script_of([(n, d, looping(ids) if loop else [frame_list(ids)])
                      for n, d, ids, loop in entries])


def make_staff(out):
    t = STAFF_LOOKS["busser"]
    # The upper body: every frame carries both hand anchors, where the items are drawn.
    cells, entries = [], []
    for name, delay, view, hands, steps, loop in BUSSER_UPPER:
        ids = []
        for k, step in enumerate(steps):
            ids.append(len(cells))
            cells.append((view, hands, step, "closed" if step is None and k == 1 else "open"))
        if steps == (None, None):
            ids = [ids[0]] * 5 + [ids[1]]
        entries.append((name, delay, ids, loop))

    def hand_anchors(arg):
        view, hands, step, _ = arg
        h1, h2 = staff_hands(view, hands, step or 0)
        return [("hand1", int(h1[0]), int(h1[1]) - 4), ("hand2", int(h2[0]), int(h2[1]) - 4)]
    staff_sheet(out, "people/busser/upper", cells,
                lambda c, a: draw_staff_upper(c, t, a[0], a[1], a[2], eyes=a[3]),
                anims_script(entries), hand_anchors)
    cells, entries = [], []
    for name, delay, view, steps in BUSSER_LOWER:
        ids = []
        for step in steps:
            ids.append(len(cells))
            cells.append((view, step))
        entries.append((name, delay, ids, True))
    staff_sheet(out, "people/busser/lower", cells,
                lambda c, a: draw_staff_lower(c, t, a[0], a[1]), anims_script(entries))
    # The whole figure waiting for work: a glance about and a blink.
    cells = [("open", 0), ("open", 0), ("closed", 0), ("open", -1)]

    def whole(c, a, look=t):
        draw_staff_lower(c, look, "front", None)
        draw_staff_upper(c, look, "front", 0, None, eyes=a[0], bob=a[1])
    staff_sheet(out, "people/busser/idle", cells, whole,
                anims_script([("Idle1", 400, [0, 1, 0, 2, 0, 3], True)]))
    # The hostess bows to the line and straightens up; the podium restarts her.
    hostess_cells = [("open", 0, "smile"), ("open", 2, "smile"), ("closed", 4, "grin"),
                     ("open", 2, "smile")]
    for folder, look in (("people/hostess", "hostess"),
                         (TAVERN + "/people/hostess", "hostess_tavern")):
        st = STAFF_LOOKS[look]

        def hostess(c, a, st=st):
            draw_staff_lower(c, st, "front", None)
            draw_staff_upper(c, st, "front", 1, None, face=a[2], eyes=a[0], bob=a[1])
        staff_sheet(out, folder + "/idle", hostess_cells, hostess,
                    anims_script([("DoAnim", 260, [0, 0, 0, 1, 2, 2, 1, 0], False)]))
    # The tavern's live minstrel strums his lute; a dancer beside him twirls.
    st = STAFF_LOOKS["minstrel"]

    def minstrel(c, step, st=st):
        draw_staff_lower(c, st, "front", None)
        draw_staff_upper(c, st, "front", 1 if step % 2 else 2, None, face="grin",
                         bob=-(step % 2))
        draw_lute(c, step)
    staff_sheet(out, TAVERN + "/people/entertainer/idle", [0, 1, 2, 3], minstrel,
                anims_script([("DoAnim", 180, [0, 1, 2, 3], True)]))
    st = STAFF_LOOKS["dancer"]

    def dancer(c, step, st=st):
        view = ("front", "side", "back", "side")[step]
        if view == "side" and step == 3:
            c.scale(-1, 1)
        draw_staff_lower(c, st, view, step)
        draw_staff_upper(c, st, view, 2, step, face="grin", bob=-2 if step % 2 else 0)
    staff_sheet(out, TAVERN + "/people/entertainer/idle2", [0, 1, 2, 3], dancer,
                anims_script([("DoAnim", 220, [0, 1, 2, 3], True)]))


# =============================================================================================
# The rivals' head pictures for the practice choice, and the effects' sprites.

RIVALS = [  # (top, hair) colours of each rival, as in config/practice.xml.
    ("lightgreen", "black"), ("plum", "auburn"), ("mustard", "blonde")]


def hex_colour(name):
    return CLOTHING_COLOURS[name]


# The colours the clothing catalogue names (config/clothingcolors.csv is written from this).
CLOTHING_COLOURS = {
    "default_shoes": (122, 74, 44), "default_pants": (122, 62, 107),
    "default_top": (42, 140, 140), "default_apron": (246, 235, 217),
    "default_face": (241, 201, 165), "default_hair": (142, 95, 51),
    "lightgreen": (144, 200, 120), "lightbrown": (184, 140, 98),
    "skin_01": (224, 172, 130), "skin_02": (241, 201, 165), "black": (52, 46, 44),
    "plum": (122, 62, 107), "mustard": (232, 180, 58), "auburn": (160, 72, 40),
    "blonde": (236, 200, 120), "terracotta": (217, 105, 59), "teal": (42, 140, 140),
    "cream": (246, 235, 217), "charcoal": (70, 64, 60),
}
# The grandmother's: her face is the default face's colour, as the frame cache shares her
# base with the waitress's.
GRANDMA_COLOURS = {
    "grandma_skin": CLOTHING_COLOURS["default_face"], "grandma_shoes": (92, 70, 60),
    "grandma_bottom": (96, 84, 128), "grandma_top": (186, 118, 150),
}


def tint_surface(src, colour, rule):
    """The game's tinting of a sheet, for the previews: rule "key" (customers: green above red
    and blue) or "mask" (the waitress: |r - b| <= 44 and |r - g| >= 3)."""
    w, h = src.get_width(), src.get_height()
    out = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    data = bytearray(src.get_data())
    stride = src.get_stride()
    cr, cg, cb = colour
    for y in range(h):
        row = y * stride
        for x in range(w):
            i = row + x * 4
            a = data[i + 3]
            if a == 0:
                continue
            b, g, r = data[i], data[i + 1], data[i + 2]
            # Unpremultiply.
            r, g, b = (min(255, r * 255 // a), min(255, g * 255 // a), min(255, b * 255 // a))
            if rule == "key":
                if not (g > r and g > b):
                    continue
                k = g / 255
            else:
                if not (abs(r - b) <= 44 and abs(r - g) >= 3):
                    continue
                k = r / 255
            nr, ng, nb = (min(255, int(k * cr * 255)), min(255, int(k * cg * 255)),
                          min(255, int(k * cb * 255)))
            data[i], data[i + 1], data[i + 2] = nb * a // 255, ng * a // 255, nr * a // 255
    out_data = out.get_data()
    out_data[:] = bytes(data)
    out.mark_dirty()
    return out


def cut(sheet, x, y, w, h):
    s, c = surface(w, h)
    c.set_source_surface(sheet, -x, -y)
    c.paint()
    return s


def dressed_frame(sheets, index, rival):
    """One waitress frame composed as the paper doll draws it, tinted."""
    names = (["base", "shoes2", "bottom2", "top2", "face3", "hair5"] if rival is not None
             else ["base", "shoes1", "bottom1", "top1", "apron1", "face1", "hair1"])
    colours = {"base": "default_face", "shoes1": "default_shoes", "bottom1": "default_pants",
               "top1": "default_top", "apron1": "default_apron", "face1": "default_face",
               "hair1": "default_hair", "shoes2": "lightgreen", "bottom2": "lightbrown",
               "top2": "lightgreen", "face3": "skin_02", "hair5": "black"}
    if rival == "grandma":
        names = ["base", "shoes12", "bottom13", "top16", "face8", "hair12"]
        colours.update({"shoes12": "grandma_shoes", "bottom13": "grandma_bottom",
                        "top16": "grandma_top", "face8": "grandma_skin",
                        "hair12": "default_hair"})
    elif rival is not None:
        colours["top2"], colours["hair5"] = RIVALS[rival]
    x, y = (index % 14) * YW, (index // 14) * YH
    s, c = surface(YW, YH)
    for n in names:
        col = tuple(v / 255 for v in dict(CLOTHING_COLOURS, **GRANDMA_COLOURS)[colours[n]])
        c.set_source_surface(tint_surface(cut(sheets[n], x, y, YW, YH), col, "mask"), 0, 0)
        c.paint()
    return s


def make_rival_icons(out, sheets):
    """Head pictures of the three rivals on a round badge, 72 x 72."""
    for i in range(3):
        s, c = surface(72, 72)
        shape(c, lambda cc: ellipse(cc, 36, 36, 32, 32), CREAM, shadow=SHADOW_DROP)
        c.save()
        ellipse(c, 36, 36, 30, 30)
        c.clip()
        ellipse(c, 36, 36, 30, 30)
        c.set_source_rgb(*(TEAL, MUSTARD, TERRACOTTA)[i])
        c.fill()
        doll = dressed_frame(sheets, 2, i)
        c.translate(36 - 36 * 1.25, 70 - 48 * 1.25)
        c.scale(1.25, 1.25)
        c.set_source_surface(doll, 0, 0)
        c.paint()
        c.restore()
        ellipse(c, 36, 36, 32, 32)
        stroke(c, CHARCOAL, OUTLINE)
        out.png("people/icons/rival_%s" % "abc"[i], s)


def make_colour_tables(out):
    """The clothing catalogue's colours and the default package's offers: LF-ended records,
    no quoting, a header first."""
    every = dict(CLOTHING_COLOURS, **GRANDMA_COLOURS)
    rows = ["name,r,g,b"] + ["%s,%d,%d,%d" % ((name,) + every[name]) for name in every]
    out.text("config/clothingcolors.csv", "\n".join(rows) + "\n")
    out.text(PAPERDOLL + "/yoz_colors.csv", "\n".join(make_package_rows()) + "\n")


def make_package_rows():
    """The default package's records: a header of the item names, then per colour the cell
    of each item offered in it."""
    items = [stem for part, folder, stem in wardrobe_items()]
    offers = {  # colour: the items offered in it
        "default_shoes": ("shoes1", "shoes2"), "default_pants": ("bottom1", "bottom2"),
        "default_top": ("top1", "top2"), "default_apron": ("apron1",),
        "default_face": ("face1", "face3"), "default_hair": ("hair1", "hair5"),
        "lightgreen": ("shoes2", "top2"), "lightbrown": ("bottom2",),
        "skin_01": ("face1", "face3"), "skin_02": ("face1", "face3"),
        "black": ("hair1", "hair5", "shoes1", "shoes2"), "plum": ("top1", "top2", "bottom1"),
        "mustard": ("top1", "top2", "apron1"), "auburn": ("hair1", "hair5"),
        "blonde": ("hair1", "hair5"), "terracotta": ("top1", "apron1", "shoes1"),
        "teal": ("top2", "apron1", "bottom2"), "cream": ("apron1", "top1"),
        "charcoal": ("bottom1", "bottom2", "shoes1"),
    }
    for colour, stems in wardrobe_offers().items():
        offers[colour] = tuple(offers.get(colour, ())) + tuple(stems)
    rows = ["," + ",".join(items)]
    for colour in CLOTHING_COLOURS:
        wanted = offers.get(colour, ())
        rows.append(colour + "," + ",".join(WARDROBE_CELLS.get(item, "x") if item in wanted
                                            else "" for item in items))
    return rows


def make_fx_sprites(out):
    # A plump heart with a glint, for the heart boost.
    s, c = surface(32, 32)
    heart_path(c, 16, 15, 11)
    c.set_source_rgb(*rgb("E0413A"))
    c.fill_preserve()
    stroke(c, CHARCOAL, 2)
    ellipse(c, 11, 10, 3, 2)
    c.set_source_rgba(1, 1, 1, 0.7)
    c.fill()
    out.png("fx/heartboost", s)
    # A five-petal flower, for the bouquet.
    s, c = surface(32, 32)
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        shape(c, lambda cc, a=a: ellipse(cc, 16 + math.cos(a) * 7, 16 + math.sin(a) * 7, 6, 6),
              WHITE, highlight=False, width=1.5)
    dot(c, 16, 16, 5, MUSTARD)
    out.png("fx/flower", s)


# =============================================================================================
# The wardrobe: more clothes for the waitress, each drawn by one function in every frame of
# her body (the in-game layer), on the wardrobe's large doll ("_closet") and as its rack
# picture ("_ui"), so the three always show the same garment.

# (part, stem) of the new items; the stems name their category first, as the wardrobe's scan
# files an item by the first category word in its name.
WARDROBE = [("top", "top%d" % n) for n in range(3, 12)] + [
    ("bottom", "bottom3"), ("bottom", "bottom4"),
    ("apron", "apron2"), ("apron", "apron4"),
    ("face", "face2"), ("face", "face4"),
    ("hair", "hair2"), ("hair", "hair3"), ("hair", "hair4"),
    ("accessory", "accessory1"), ("accessory", "accessory2")]

# The colours each new item is offered in; a cell other than "x" locks or restricts it.
WARDROBE_COLOURS = {
    "top3": ("coral", "sky", "mustard"), "top4": ("navy", "teal", "rose"),
    "top5": ("cream", "lavender", "sky"), "top6": ("rose", "mustard", "olive"),
    "top7": ("olive", "plum", "terracotta", "navy"), "top8": ("charcoal", "sky", "coral"),
    "top9": ("navy", "terracotta"), "top10": ("teal", "rose", "lavender"),
    "top11": ("ginger", "mustard"),
    "bottom3": ("denim", "olive", "charcoal"), "bottom4": ("navy", "plum", "olive", "rose"),
    "apron2": ("cream", "rose", "teal"), "apron4": ("cream", "lavender", "mustard"),
    "hair2": ("black", "chestnut", "ginger", "blonde"),
    "hair3": ("chestnut", "black", "auburn", "blonde"),
    "hair4": ("ginger", "blonde", "chestnut"),
    "accessory1": ("coral", "sky", "mustard"), "accessory2": ("charcoal", "plum"),
}
WARDROBE_CELLS = {"top11": "prehistoric (3)", "hair4": "medieval", "accessory2": "yoz"}

# From light to deep; every face is offered in each of them.
SKIN_TONES = ["skin_03", "default_face", "skin_02", "skin_01", "skin_04", "skin_05",
              "skin_06"]
WARDROBE_NEW_COLOURS = {
    "skin_03": (252, 222, 196), "skin_04": (198, 134, 92), "skin_05": (146, 92, 60),
    "skin_06": (96, 60, 42), "coral": (240, 128, 100), "sky": (120, 180, 222),
    "rose": (226, 124, 146), "navy": (56, 70, 118), "olive": (128, 138, 66),
    "lavender": (172, 152, 214), "denim": (82, 112, 162), "ginger": (206, 104, 48),
    "chestnut": (112, 62, 36),
}

PRINT_WHITE = (1.0, 1.0, 1.0)  # never tinted
BUTTON_GREY = rgb8(208, 208, 208)


def torso_path(view, sh, hip, top=1, bottom=-2):
    def path(cc):
        cc.new_path()
        if view == "side":
            cc.move_to(-6, sh + top)
            cc.curve_to(-8, sh + 12, -7, hip - 6, -6, hip + bottom)
            cc.line_to(7, hip + bottom)
            cc.curve_to(9, hip - 8, 9, sh + 10, 6, sh + top)
            cc.curve_to(3, sh - 2, -3, sh - 2, -6, sh + top)
        else:
            cc.move_to(-10, sh + top)
            cc.curve_to(-12, sh + 12, -11, hip - 6, -9, hip + bottom)
            cc.line_to(9, hip + bottom)
            cc.curve_to(11, hip - 6, 12, sh + 12, 10, sh + top)
            cc.curve_to(5, sh - 2, -5, sh - 2, -10, sh + top)
        cc.close_path()
    return path


def sleeves(c, f, reach, width, fill=M_FILL, cuff=None):
    """Sleeves along the arms: reach 0..1 of the upper arm, 1..2 on into the forearm."""
    for arm in yoz_arms(f):
        pts = [arm[0]]
        if reach <= 1:
            (x0, y0), (x1, y1) = arm[0], arm[1]
            pts.append((x0 + (x1 - x0) * reach, y0 + (y1 - y0) * reach))
        else:
            (x1, y1), (x2, y2) = arm[1], arm[2]
            k = reach - 1
            pts += [arm[1], (x1 + (x2 - x1) * k, y1 + (y2 - y1) * k)]
        limb(c, pts, width, fill, NEUTRAL_LINE)
        if cuff is not None:
            (ax, ay), (bx, by) = pts[-2], pts[-1]
            d = math.hypot(bx - ax, by - ay) or 1
            ux, uy = (bx - ax) / d, (by - ay) / d
            c.move_to(bx - ux * 2.5, by - uy * 2.5)
            c.line_to(bx - ux * 0.5, by - uy * 0.5)
            stroke(c, cuff, width)


def clipped(c, path, paint):
    c.save()
    path(c)
    c.clip()
    paint()
    c.restore()


def draw_top(c, stem, f):
    g = yoz_geometry(f)
    view, sh, hip = f["view"], g["shoulder"], g["hip"]
    line = NEUTRAL_LINE
    front = view == "front"
    if stem == "top8" and view != "side":
        # The hood lies behind the neck.
        shape(c, lambda cc: ellipse(cc, 0, sh + (1 if front else 4), 9, 5), M_SHADE, line,
              highlight=False)
    if stem == "top6":
        body = torso_path(view, sh, hip, top=6)
        shape(c, body, M_FILL, line)
        for x in ((-6, 6) if view != "side" else (0,)):
            c.move_to(x, sh + 7)
            c.line_to(x * 1.1, sh - 1)
            stroke(c, line, 4.2)
            c.move_to(x, sh + 7)
            c.line_to(x * 1.1, sh - 1)
            stroke(c, M_FILL, 2.2)
        if front:
            c.move_to(-9, sh + 18)
            c.curve_to(-3, sh + 20, 3, sh + 20, 9, sh + 18)
            stroke(c, M_SHADE, 1.4)
        return
    if stem == "top11":
        # A one-shouldered hide tunic with spots and a zigzag hem.
        def tunic(cc):
            cc.new_path()
            x0 = -6 if view == "side" else -10
            x1 = 7 if view == "side" else 10
            cc.move_to(x1, sh + 1)
            cc.curve_to(x1 + 2, sh + 12, x1 + 1, hip - 6, x1 + 1, hip + 2)
            n = 5
            for i in range(n):
                xa = x1 + 1 - (x1 - x0 + 2) * (i + 0.5) / n
                xb = x1 + 1 - (x1 - x0 + 2) * (i + 1) / n
                cc.line_to(xa, hip + 6)
                cc.line_to(xb, hip + 2)
            cc.curve_to(x0 - 2, hip - 6, x0 - 2, sh + 12, x0, sh + 8)
            cc.line_to(x1 - 5, sh)
            cc.close_path()
        shape(c, tunic, M_FILL, line)
        spots = [(-5, sh + 12), (4, sh + 8), (0, sh + 20), (-6, hip - 2), (6, hip - 4)]

        def paint():
            for sx, sy in spots:
                ellipse(c, sx * (0.6 if view == "side" else 1), sy, 2.2, 1.6)
                c.set_source_rgb(*M_DEEP)
                c.fill()
        clipped(c, tunic, paint)
        return
    body = torso_path(view, sh, hip)
    long_sleeved = stem in ("top5", "top7", "top8")
    shape(c, body, M_FILL, line)
    if stem == "top10":
        def paint():
            for y in range(int(sh) + 3, int(hip) + 2, 6):
                for x in range(-12, 14, 6):
                    dot(c, x + (3 if (y // 6) % 2 else 0), y, 1.4, M_LIGHT, None)
        clipped(c, body, paint)
    if stem == "top7" and view != "back":
        # An open cardigan over a plain white shirt.
        x = 2 if view == "side" else 0

        def shirt(cc):
            cc.new_path()
            cc.move_to(x - 3.5, sh)
            cc.line_to(x + 3.5, sh)
            cc.line_to(x + 2.5, hip - 2)
            cc.line_to(x - 2.5, hip - 2)
            cc.close_path()
        shape(c, shirt, PRINT_WHITE, line, highlight=False, width=1.2)
        for by in (sh + 10, sh + 18):
            dot(c, x + 4.5, by, 1.2, BUTTON_GREY, line)
    if stem == "top3" and front:
        heart_path(c, 0, sh + 12, 4.5)
        c.set_source_rgb(*PRINT_WHITE)
        c.fill()
    if stem == "top4" and front:
        c.move_to(0, sh + 1)
        c.line_to(0, sh + 11)
        stroke(c, M_SHADE, 1.4)
        for by in (sh + 5, sh + 9):
            dot(c, 1.6, by, 1.0, BUTTON_GREY, None)
        for side in (-1, 1):
            def flap(cc, s=side):
                cc.new_path()
                cc.move_to(0, sh + 1)
                cc.line_to(s * 6, sh - 1)
                cc.line_to(s * 4, sh + 5)
                cc.close_path()
            shape(c, flap, M_LIGHT, line, highlight=False, width=1.2)
    if stem == "top8" and front:
        shape(c, lambda cc: rounded_rect(cc, -6, hip - 9, 12, 6, 2), M_SHADE, line,
              highlight=False, width=1.2)
        for x in (-2.5, 2.5):
            c.move_to(x, sh + 1)
            c.line_to(x, sh + 8)
            stroke(c, BUTTON_GREY, 1.2)
    if stem == "top9" and view != "side":
        # A sailor collar with a white stripe.
        def collar(cc):
            cc.new_path()
            if front:
                cc.move_to(-8, sh)
                cc.line_to(0, sh + 11)
                cc.line_to(8, sh)
                cc.line_to(4, sh - 1)
                cc.line_to(0, sh + 5)
                cc.line_to(-4, sh - 1)
            else:
                cc.rectangle(-8, sh, 16, 9)
            cc.close_path()
        shape(c, collar, M_DEEP, line, highlight=False, width=1.2)
        if front:
            c.move_to(-6.5, sh + 1)
            c.line_to(0, sh + 9.5)
            c.line_to(6.5, sh + 1)
        else:
            c.rectangle(-6.5, sh + 1.5, 13, 6)
        stroke(c, PRINT_WHITE, 0.9)
    if stem == "top5" and front:
        for i in range(5):
            x = -6 + i * 3
            c.arc(x, sh + 1.5, 1.8, 0, math.pi)
            c.close_path()
        c.set_source_rgb(*M_LIGHT)
        c.fill()
    reach = {"top3": 0.6, "top4": 0.55, "top5": 1.85, "top7": 1.85, "top8": 1.85,
             "top9": 0.6, "top10": 0.6}[stem]
    width = 7 if long_sleeved else 8
    sleeves(c, f, reach, width, cuff=M_SHADE if stem in ("top5", "top8") else None)


def draw_bottom(c, stem, f):
    g = yoz_geometry(f)
    hip = g["hip"]
    line = NEUTRAL_LINE
    legs = yoz_legs(f)
    if stem == "bottom3":
        # Rolled-up shorts.
        for leg in legs:
            (x0, y0), (x1, y1) = leg
            kx, ky = x0 + (x1 - x0) * 0.38, y0 + (y1 - y0) * 0.38
            limb(c, [(x0, y0 - 2), (kx, ky)], 10, M_FILL if leg is legs[1] else M_SHADE, line)
            c.move_to(x0 + (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.3)
            c.line_to(kx, ky)
            stroke(c, M_LIGHT, 10)
        shape(c, lambda cc: rounded_rect(cc, -9.5, hip - 5, 19, 8, 3), M_FILL, line,
              highlight=False)
        c.move_to(-9, hip - 2)
        c.line_to(9, hip - 2)
        stroke(c, M_SHADE, 1.2)
        return
    # A long swinging skirt with a hem band.
    sway = 0 if f["legs"] is None else (2, 0, -2, 0)[f["legs"]]

    def skirt(cc):
        cc.new_path()
        cc.move_to(-9, hip - 4)
        cc.line_to(9, hip - 4)
        cc.curve_to(12, hip + 6, 14 + sway, hip + 16, 14 + sway, hip + 24)
        cc.curve_to(5, hip + 27, -5, hip + 27, -14 + sway, hip + 24)
        cc.curve_to(-14 + sway, hip + 16, -12, hip + 6, -9, hip - 4)
        cc.close_path()
    shape(c, skirt, M_FILL, line)

    def band():
        c.rectangle(-16, hip + 20, 32, 3)
        c.set_source_rgb(*M_SHADE)
        c.fill()
    clipped(c, skirt, band)


def draw_apron(c, stem, f):
    g = yoz_geometry(f)
    view, sh, hip = f["view"], g["shoulder"], g["hip"]
    line = NEUTRAL_LINE
    if view == "back":
        c.move_to(-9, hip - 6)
        c.line_to(9, hip - 6)
        stroke(c, M_FILL, 2.4)
        if stem == "apron2":
            for side in (-1, 1):
                c.move_to(side * 9, hip - 6)
                c.line_to(-side * 6, sh + 1)
            stroke(c, M_SHADE, 1.6)
        shape(c, lambda cc: ellipse(cc, 0, hip - 6, 4, 3), M_FILL, line, highlight=False,
              width=1)
        return
    x_off = 3 if view == "side" else 0
    w = 5 if view == "side" else 8
    if stem == "apron2":
        # A bib apron from the chest to the knee, with a big pocket.
        def bib(cc):
            cc.new_path()
            cc.move_to(-w + 2 + x_off, sh + 4)
            cc.line_to(w - 2 + x_off, sh + 4)
            cc.line_to(w - 1 + x_off, hip - 5)
            cc.line_to(w + 2 + x_off, hip - 4)
            cc.line_to(w + 3 + x_off, hip + 13)
            cc.curve_to(x_off + 3, hip + 15, x_off - 3, hip + 15, -w - 3 + x_off, hip + 13)
            cc.line_to(-w - 2 + x_off, hip - 4)
            cc.line_to(-w + 1 + x_off, hip - 5)
            cc.close_path()
        for side in ((-1, 1) if view == "front" else (1,)):
            c.move_to(side * (w - 2) + x_off, sh + 4)
            c.line_to(side * 4, sh - 1)
            stroke(c, M_SHADE, 1.6)
        shape(c, bib, M_FILL, line)
        shape(c, lambda cc: rounded_rect(cc, -5 + x_off, hip - 1, 10, 7, 2), M_SHADE, line,
              highlight=False, width=1)
        return
    # A short waist apron with a scalloped hem.
    def half(cc):
        cc.new_path()
        cc.move_to(-w - 1 + x_off, hip - 5)
        cc.line_to(w + 1 + x_off, hip - 5)
        cc.curve_to(w + 2 + x_off, hip, w + 2 + x_off, hip + 4, w + 1 + x_off, hip + 6)
        cc.line_to(-w - 1 + x_off, hip + 6)
        cc.curve_to(-w - 2 + x_off, hip + 4, -w - 2 + x_off, hip, -w - 1 + x_off, hip - 5)
        cc.close_path()
    n = 4 if view == "front" else 3
    for i in range(n):
        x = -w - 1 + x_off + (2 * w + 2) * (i + 0.5) / n
        shape(c, lambda cc, x=x: ellipse(cc, x, hip + 6, (w + 1) / n + 0.4, 2.4), M_LIGHT, line,
              highlight=False, width=1)
    shape(c, half, M_FILL, line)
    c.move_to(-w - 1 + x_off, hip - 4)
    c.line_to(w + 1 + x_off, hip - 4)
    stroke(c, M_SHADE, 2)


def draw_face(c, stem, f):
    # The face of the default set, with its own features on top.
    yoz_part(c, "face", 1, f)
    g = yoz_geometry(f)
    view, hy = f["view"], g["head"]
    if view == "back":
        return
    ex = 2 if view == "side" else 0
    eyes = (-5, 5) if view == "front" else (7,)
    brow = rgb8(90, 90, 90)
    for x in eyes:
        x += ex
        if stem == "face2":
            c.move_to(x - 3, hy - 3.5)
            c.curve_to(x - 1, hy - 5.5, x + 1, hy - 5.5, x + 3, hy - 4)
            stroke(c, brow, 1.6)
        else:
            c.move_to(x - 2.5, hy - 4)
            c.line_to(x + 2.5, hy - 4.5)
            stroke(c, brow, 1.1)
            c.move_to(x + (2.3 if x > ex or view == "side" else -2.3), hy - 1.5)
            c.line_to(x + (3.8 if x > ex or view == "side" else -3.8), hy - 2.6)
            stroke(c, EYE, 1.1)
    if stem == "face2":
        nx = ex + (6 if view == "side" else 0)
        c.arc(nx, hy + 3.2, 1.2, 0.1 * math.pi, 0.9 * math.pi)
        stroke(c, M_DEEP, 1.0)
    elif view == "front":
        dot(c, 6.5, hy + 7.5, 0.7, rgb8(80, 80, 80), None)


def head_cap(c, f, low=3, fringe="swept"):
    g = yoz_geometry(f)
    view, hy, r = f["view"], g["head"], g["r"]

    def cap(cc):
        cc.new_path()
        cc.move_to(-r - 1.5, hy + low)
        cc.curve_to(-r - 3, hy - r * 1.25, r + 3, hy - r * 1.25, r + 1.5, hy + low)
        if view == "side":
            cc.curve_to(r - 2, hy - 8, r - 8, hy - 9, 2, hy - 9)
            cc.curve_to(-3, hy - 8, -5, hy - 2, -r - 1.5, hy + low)
        elif fringe == "straight":
            cc.line_to(r - 1, hy - 4)
            cc.line_to(-r + 1, hy - 4)
        else:
            cc.curve_to(r - 1, hy - 6, 4, hy - 10, 0, hy - 8)
            cc.curve_to(-4, hy - 10, -r + 1, hy - 6, -r - 1.5, hy + low)
        cc.close_path()
    return cap


def draw_hair(c, stem, f):
    g = yoz_geometry(f)
    view, hy, r, sh = f["view"], g["head"], g["r"], g["shoulder"]
    line = NEUTRAL_LINE
    if view == "back":
        length = {"hair2": hy + 9, "hair3": sh + 10, "hair4": hy + 6}[stem]

        def back(cc):
            cc.new_path()
            cc.move_to(-r - 2, hy)
            cc.curve_to(-r - 3, hy - r * 1.4, r + 3, hy - r * 1.4, r + 2, hy)
            cc.curve_to(r + 2.5, length - 4, r, length, 0, length)
            cc.curve_to(-r, length, -r - 2.5, length - 4, -r - 2, hy)
            cc.close_path()
        shape(c, back, M_FILL, line)
        if stem == "hair4":
            for i in range(4):
                shape(c, lambda cc, i=i: ellipse(cc, 0, hy + 8 + i * 5.5, 3.6 - i * 0.3, 3.2),
                      M_SHADE, line, highlight=False, width=1)
        else:
            c.move_to(0, hy - r)
            c.line_to(0, length - 3)
            stroke(c, M_SHADE, 1.2)
        return
    if stem == "hair2":
        # A chin-length bob with a straight fringe.
        def bob(cc):
            cc.new_path()
            cc.move_to(-r - 2.5, hy + 9)
            cc.curve_to(-r - 4, hy - r * 1.35, r + 4, hy - r * 1.35, r + 2.5, hy + 9)
            cc.line_to(r - 2, hy + 9)
            cc.curve_to(r - 1, hy + 2, r - 1, hy - 2, r - 2, hy - 4)
            if view == "side":
                cc.line_to(5, hy - 6)
                cc.line_to(-r + 4, hy - 2)
                cc.line_to(-r + 2, hy + 9)
            else:
                cc.line_to(-r + 2, hy - 4)
                cc.curve_to(-r + 1, hy - 2, -r + 1, hy + 2, -r + 2, hy + 9)
            cc.close_path()
        shape(c, bob, M_FILL, line)
        c.move_to(-r + 3, hy - 8)
        c.curve_to(-3, hy - 11, 3, hy - 11, r - 3, hy - 8)
        stroke(c, M_LIGHT, 1.2)
        return
    if stem == "hair3":
        # Long loose hair over the shoulders, parted in the middle.
        strands = ((-1, 1) if view == "front" else (-1,))
        for s in strands:
            x = s * (r + 0.5) if view == "front" else -r + 1

            def strand(cc, x=x, s=s):
                cc.new_path()
                cc.move_to(x - 4, hy - 2)
                cc.curve_to(x - 5, hy + 10, x - 4 + s, sh + 6, x - 2 + s, sh + 12)
                cc.line_to(x + 4 + s, sh + 12)
                cc.curve_to(x + 3, sh + 4, x + 4, hy + 8, x + 4, hy - 2)
                cc.close_path()
            shape(c, strand, M_FILL, line)
        shape(c, head_cap(c, f, low=4), M_FILL, line)
        if view == "front":
            c.move_to(0, hy - r + 2)
            c.line_to(0, hy - 8)
            stroke(c, M_SHADE, 1.2)
        return
    # hair4: a long braid over one shoulder, tied with a ribbon.
    bx = 10 if view == "front" else -r + 2
    for i in range(5):
        shape(c, lambda cc, i=i: ellipse(cc, bx + (i % 2) * 0.8, hy + 6 + i * 5.2,
                                         3.8 - i * 0.25, 3.3), M_SHADE if i % 2 else M_FILL,
              line, highlight=False, width=1.2)
    dot(c, bx + 0.5, hy + 31, 2.2, rgb8(230, 230, 230), line)
    shape(c, head_cap(c, f, low=3), M_FILL, line)
    c.move_to(-r + 2, hy - 6)
    c.curve_to(-4, hy - r - 1, 4, hy - r - 1, r - 2, hy - 6)
    stroke(c, M_SHADE, 1.6)


def draw_accessory(c, stem, f):
    g = yoz_geometry(f)
    view, hy, r = f["view"], g["head"], g["r"]
    line = NEUTRAL_LINE
    if stem == "accessory1":
        # A big bow on the side of the head.
        bx = {"front": r - 3, "side": -r + 4, "back": -r + 3}[view]
        by = hy - r + 1
        for s in (-1, 1):
            def loop(cc, s=s):
                cc.new_path()
                cc.move_to(bx, by)
                cc.curve_to(bx + s * 4, by - 6, bx + s * 8, by - 3, bx + s * 7, by + 1)
                cc.curve_to(bx + s * 6, by + 4, bx + s * 3, by + 3, bx, by)
                cc.close_path()
            shape(c, loop, M_FILL, line, width=1.4)
        dot(c, bx, by, 2, M_SHADE, line)
        return
    # accessory2: round glasses with tinted frames.
    if view == "back":
        for s in (-1, 1):
            c.move_to(s * (r - 0.5), hy - 1)
            c.line_to(s * (r - 1.5), hy + 3)
        stroke(c, M_SHADE, 2)
        return
    lenses = ((-5, 5) if view == "front" else (9,))
    for x in lenses:
        ellipse(c, x, hy + 0.5, 4.2, 3.8)
        c.set_source_rgba(*PRINT_WHITE, 0.25)
        c.fill()
        ellipse(c, x, hy + 0.5, 4.2, 3.8)
        stroke(c, M_DEEP, 1.8)
    if view == "front":
        c.move_to(-1, hy)
        c.curve_to(-0.5, hy - 1, 0.5, hy - 1, 1, hy)
        c.move_to(-9.2, hy)
        c.line_to(-r + 0.5, hy - 1)
        c.move_to(9.2, hy)
        c.line_to(r - 0.5, hy - 1)
    else:
        c.move_to(4.8, hy)
        c.line_to(-2, hy - 1)
    stroke(c, M_DEEP, 1.6)


WARDROBE_DRAW = {"top": draw_top, "bottom": draw_bottom, "apron": draw_apron,
                 "face": draw_face, "hair": draw_hair, "accessory": draw_accessory}


def garment(c, part, stem, f):
    """The one drawing of an item in a frame of the body, at the body's scale around its
    registration point: the items of the two first sets and the wardrobe's alike."""
    for p, folder, s, look in LAYERS:
        if s == stem:
            yoz_part(c, p, look, f)
            return
    WARDROBE_DRAW[part](c, stem, f)


def wardrobe_items():
    """(part, folder, stem) of every item the wardrobe offers: the two first sets, then the
    new items."""
    items = [(p, folder, s) for p, folder, s, look in LAYERS if p != "base"]
    return items + [(p, "yoz_" + s, s) for p, s in WARDROBE]


# The wardrobe's doll: the standing idle frames at three times the size of play.
CLOSET_SCALE = 3
CLOSET_W, CLOSET_H = YW * CLOSET_SCALE, YH * CLOSET_SCALE
CLOSET_REG = (YREG[0] * CLOSET_SCALE, YREG[1] * CLOSET_SCALE)
CLOSET_ANIM = "IdleForward"


def closet_frames():
    """The idle's distinct frames, once each, and the order it plays them in."""
    for name, delay, ids, loop in YOZ_ANIMS:
        if name == CLOSET_ANIM:
            distinct = list(dict.fromkeys(ids))
            return [YOZ_FRAMES[i] for i in distinct], [distinct.index(i) for i in ids], delay
    raise ValueError(CLOSET_ANIM)


def make_closet_anim(out, folder, stem, part):
    frames, order, delay = closet_frames()

    def draw(c, f):
        c.translate(*CLOSET_REG)
        c.scale(CLOSET_SCALE, CLOSET_SCALE)
        if part == "base":
            yoz_part(c, "base", 0, f)
        else:
            garment(c, part, stem, f)
    sheet, origins = grid_sheet(frames, CLOSET_W, CLOSET_H, len(frames), draw)
    name = "%s/%s/%s_closet" % (PAPERDOLL, folder, stem)
    out.png(name, sheet)
    descs = [{"name": "c%02d" % i, "x": x, "y": y, "w": CLOSET_W, "h": CLOSET_H,
              "regx": CLOSET_REG[0], "regy": CLOSET_REG[1]}
             for i, (x, y) in enumerate(origins)]
    script = script_of([(CLOSET_ANIM, delay, looping(order))])
    out.anim(name, stem + "_closet.png", (sheet.get_width(), sheet.get_height()), descs,
             script, reg=CLOSET_REG)
    return sheet


# Rack pictures: 64 x 64, every category framed once so that its pictures line up; faces
# and hair share one framing, since the face and hair racks draw one over the other. The
# accessories sit in different places, so each is framed on its own.
RACK = 64


def rack_group(part, stem):
    if part in ("face", "hair"):
        return "head"
    return stem if part == "accessory" else part


def alpha_box(surf):
    surf.flush()
    data = surf.get_data()
    stride, w, h = surf.get_stride(), surf.get_width(), surf.get_height()
    xs, ys = [], []
    for y in range(h):
        row = data[y * stride:y * stride + w * 4]
        alphas = row[3::4]
        if any(alphas):
            ys.append(y)
            xs.append(next(i for i, a in enumerate(alphas) if a))
            xs.append(w - 1 - next(i for i, a in enumerate(reversed(alphas)) if a))
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def rack_framing(items):
    f = YOZ_FRAMES[0]
    boxes = {}
    for part, folder, stem in items:
        s, c = surface(160, 200)
        c.translate(80, 130)
        garment(c, part, stem, f)
        x0, y0, x1, y1 = alpha_box(s)
        group = rack_group(part, stem)
        box = (x0 - 80, y0 - 130, x1 - 80, y1 - 130)
        old = boxes.get(group, box)
        boxes[group] = (min(old[0], box[0]), min(old[1], box[1]), max(old[2], box[2]),
                        max(old[3], box[3]))
    framing = {}
    for group, (x0, y0, x1, y1) in boxes.items():
        k = min(3.0, (RACK - 6) / (x1 - x0), (RACK - 6) / (y1 - y0))
        framing[group] = (k, (x0 + x1) / 2, (y0 + y1) / 2)
    return framing


def make_rack_picture(out, folder, stem, part, framing):
    k, cx, cy = framing[rack_group(part, stem)]
    s, c = surface(RACK, RACK)
    c.translate(RACK / 2, RACK / 2)
    c.scale(k, k)
    c.translate(-cx, -cy)
    garment(c, part, stem, YOZ_FRAMES[0])
    out.png("%s/%s/%s_ui" % (PAPERDOLL, folder, stem), s)
    return s


def make_wardrobe_layer(out, part, folder, stem, script):
    """One new item's in-game layer, on the body's canvas with the body's frames."""
    def draw(c, f):
        c.translate(*YREG)
        garment(c, part, stem, f)
    sheet, origins = grid_sheet(YOZ_FRAMES, YW, YH, 14, draw)
    name = "%s/%s/%s" % (PAPERDOLL, folder, stem)
    out.png(name, sheet)
    frames = [{"name": "f%02d" % i, "x": x, "y": y, "w": YW, "h": YH, "regx": YREG[0],
               "regy": YREG[1], "anchors": yoz_anchors(f)}
              for i, (f, (x, y)) in enumerate(zip(YOZ_FRAMES, origins))]
    out.anim(name, stem + ".png", (sheet.get_width(), sheet.get_height()), frames, script,
             reg=YREG)


def make_wardrobe(out):
    """The new items' layers, and for every item and the body the wardrobe's doll pictures
    and the rack pictures. Returns the doll sheets and rack pictures for the preview."""
    script = yoz_script()
    for part, stem in WARDROBE:
        make_wardrobe_layer(out, part, "yoz_" + stem, stem, script)
    items = wardrobe_items()
    dolls = {"base": make_closet_anim(out, "yoz_base", "base", "base")}
    framing = rack_framing(items)
    racks = {}
    for part, folder, stem in items:
        dolls[stem] = make_closet_anim(out, folder, stem, part)
        racks[stem] = (part, make_rack_picture(out, folder, stem, part, framing))
    return dolls, racks


def wardrobe_offers():
    """colour: the new items offered in it (faces in every skin tone)."""
    offers = {}
    for stem, colours in WARDROBE_COLOURS.items():
        for colour in colours:
            offers.setdefault(colour, []).append(stem)
    faces = [s for p, folder, s in wardrobe_items() if p == "face"]
    for tone in SKIN_TONES:
        offers.setdefault(tone, [])
        offers[tone] += [s for s in faces if s not in offers[tone]]
    return offers


def make_wardrobe_preview(target_dir, dolls, racks):
    """Every rack picture in each of its colours, and the doll in four outfits."""
    colours = dict(CLOTHING_COLOURS)
    offers = {}
    rows = make_package_rows()
    header = rows[0].split(",")
    for row in rows[1:]:
        cells = row.split(",")
        for item, cell in zip(header[1:], cells[1:]):
            if cell:
                offers.setdefault(item, []).append(cells[0])
    cell = RACK + 6
    columns = 12
    lines = sum((len(offers.get(stem, ())) + columns - 1) // columns for stem in racks)
    doll_w = CLOSET_W
    width = columns * cell + 16 + 4 * doll_w
    height = max(lines * cell + 16, CLOSET_H + 16)
    s, c = surface(width, height)
    c.set_source_rgb(*rgb("E6D2B2"))
    c.paint()
    y = 8
    for stem in sorted(racks, key=lambda n: (racks[n][0], n)):
        pic = racks[stem][1]
        for i, colour in enumerate(offers.get(stem, ())):
            x = 8 + (i % columns) * cell
            yy = y + (i // columns) * cell
            c.set_source_rgba(1, 1, 1, 0.45)
            c.rectangle(x, yy, RACK, RACK)
            c.fill()
            tinted = tint_surface(pic, tuple(v / 255 for v in colours[colour]), "mask")
            c.set_source_surface(tinted, x, yy)
            c.paint()
        y += ((len(offers.get(stem, ())) + columns - 1) // columns) * cell
    outfits = [
        {"shoes1": "default_shoes", "bottom1": "default_pants", "top1": "default_top",
         "apron1": "default_apron", "face1": "default_face", "hair1": "default_hair"},
        {"shoes2": "black", "bottom3": "denim", "top8": "coral", "face2": "skin_05",
         "hair3": "black", "accessory1": "mustard"},
        {"shoes1": "terracotta", "bottom4": "navy", "top9": "navy", "apron4": "cream",
         "face4": "skin_03", "hair2": "ginger", "accessory2": "plum"},
        {"shoes2": "lightgreen", "bottom1": "charcoal", "top7": "olive", "apron2": "teal",
         "face3": "skin_06", "hair4": "chestnut"},
    ]
    order = ["shoes", "bottom", "top", "apron", "face", "hair", "accessory"]
    for n, outfit in enumerate(outfits):
        x = 8 + columns * cell + n * doll_w
        skin = next(col for item, col in outfit.items() if item.startswith("face"))
        layers = [("base", skin)] + sorted(outfit.items(),
                                           key=lambda kv: next(i for i, w in enumerate(order)
                                                               if kv[0].startswith(w)))
        for item, colour in layers:
            frame = cut(dolls[item], 0, 0, CLOSET_W, CLOSET_H)
            tinted = tint_surface(frame, tuple(v / 255 for v in colours[colour]), "mask")
            c.set_source_surface(tinted, x, 8)
            c.paint()
    os.makedirs(target_dir, exist_ok=True)
    s.write_to_png(os.path.join(target_dir, "people_wardrobe.png"))


CLOTHING_COLOURS.update(WARDROBE_NEW_COLOURS)


# =============================================================================================
# Previews, to be looked at.

def make_previews(out, target_dir, customers, yoz, chef):
    os.makedirs(target_dir, exist_ok=True)
    # Customers: every type in all six colours, in a few poses each.
    show = pids("stand1", "read1", "call1", "eat1", "mad1", "hello1", "walk1", "stomp2",
                "cheer1", "starstruck1", "drink1", "sad1")
    kinds = list(customers)
    s, c = surface(len(show) * CW + 8, len(kinds) * 6 * (CH // 2 + 8) + 8)
    c.set_source_rgb(*rgb("E9D8BC"))
    c.paint()
    row = 0
    for kind in kinds:
        sheet = customers[kind]
        for colour in CUSTOMER_COLOURS:
            for col, pid in enumerate(show):
                x, y = (pid % 10) * CW, (pid // 10) * CH
                frame = tint_surface(cut(sheet, x, y, CW, CH), colour, "key")
                c.save()
                c.translate(4 + col * CW, 4 + row * (CH // 2 + 8))
                c.scale(0.5, 0.5)
                c.translate(CW / 2, 0)
                c.set_source_surface(frame, 0, 0)
                c.paint()
                c.restore()
            row += 1
    s.write_to_png(os.path.join(target_dir, "people_customers.png"))
    # Customers at full size in one colour each, with legs, menu and baby as the game draws.
    s, c = surface(10 * CW, len(kinds) * CH)
    c.set_source_rgb(*rgb("E9D8BC"))
    c.paint()
    menu = os.path.join(SOURCE, "assets", "accessories", "menu_up.png")
    menu_s = cairo.ImageSurface.create_from_png(menu) if os.path.exists(menu) else None
    for r, kind in enumerate(kinds):
        sheet = customers[kind]
        colour = CUSTOMER_COLOURS[r % 6]
        legs = cairo.ImageSurface.create_from_png(
            os.path.join(out.stage, "customers/default/%s/legs_base.png" % kind))
        legs_t = cairo.ImageSurface.create_from_png(
            os.path.join(out.stage, "customers/default/%s/legs_tint.png" % kind))
        anchors = dict((a[0], a[1:]) for a in customer_anchors(kind))
        for col, pid in enumerate(pids("stand1", "unhappy1", "hello1", "read1", "call1",
                                       "eat1", "prefood1", "walk2", "sitangry1", "leanin")):
            x, y = (pid % 10) * CW, (pid // 10) * CH
            ox, oy = col * CW + CREG[0], r * CH + CREG[1]
            if pid != POSE_INDEX["hello1"] and pid != POSE_INDEX["walk2"]:
                lx, ly = anchors["legs"]
                c.set_source_surface(legs, ox + lx - LEGS_W // 2, oy + ly - LEGS_H // 2)
                c.paint()
                c.set_source_rgb(*colour)
                c.mask_surface(legs_t, ox + lx - LEGS_W // 2, oy + ly - LEGS_H // 2)
            if pid == POSE_INDEX["read1"] and menu_s:
                mx, my = anchors["menu"]
                c.set_source_surface(menu_s, ox + mx - menu_s.get_width() // 2,
                                     oy + my - menu_s.get_height() // 2)
                c.paint()
            frame = tint_surface(cut(sheet, x, y, CW, CH), colour, "key")
            c.set_source_surface(frame, col * CW, r * CH)
            c.paint()
            if kind == "mom_female" and pid in pids("read1", "eat1", "prefood1"):
                baby = cairo.ImageSurface.create_from_png(
                    os.path.join(out.stage, "customers/default/mom_female/baby_base.png"))
                bx, by = anchors["baby"]
                c.set_source_surface(baby, ox + bx - BABY // 2, oy + by - BABY // 2)
                c.rectangle(ox + bx - BABY // 2, oy + by - BABY // 2, BABY, BABY)
                c.fill()
            sx, sy = anchors["smoke"]
            if pid == POSE_INDEX["call1"]:
                ellipse(c, ox + sx, oy + sy, 3, 3)
                c.set_source_rgb(1, 0, 0)
                c.fill()
    s.write_to_png(os.path.join(target_dir, "people_customers_large.png"))
    # The waitress dressed in both sets, every frame, and the chef.
    count = len(YOZ_FRAMES)
    s, c = surface(14 * YW, 4 * ((count + 13) // 14) * YH + CHEF_H + 10)
    c.set_source_rgb(*rgb("E9D8BC"))
    c.paint()
    for block, rival in enumerate((None, 0, 1, "grandma")):
        for i in range(count):
            x = (i % 14) * YW
            y = (block * ((count + 13) // 14) + i // 14) * YH
            c.set_source_surface(dressed_frame(yoz, i, rival), x, y)
            c.paint()
            for name, ax, ay in yoz_anchors(YOZ_FRAMES[i])[:2]:
                ellipse(c, x + YREG[0] + ax, y + YREG[1] + ay, 1.5, 1.5)
                c.set_source_rgb(1, 0, 0) if name == "hand1" else c.set_source_rgb(0, 0, 1)
                c.fill()
    c.set_source_surface(chef, 0, 4 * ((count + 13) // 14) * YH + 5)
    c.paint()
    s.write_to_png(os.path.join(target_dir, "people_waitress.png"))
    # The chef, the waitress and customers on the level-1 floor.
    floor = os.path.join(SOURCE, "build", "artifacts", "restaurant_preview.png")
    bg = os.path.join(SOURCE, "assets", "downloads/_default/restaurants/prehistoric",
                      "background.png")
    base = floor if os.path.exists(floor) else bg
    if os.path.exists(base):
        s = cairo.ImageSurface.create_from_png(base)
        c = cairo.Context(s)
        counter = os.path.join(SOURCE, "assets", "downloads/_default/restaurants/prehistoric",
                               "upgrades", "counter-default.png")
        if base == bg and os.path.exists(counter):
            c.set_source_surface(cairo.ImageSurface.create_from_png(counter), 238, 84)
            c.paint()
        c.set_source_surface(chef, CHEF_PLACE[0] - CHEF_REG[0], CHEF_PLACE[1] - CHEF_REG[1])
        c.rectangle(CHEF_PLACE[0] - CHEF_REG[0], CHEF_PLACE[1] - CHEF_REG[1], CHEF_W, CHEF_H)
        c.fill()
        for i, (kind, colour) in enumerate(zip(kinds, CUSTOMER_COLOURS)):
            frame = tint_surface(cut(customers[kind], 0, 0, CW, CH), colour, "key")
            c.set_source_surface(frame, 78 - CREG[0], 262 + i * 46 - CH)
            c.paint()
        doll = dressed_frame(yoz, 2, None)
        c.set_source_surface(doll, 400 - YREG[0], 214 - YREG[1])
        c.paint()
        doll = dressed_frame(yoz, 2, 0)
        c.set_source_surface(doll, 560 - YREG[0], 214 - YREG[1])
        c.paint()
        s.write_to_png(os.path.join(target_dir, "people_on_floor.png"))


# =============================================================================================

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
    for i, a in enumerate(argv[1:]):
        if skip:
            skip = False
            continue
        if a == "--anmpack":
            skip = True
            continue
        if not a.startswith("--"):
            args.append(a)
    if len(args) > 1:
        sys.stderr.write("usage: make-people-art.py [OUTDIR] [--anmpack PATH] [--preview]\n")
        return 2
    outdir = args[0] if args else os.path.join(SOURCE, "assets")
    anmpack = find_anmpack(argv)
    if not (os.path.isfile(anmpack) and os.access(anmpack, os.X_OK)):
        sys.stderr.write("make-people-art.py: anmpack is not built: %s\n" % anmpack)
        return 1
    scratch = tempfile.mkdtemp(prefix="people-art-")
    try:
        stage = os.path.join(scratch, "stage")
        work = os.path.join(scratch, "work")
        out = Output(stage, work)
        customers = {kind: make_customer(out, kind) for kind in TYPES}
        make_scratch(out)
        yoz = make_waitress(out)
        chef = make_chef(out)
        make_staff(out)
        make_rival_icons(out, yoz)
        make_fx_sprites(out)
        wardrobe = make_wardrobe(out)
        make_colour_tables(out)
        out.pack(anmpack)
        if "--preview" in argv:
            make_previews(out, os.path.join(SOURCE, "build", "artifacts"), customers, yoz,
                          chef)
            make_wardrobe_preview(os.path.join(SOURCE, "build", "artifacts"), *wardrobe)
        # Everything succeeded: copy the staged set into place.
        for root, _, files in os.walk(stage):
            for name in sorted(files):
                src = os.path.join(root, name)
                dst = os.path.join(outdir, os.path.relpath(src, stage))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
