#!/usr/bin/env python3
"""Draws the program's artwork and writes it next to this script.

Run it after changing a picture and commit its outputs with it: the build reads
the files and needs no Python. Standard library only; the output is the same
byte for byte on every run.

  brovexcfg.ico            the program icon (16, 32 and 48 pixels, 32-bit with alpha)
  toolbar_*.bmp            16x16 menu and toolbar images
  tree_*.bmp, state_*.bmp  16x16 tree and state images
  about_banner.bmp         395x60 picture of the About view
  logo.gif                 the logo of the HTML summary

The 16x16 bitmaps are 24-bit with magenta (255, 0, 255) where they are
transparent. Small images are drawn as pixel maps, where every pixel is chosen
by hand; the icon's larger sizes, the banner and the logo are drawn from shapes.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

KEY = (255, 0, 255)

# One palette for all pictures, so they look like one set.
PALETTE = {
    ".": None,  # transparent
    "K": (51, 51, 51),  # outline
    "k": (112, 112, 112),  # grey line
    "g": (192, 192, 192),  # light grey
    "w": (228, 228, 228),  # pale grey
    "W": (255, 255, 255),
    "B": (22, 64, 112),  # dark blue
    "b": (46, 117, 182),  # blue
    "l": (156, 196, 232),  # light blue
    "T": (0, 96, 86),  # dark teal
    "t": (0, 150, 136),  # teal
    "m": (128, 212, 202),  # light teal
    "G": (38, 128, 48),  # green
    "v": (128, 210, 112),  # light green
    "R": (196, 40, 40),  # red
    "O": (156, 100, 16),  # folder edge
    "Y": (244, 190, 64),  # folder
    "y": (255, 226, 144),  # folder light
    "o": (226, 124, 20),  # orange
}


def rgb(ch):
    return PALETTE[ch]


# ---------------------------------------------------------------------------
# Images: rows of (r, g, b, a) tuples, top row first.


class Image:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            if len(color) == 3:
                color = color + (255,)
            self.px[y][x] = color

    def get(self, x, y):
        return self.px[y][x]

    def blend(self, x, y, color, alpha):
        """Paints color over the pixel with the given coverage (0..1)."""
        if not (0 <= x < self.width and 0 <= y < self.height) or alpha <= 0:
            return
        r, g, b, a = self.px[y][x]
        na = alpha + (a / 255.0) * (1 - alpha)
        if na <= 0:
            return
        mix = [
            (color[i] * alpha + (r, g, b)[i] * (a / 255.0) * (1 - alpha)) / na for i in range(3)
        ]
        self.px[y][x] = (round(mix[0]), round(mix[1]), round(mix[2]), round(na * 255))

    def paste(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                r, g, b, a = other.px[y][x]
                if a:
                    self.blend(ox + x, oy + y, (r, g, b), a / 255.0)

    def flatten(self, background):
        """Opaque copy over a background colour."""
        out = Image(self.width, self.height, background + (255,))
        out.paste(self, 0, 0)
        return out


def from_map(rows):
    assert len(rows) == 16, "a pixel map has 16 rows"
    img = Image(16, 16)
    for y, row in enumerate(rows):
        assert len(row) == 16, "row %d is %d wide: %r" % (y, len(row), row)
        for x, ch in enumerate(row):
            if rgb(ch) is not None:
                img.set(x, y, rgb(ch))
    return img


def mirror(rows):
    return [row[::-1] for row in rows]


def overlay(rows, top):
    """Map `top` drawn over `rows`; '.' in `top` keeps what is below."""
    return ["".join(t if t != "." else b for b, t in zip(rb, rt)) for rb, rt in zip(rows, top)]


# ---------------------------------------------------------------------------
# Shapes for the larger pictures, sampled 4x4 per pixel for smooth edges.


def in_rrect(px, py, x0, y0, x1, y1, r):
    if px < x0 or px > x1 or py < y0 or py > y1:
        return False
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def in_poly(px, py, pts):
    inside = False
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        if (y0 > py) != (y1 > py):
            xc = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            if px < xc:
                inside = not inside
    return inside


def in_circle(px, py, cx, cy, r):
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def render(width, height, shapes, samples=4):
    """shapes: (test, color) in painting order, test(px, py) -> bool."""
    img = Image(width, height)
    offsets = [(i + 0.5) / samples for i in range(samples)]
    for y in range(height):
        for x in range(width):
            acc = [0, 0, 0]
            hits = 0
            for sy in offsets:
                for sx in offsets:
                    px, py = x + sx, y + sy
                    color = None
                    for test, c in reversed(shapes):
                        if test(px, py):
                            color = c
                            break
                    if color is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += color[i]
            if hits:
                img.px[y][x] = (
                    round(acc[0] / hits),
                    round(acc[1] / hits),
                    round(acc[2] / hits),
                    round(255 * hits / (samples * samples)),
                )
    return img


# ---------------------------------------------------------------------------
# The gateway mark: two stacked blocks joined by a down and an up arrow.
# Coordinates are in sixteenths of the picture's side.


def gateway_mark_shapes(size):
    u = size / 16.0
    border = max(1.0, round(size / 24.0))
    radius = 1.3 * u
    shapes = []

    def block(y0, y1, edge, fill, slot):
        x0, x1 = 1 * u, 15 * u
        shapes.append((lambda px, py: in_rrect(px, py, x0, y0, x1, y1, radius), edge))
        shapes.append(
            (
                lambda px, py: in_rrect(
                    px, py, x0 + border, y0 + border, x1 - border, y1 - border, max(0.5, radius - border)
                ),
                fill,
            )
        )
        mid = (y0 + y1) / 2
        half = 0.55 * u
        shapes.append((lambda px, py: in_rrect(px, py, 3 * u, mid - half, 8.5 * u, mid + half, half), slot))
        for cx in (10.8 * u, 12.8 * u):
            shapes.append((lambda px, py, cx=cx: in_circle(px, py, cx, mid, 0.75 * u), rgb("W")))

    block(1 * u, 6 * u, rgb("B"), rgb("b"), rgb("l"))
    block(10 * u, 15 * u, rgb("T"), rgb("t"), rgb("m"))

    shaft = 0.8 * u
    # Down arrow, from the upper block into the lower one.
    shapes.append((lambda px, py: in_rrect(px, py, 5 * u - shaft, 6 * u, 5 * u + shaft, 8.2 * u, 0), rgb("b")))
    shapes.append((lambda px, py: in_poly(px, py, [(2.4 * u, 7.6 * u), (7.6 * u, 7.6 * u), (5 * u, 9.8 * u)]), rgb("b")))
    # Up arrow, from the lower block back to the upper one.
    shapes.append((lambda px, py: in_rrect(px, py, 11 * u - shaft, 7.8 * u, 11 * u + shaft, 10 * u, 0), rgb("t")))
    shapes.append((lambda px, py: in_poly(px, py, [(8.4 * u, 8.4 * u), (13.6 * u, 8.4 * u), (11 * u, 6.2 * u)]), rgb("t")))
    return shapes


# At 16 pixels the shapes blur, so the smallest icon is drawn by hand.
ICON_16 = [
    "................",
    ".BBBBBBBBBBBBBB.",
    ".BbbbbbbbbbbbbB.",
    ".BbllllllbWbWbB.",
    ".BbbbbbbbbbbbbB.",
    ".BBBBBBBBBBBBBB.",
    "....bb....tt....",
    "....bb...tttt...",
    "...bbbb...tt....",
    "....bb....tt....",
    ".TTTTTTTTTTTTTT.",
    ".TttttttttttttT.",
    ".TtmmmmmmtWtWtT.",
    ".TttttttttttttT.",
    ".TTTTTTTTTTTTTT.",
    "................",
]


def gateway_mark(size, samples=4):
    if size == 16:
        return from_map(ICON_16)
    return render(size, size, gateway_mark_shapes(size), samples)


# ---------------------------------------------------------------------------
# 16x16 menu, toolbar, tree and state images.

UNDO = [
    "................",
    "................",
    "....b...........",
    "...bb...........",
    "..bbb...........",
    ".bbbbbbbbbb.....",
    ".bbbbbbbbbbbb...",
    "..bbb......bbb..",
    "...bb.......bbb.",
    "....b........bb.",
    ".............bb.",
    "............bbb.",
    "...........bbb..",
    "......bbbbbbb...",
    "......bbbbbb....",
    "................",
]

NEW_DOCUMENT = [
    "................",
    "..kkkkkkkk......",
    "..kWWWWWWkk.....",
    "..kWWWWWWkgk....",
    "..kWWWWWWkggk...",
    "..kWWWWWWkkkkk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kkkkkkkkkkkk..",
    "................",
]

OPEN_FOLDER = [
    "................",
    "................",
    ".OOOO...........",
    "OyyyyO..........",
    "OyYYYyOOOOOOO...",
    "OyYYYYYYYYYYO...",
    "OyYYOOOOOOOOOOOO",
    "OyYOyyyyyyyyyyyO",
    "OyYOyyyyyyyyyyO.",
    "OyOyyyyyyyyyyyO.",
    "OyOyyyyyyyyyyO..",
    "OOyyyyyyyyyyyO..",
    "OOOOOOOOOOOOOO..",
    "................",
    "................",
    "................",
]

DISK = [
    "................",
    ".BBBBBBBBBBBBBB.",
    ".BbbWWWWWWWWbbB.",
    ".BbbWkkkkkkWbbB.",
    ".BbbWWWWWWWWbbB.",
    ".BbbWkkkkkWWbbB.",
    ".BbbWWWWWWWWbbB.",
    ".BbbbbbbbbbbbbB.",
    ".BbbbbbbbbbbbbB.",
    ".BbbggggggggbbB.",
    ".BbbgggggBBgbbB.",
    ".BbbgggggBBgbbB.",
    ".BbbgggggBBgbbB.",
    ".BbbggggggggbbB.",
    ".BBBBBBBBBBBBBB.",
    "................",
]

SMALL_DISK = [
    "BBBBBBBBBBBB....",
    "BbWWWWWWWWbB....",
    "BbWkkkkkkWbB....",
    "BbWWWWWWWWbB....",
    "BbWkkkkkWWbB....",
    "BbWWWWWWWWbB....",
    "BbbbbbbbbbbB....",
    "BbbggggggbbB....",
    "BbbggggBgbbB....",
    "BbbggggBgbbB....",
    "BbbggggggbbB....",
    "BBBBBBBBBBBB....",
    "................",
    "................",
    "................",
    "................",
]


def pen_map():
    """A pencil lying from the upper right to the lower left."""
    rows = [["."] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            across = x + y - 22  # distance across the pencil's axis
            along = y - x  # -8 at the cap, +8 at the point
            if abs(across) > 2 or along < -8 or along > 8:
                continue
            if along >= 5:
                # the sharpened end narrows to the lead
                width = {5: 2, 6: 1, 7: 1, 8: 0}[along]
                if abs(across) > width:
                    continue
                edge = abs(across) == width
                rows[y][x] = "K" if along >= 7 or edge else "y"
            elif abs(across) == 2 or along == -8:
                rows[y][x] = "K"
            elif along <= -6:
                rows[y][x] = "R"
            else:
                rows[y][x] = "o" if across == 1 else "Y"
    return ["".join(r) for r in rows]


SAVE_AS = overlay(SMALL_DISK, pen_map())


GEAR = [
    "......KKKK......",
    "......KggK......",
    "..KK..KggK..KK..",
    "..KgKKggggKKgK..",
    "...KggggggggK...",
    "...KgggKKgggK...",
    "KKKgggK..KgggKKK",
    "KggggK....KggggK",
    "KggggK....KggggK",
    "KKKgggK..KgggKKK",
    "...KgggKKgggK...",
    "...KggggggggK...",
    "..KgKKggggKKgK..",
    "..KK..KggK..KK..",
    "......KggK......",
    "......KKKK......",
]

EXIT = [
    "................",
    ".KKKKKKKK.......",
    ".KOOOOOOK.......",
    ".KOYYYYOK.......",
    ".KOYYYYOK...R...",
    ".KOYYYYOK...RR..",
    ".KOYYYRRRRRRRRR.",
    ".KOYyYRRRRRRRRRR",
    ".KOYyYRRRRRRRRRR",
    ".KOYYYRRRRRRRRR.",
    ".KOYYYYOK...RR..",
    ".KOYYYYOK...R...",
    ".KOYYYYOK.......",
    ".KOOOOOOK.......",
    ".KKKKKKKK.......",
    "................",
]

SELECT_CONNECTION = [
    "................",
    "................",
    "kkkkkkkkkk.K..K.",
    "kWWWWWWWWk.k..k.",
    "kWkkkkkWWk.k..k.",
    "kWWWWWWWWkKKKKKK",
    "kbbbbbbbbkKttttK",
    "kbWWWWWbbkKttttK",
    "kbbbbbbbbkKttttK",
    "kWWWWWWWWk.KttK.",
    "kWkkkkWWWk..KK..",
    "kWWWWWWWWk..KK..",
    "kkkkkkkkkk..KK..",
    "............KK..",
    "............KK..",
    "................",
]

CONNECT = [
    "................",
    "................",
    "................",
    "................",
    "...TTTTTBBBBB...",
    "...TtttTBbbbB...",
    "...TtttTBbbbB...",
    "KKKTtttTBbbbBKKK",
    "KKKTtttTBbbbBKKK",
    "...TtttTBbbbB...",
    "...TtttTBbbbB...",
    "...TTTTTBBBBB...",
    "................",
    "................",
    "................",
    "................",
]

DISCONNECT = [
    "................",
    "................",
    "................",
    "................",
    ".TTTTT....BBBBB.",
    ".TtttT....BbbbB.",
    ".TtttTkk..BKbbB.",
    "KTtttT....BbbbBK",
    "KTtttT....BbbbBK",
    ".TtttTkk..BKbbB.",
    ".TtttT....BbbbB.",
    ".TTTTT....BBBBB.",
    "................",
    "................",
    "................",
    "................",
]

DOWNLOAD = [
    "......GGGG......",
    "......GGGG......",
    "......GGGG......",
    "......GGGG......",
    "......GGGG......",
    "...GGGGGGGGGG...",
    "....GGGGGGGG....",
    ".....GGGGGG.....",
    "......GGGG......",
    ".BBBBBBGGBBBBBB.",
    ".BbbbbbbbbbbbbB.",
    ".BbllllllbWbWbB.",
    ".BbbbbbbbbbbbbB.",
    ".BBBBBBBBBBBBBB.",
    "................",
    "................",
]

UPLOAD = [
    ".......oo.......",
    "......oooo......",
    ".....oooooo.....",
    "....oooooooo....",
    "...oooooooooo...",
    "......oooo......",
    "......oooo......",
    "......oooo......",
    "......oooo......",
    ".BBBBBBBBBBBBBB.",
    ".BbbbbbbbbbbbbB.",
    ".BbllllllbWbWbB.",
    ".BbbbbbbbbbbbbB.",
    ".BBBBBBBBBBBBBB.",
    "................",
    "................",
]

MAPPING = [
    "................",
    "kkkkkkkkkkkkkkkk",
    "kbbbbkbbbbkbbbbk",
    "kbbbbkbbbbkbbbbk",
    "kkkkkkkkkkkkkkkk",
    "kmmmmkWWWWkWWWWk",
    "kmmmmkWWWWkWWWWk",
    "kkkkkkkkkkkkkkkk",
    "kWWWWkmmmmkWWWWk",
    "kWWWWkmmmmkWWWWk",
    "kkkkkkkkkkkkkkkk",
    "kWWWWkWWWWkmmmmk",
    "kWWWWkWWWWkmmmmk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
]

INFO = [
    "................",
    "..BBBBBBBBBBBB..",
    ".BbbbbbbbbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbbbbbbbbB.",
    ".BbbbbWWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbbWWbbbbbB.",
    ".BbbbbWWWWbbbbB.",
    ".BbbbbbbbbbbbbB.",
    "..BBBBBBBBBBBB..",
    "................",
]

GLYPH_I = [
    "................",
    "................",
    "................",
    ".......WW.......",
    ".......WW.......",
    "................",
    "......WWW.......",
    ".......WW.......",
    ".......WW.......",
    ".......WW.......",
    ".......WW.......",
    "......WWWW......",
    "................",
    "................",
    "................",
    "................",
]

GLYPH_QUESTION = [
    "................",
    "................",
    "................",
    "......WWWW......",
    ".....WW..WW.....",
    ".........WW.....",
    "........WW......",
    ".......WW.......",
    ".......WW.......",
    "................",
    ".......WW.......",
    ".......WW.......",
    "................",
    "................",
    "................",
    "................",
]


def outlined(rows, edge):
    """Marks the filled pixels that touch an empty one (or the border) with `edge`."""
    out = [list(r) for r in rows]
    for y in range(16):
        for x in range(16):
            if rows[y][x] == ".":
                continue
            for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                if not (0 <= nx < 16 and 0 <= ny < 16) or rows[ny][nx] == ".":
                    out[y][x] = edge
                    break
    return ["".join(r) for r in out]


def disc_map(fill="b", edge="B"):
    rows = []
    for y in range(16):
        rows.append("".join(fill if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 7.6**2 else "." for x in range(16)))
    return outlined(rows, edge)


ABOUT = overlay(disc_map(), GLYPH_I)
HELP = overlay(disc_map(), GLYPH_QUESTION)

SUMMARY = [
    "..kkkkkkkkkkkk..",
    "..kWWWWWWWWWWk..",
    "..kWbbbbbbbbWk..",
    "..kWbbbbbbbbWk..",
    "..kWWWWWWWWWWk..",
    "..kWkkkkkkkWWk..",
    "..kWWWWWWWWWWk..",
    "..kWkkkkkWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWkkkkkkkkWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWtWWk..",
    "..kWWWWWtWtWWk..",
    "..kWWWtWtWtWWk..",
    "..kWWWWWWWWWWk..",
    "..kkkkkkkkkkkk..",
]

PROJECT_FOLDER = [
    "................",
    "................",
    ".OOOOO..........",
    "OyyyyyO.........",
    "OYYYYYYOOOOOOOO.",
    "OyyyyyyyyyyyyyO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OYYYYYYYYYYYYYO.",
    "OOOOOOOOOOOOOOO.",
    "................",
    "................",
]

GATEWAY_BOX = [
    "................",
    "................",
    "................",
    "..BBBBBBBBBBBB..",
    ".BllllllllllllB.",
    ".BBBBBBBBBBBBBB.",
    ".BbbbbbbbbbbbbB.",
    ".BbvbvbbbbbkkbB.",
    ".BbbbbbbbbbbbbB.",
    ".BbbbbbbbbbkkbB.",
    ".BbbbbbbbbbbbbB.",
    ".BBBBBBBBBBBBBB.",
    "..KK........KK..",
    "................",
    "................",
    "................",
]

NETWORK_PLUG = [
    "................",
    ".....K...K......",
    ".....g...g......",
    ".....g...g......",
    "...KKKKKKKKK....",
    "...KtttttttK....",
    "...KtmtttttK....",
    "...KtmtttttK....",
    "...KtttttttK....",
    "....KtttttK.....",
    ".....KtttK......",
    "......KKK.......",
    ".......K........",
    ".......K........",
    ".......K........",
    ".......K........",
]

WARNING = [
    "................",
    ".......KK.......",
    "......KYYK......",
    "......KYYK......",
    ".....KYYYYK.....",
    ".....KYKKYK.....",
    "....KYYKKYYK....",
    "....KYYKKYYK....",
    "...KYYYKKYYYK...",
    "...KYYYKKYYYK...",
    "..KYYYYYYYYYYK..",
    "..KYYYYKKYYYYK..",
    ".KYYYYYKKYYYYYK.",
    ".KYYYYYYYYYYYYK.",
    ".KKKKKKKKKKKKKK.",
    "................",
]

CHECK = [
    "................",
    "................",
    "..............G.",
    ".............GG.",
    "............GGG.",
    "...........GGG..",
    "..........GGG...",
    ".G.......GGG....",
    ".GG.....GGG.....",
    ".GGG...GGG......",
    "..GGG.GGG.......",
    "...GGGGG........",
    "....GGG.........",
    ".....G..........",
    "................",
    "................",
]

SMALL_IMAGES = [
    # (file name, pixel map)
    ("toolbar_undo.bmp", UNDO),
    ("toolbar_redo.bmp", mirror(UNDO)),
    ("toolbar_new.bmp", NEW_DOCUMENT),
    ("toolbar_open.bmp", OPEN_FOLDER),
    ("toolbar_save.bmp", DISK),
    ("toolbar_save_as.bmp", SAVE_AS),
    ("toolbar_tool.bmp", GEAR),
    ("toolbar_exit.bmp", EXIT),
    ("toolbar_select_connection.bmp", SELECT_CONNECTION),
    ("toolbar_connect.bmp", CONNECT),
    ("toolbar_disconnect.bmp", DISCONNECT),
    ("toolbar_download.bmp", DOWNLOAD),
    ("toolbar_upload.bmp", UPLOAD),
    ("toolbar_mapping.bmp", MAPPING),
    ("toolbar_info.bmp", INFO),
    ("toolbar_about.bmp", ABOUT),
    ("toolbar_help.bmp", HELP),
    ("toolbar_summary.bmp", SUMMARY),
    ("tree_project.bmp", PROJECT_FOLDER),
    ("tree_gateway.bmp", GATEWAY_BOX),
    ("tree_network.bmp", NETWORK_PLUG),
]


# ---------------------------------------------------------------------------
# The wordmark, built from square cells: strokes two cells wide, capitals ten
# cells high, small letters seven.

GLYPHS = {
    "B": [
        "######.",
        "#######",
        "##...##",
        "##...##",
        "######.",
        "#######",
        "##...##",
        "##...##",
        "#######",
        "######.",
    ],
    "r": [
        "......",
        "......",
        "......",
        "##.###",
        "######",
        "###...",
        "##....",
        "##....",
        "##....",
        "##....",
    ],
    "o": [
        ".......",
        ".......",
        ".......",
        ".#####.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        ".#####.",
    ],
    "v": [
        ".......",
        ".......",
        ".......",
        "##...##",
        "##...##",
        "##...##",
        "###.###",
        ".#####.",
        "..###..",
        "...#...",
    ],
    "e": [
        ".......",
        ".......",
        ".......",
        ".#####.",
        "#######",
        "##...##",
        "#######",
        "##.....",
        "#######",
        ".######",
    ],
    "x": [
        ".......",
        ".......",
        ".......",
        "##...##",
        "###.###",
        ".#####.",
        "..###..",
        ".#####.",
        "###.###",
        "##...##",
    ],
}
WORDMARK = "Brovex"
GLYPH_ROWS = 10


def wordmark_width(cell, gap):
    return sum(len(GLYPHS[ch][0]) for ch in WORDMARK) * cell + (len(WORDMARK) - 1) * gap


def draw_wordmark(img, ox, oy, cell, gap, color):
    x = ox
    for ch in WORDMARK:
        glyph = GLYPHS[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "#":
                    for yy in range(cell):
                        for xx in range(cell):
                            img.set(x + gx * cell + xx, oy + gy * cell + yy, color)
        x += len(glyph[0]) * cell + gap


def about_banner():
    width, height = 395, 60
    img = Image(width, height)
    left, right = rgb("B"), (0, 124, 116)
    for y in range(height):
        for x in range(width):
            t = x / (width - 1)
            shade = 1.0 + 0.12 * (1 - y / (height - 1))  # a little lighter at the top
            img.set(
                x,
                y,
                tuple(min(255, round((left[i] * (1 - t) + right[i] * t) * shade)) for i in range(3)),
            )
    # A thin light rule along the bottom edge.
    for x in range(width):
        img.set(x, height - 2, rgb("m"))
    cell, gap = 4, 6
    oy = (height - GLYPH_ROWS * cell) // 2 - 1
    draw_wordmark(img, 24 + 2, oy + 2, cell, gap, (14, 40, 70))  # shadow
    draw_wordmark(img, 24, oy, cell, gap, rgb("W"))
    # The gateway mark on a white tile at the right end.
    tile = 48
    tx, ty = width - tile - 14, (height - tile) // 2 - 1
    img.paste(render(tile, tile, [(lambda px, py: in_rrect(px, py, 0, 0, tile, tile, 7), rgb("W"))]), tx, ty)
    img.paste(gateway_mark(40), tx + 4, ty + 4)
    return img.flatten((0, 0, 0))


# The logo's background becomes GIF transparency; it differs from the white in the mark.
LOGO_BACKGROUND = (255, 255, 254)


def logo():
    """The logo of the HTML summary: the mark above the wordmark, on white."""
    width, height = 96, 48
    img = Image(width, height, LOGO_BACKGROUND + (255,))
    mark = gateway_mark(24, samples=1)  # one sample: only palette colours
    img.paste(mark, (width - 24) // 2, 1)
    cell, gap = 2, 2
    draw_wordmark(img, (width - wordmark_width(cell, gap)) // 2, 27, cell, gap, rgb("B"))
    return img


# ---------------------------------------------------------------------------
# File writers.


def bmp24(img, key=KEY):
    """24-bit BMP, bottom-up; transparent pixels become the key colour."""
    row_bytes = (img.width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(img.height - 1, -1, -1):
        row = bytearray()
        for x in range(img.width):
            r, g, b, a = img.get(x, y)
            if a < 128:
                r, g, b = key
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + bytes(pixels)


def ico(images):
    """Icon file with 32-bit images (alpha) and their AND masks."""
    entries = []
    blobs = []
    offset = 6 + 16 * len(images)
    for img in images:
        w, h = img.width, img.height
        xor = bytearray()
        mask = bytearray()
        mask_row = ((w + 31) // 32) * 4
        for y in range(h - 1, -1, -1):
            bits = bytearray(mask_row)
            for x in range(w):
                r, g, b, a = img.get(x, y)
                if a == 0:
                    r = g = b = 0
                    bits[x // 8] |= 0x80 >> (x % 8)
                xor += bytes((b, g, r, a))
            mask += bits
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blob = header + bytes(xor) + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def lzw_compress(indices, min_code_size):
    """GIF's variable-length LZW, codes packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            # The decoder widens one code later than the encoder adds the entry.
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = (index,)
    if prefix:
        emit(table[prefix], size)
    emit(end, size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif(img, transparent=None):
    """GIF89a with a global palette of the image's colours (at most 256)."""
    colors = []
    lookup = {}
    indices = []
    for y in range(img.height):
        for x in range(img.width):
            c = img.get(x, y)[:3]
            if c not in lookup:
                lookup[c] = len(colors)
                colors.append(c)
            indices.append(lookup[c])
    assert len(colors) <= 256, "too many colours for a GIF: %d" % len(colors)
    bits = max(2, (len(colors) - 1).bit_length())
    table = b"".join(bytes(c) for c in colors) + b"\0\0\0" * ((1 << bits) - len(colors))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", img.width, img.height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    out += table
    if transparent is not None and transparent in lookup:
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x01, 0, lookup[transparent], 0)
    out += struct.pack("<BHHHHB", 0x2C, 0, 0, img.width, img.height, 0)
    out.append(bits)
    data = lzw_compress(indices, bits)
    for i in range(0, len(data), 255):
        chunk = data[i : i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\0;"
    return bytes(out)


# ---------------------------------------------------------------------------


def main():
    outputs = {}
    outputs["brovexcfg.ico"] = ico([gateway_mark(s) for s in (16, 32, 48)])
    for name, rows in SMALL_IMAGES:
        outputs[name] = bmp24(from_map(rows))
    outputs["about_banner.bmp"] = bmp24(about_banner())
    outputs["logo.gif"] = gif(logo(), transparent=LOGO_BACKGROUND)

    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

    # Every picture must reach the program.
    with open(os.path.join(HERE, "brovexcfg.rc"), encoding="utf-8") as f:
        rc = f.read()
    missing = [name for name in outputs if '"%s"' % name not in rc]
    if missing:
        sys.stderr.write("not named in brovexcfg.rc: %s\n" % ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
