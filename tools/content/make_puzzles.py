#!/usr/bin/env python3
"""The mini-puzzles' pictures: for every construction of
Settings/Scenes/Shop/epochs.xml a picture of it in its coastal landscape
(three-quarter view, light from the top left) in colour and in faded sepia,
with what its puzzle kind cuts from it (the jigsaw's pieces, the circles'
rings); and one sheet of the parts every puzzle shares: card backs and faces
with their turn frames, the cards' grid, card slot and hover, the move
puzzle's grating, wrong-place, hover and selection frames, and the search
puzzle's items.  The sprite kinds are written beside them, in
Settings/Scenes/Shop/puzzle_graphics.xml, which Settings/graphics.xml
includes.

    make_puzzles.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Shapes are drawn at twice their size and scaled down; no random source, so
the output is the same bytes on every run.
"""

import math

import numpy
from PIL import Image, ImageDraw

import content_files

PICTURE = (420, 280)
SS = 2
# The circles: four rings, the outer one fixed; each is cut to its own square.
RINGS = (140, 105, 70, 35)
PIECES = (3, 2)
CARD = 96
CARD_FRAMES = 4
ITEM = 40

SKY_TOP = (92, 150, 214)
SKY_LOW = (226, 214, 188)
SEA = (36, 110, 150)
SEA_FAR = (90, 160, 186)
GRASS = (104, 150, 70)
ROCK = (130, 118, 104)
SAND = (222, 200, 150)
WHITE = (244, 240, 228)
RED = (188, 52, 44)
SLATE = (70, 78, 96)
TIMBER = (150, 96, 56)
IRON = (52, 56, 64)
GOLD = (242, 193, 78)
STONE = (214, 200, 172)

EPOCHS = 'Settings/Scenes/Shop/epochs.xml'
SCRIPT = 'Settings/Scenes/Shop/puzzle_graphics.xml'
CARD_FACES = 6
# How much larger than the city's scale a construction is drawn at most.
BUILDING_SCALE = 1.45
SEARCH_ITEMS = 8


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def landscape(draw, w, h):
    """Sky, sea to the horizon, a grassy headland with a rocky edge and a beach."""
    horizon = int(h * 0.48)
    for y in range(horizon):
        t = y / horizon
        draw.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_LOW)))
    for y in range(horizon, h):
        t = (y - horizon) / (h - horizon)
        draw.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(SEA_FAR, SEA)))
    # Soft clouds lit from the top left.
    for cx, cy, r in ((0.18, 0.14, 0.05), (0.24, 0.12, 0.06), (0.3, 0.15, 0.045), (0.72, 0.2, 0.04), (0.78, 0.18, 0.05)):
        box = [w * cx - w * r * 1.4, h * cy - h * r, w * cx + w * r * 1.4, h * cy + h * r]
        draw.ellipse(box, fill=(250, 248, 240))
        draw.ellipse([box[0] + w * 0.01, box[1] + h * 0.02, box[2], box[3]], fill=(228, 230, 236))
    # Wave crests.
    for row in range(8):
        y = horizon + 12 * SS + row * 16 * SS
        for col in range(12):
            x = (col * 40 + (row % 2) * 20) * SS
            draw.arc([x, y, x + 16 * SS, y + 6 * SS], 200, 340, fill=(200, 230, 240), width=SS)
    # The headland: grass on top, a lit rock face on its left, shadow on its right.
    land = [(w * 0.08, h), (w * 0.14, h * 0.66), (w * 0.34, h * 0.56), (w * 0.72, h * 0.55), (w * 0.9, h * 0.63),
            (w * 0.96, h)]
    draw.polygon(land, fill=GRASS)
    draw.polygon([(w * 0.08, h), (w * 0.14, h * 0.66), (w * 0.2, h * 0.7), (w * 0.18, h)], fill=shade(ROCK, 1.2))
    draw.polygon([(w * 0.96, h), (w * 0.9, h * 0.63), (w * 0.84, h * 0.68), (w * 0.86, h)], fill=shade(ROCK, 0.7))
    draw.polygon([(w * 0.2, h), (w * 0.3, h * 0.86), (w * 0.7, h * 0.86), (w * 0.8, h)], fill=SAND)


def lighthouse(draw, w, h, roof):
    """A tapered striped tower with its lamp room, and a keeper's cottage."""
    cx, base, top = w * 0.55, h * 0.62, h * 0.12
    half_base, half_top = w * 0.065, w * 0.04
    bands = 6
    for band in range(bands):
        y0 = base - (base - top) * band / bands
        y1 = base - (base - top) * (band + 1) / bands
        hb = half_base - (half_base - half_top) * band / bands
        ht = half_base - (half_base - half_top) * (band + 1) / bands
        colour = WHITE if band % 2 == 0 else roof
        # Lit left half, shaded right half.
        draw.polygon([(cx - hb, y0), (cx, y0), (cx, y1), (cx - ht, y1)], fill=shade(colour, 1.05))
        draw.polygon([(cx, y0), (cx + hb, y0), (cx + ht, y1), (cx, y1)], fill=shade(colour, 0.72))
    # Gallery, lamp room and cap.
    draw.rectangle([cx - half_top * 1.5, top - h * 0.015, cx + half_top * 1.5, top + h * 0.005], fill=IRON)
    draw.rectangle([cx - half_top * 0.9, top - h * 0.08, cx, top - h * 0.015], fill=(255, 236, 150))
    draw.rectangle([cx, top - h * 0.08, cx + half_top * 0.9, top - h * 0.015], fill=(214, 186, 96))
    draw.polygon([(cx - half_top * 1.2, top - h * 0.08), (cx, top - h * 0.13), (cx + half_top * 1.2, top - h * 0.08)],
                 fill=shade(roof, 0.9))
    # The cottage at the tower's foot, front face lit, side in shadow.
    house(draw, w * 0.3, h * 0.66, w * 0.16, h * 0.12, roof)


def house(draw, x, base, width, height, roof):
    """A cottage in three-quarter view: its front wall facing the light, the
    side wall in shade, a pitched roof and a door and windows."""
    side = width * 0.45
    rise = height * 0.25
    front = [(x, base), (x + width, base), (x + width, base - height), (x, base - height)]
    draw.polygon(front, fill=shade(WHITE, 1.0))
    draw.polygon([(x + width, base), (x + width + side, base - rise), (x + width + side, base - height - rise),
                  (x + width, base - height)], fill=shade(WHITE, 0.7))
    # Gable on the side wall and the roof over the front.
    draw.polygon([(x + width, base - height), (x + width + side, base - height - rise),
                  (x + width + side / 2, base - height * 1.7 - rise / 2)], fill=shade(WHITE, 0.66))
    draw.polygon([(x - width * 0.05, base - height), (x + width, base - height),
                  (x + width + side / 2, base - height * 1.7 - rise / 2), (x + side / 2 - width * 0.05, base - height * 1.7 - rise / 2)],
                 fill=shade(roof, 1.1))
    draw.line([(x + width, base - height), (x + width + side / 2, base - height * 1.7 - rise / 2)],
              fill=shade(roof, 0.6), width=SS * 2)
    door = [x + width * 0.42, base - height * 0.6, x + width * 0.58, base]
    draw.rectangle(door, fill=TIMBER)
    for wx in (0.12, 0.7):
        draw.rectangle([x + width * wx, base - height * 0.75, x + width * (wx + 0.18), base - height * 0.4],
                       fill=(120, 170, 210), outline=TIMBER, width=SS)
    # Its shadow on the grass, away from the light.
    draw.polygon([(x + width, base), (x + width + side, base - rise), (x + width + side * 1.8, base - rise * 0.2),
                  (x + width * 1.3, base + height * 0.1)], fill=shade(GRASS, 0.75))


def boathouse(draw, w, h, roof):
    """A timber boathouse on a jetty over the water, with a cottage behind."""
    house(draw, w * 0.22, h * 0.6, w * 0.14, h * 0.11, roof)
    x, base, width, height = w * 0.48, h * 0.78, w * 0.3, h * 0.2
    # Jetty posts and deck.
    for px in range(6):
        draw.rectangle([x + px * width / 5 - SS * 3, base, x + px * width / 5 + SS * 3, base + h * 0.08], fill=IRON)
    draw.rectangle([x - w * 0.03, base - SS * 4, x + width + w * 0.05, base + SS * 4], fill=TIMBER)
    side = width * 0.3
    rise = height * 0.2
    draw.polygon([(x, base), (x + width, base), (x + width, base - height), (x, base - height)], fill=shade(TIMBER, 1.2))
    for plank in range(1, 8):
        px = x + width * plank / 8
        draw.line([(px, base), (px, base - height)], fill=shade(TIMBER, 0.9), width=SS)
    draw.polygon([(x + width, base), (x + width + side, base - rise), (x + width + side, base - height - rise),
                  (x + width, base - height)], fill=shade(TIMBER, 0.75))
    draw.polygon([(x - w * 0.01, base - height), (x + width, base - height),
                  (x + width + side / 2, base - height * 1.6 - rise / 2), (x + side / 2, base - height * 1.6 - rise / 2)],
                 fill=shade(roof, 1.1))
    draw.polygon([(x + width * 0.3, base), (x + width * 0.7, base), (x + width * 0.7, base - height * 0.7),
                  (x + width * 0.3, base - height * 0.7)], fill=(30, 40, 50))



def tower(draw, w, h, roof, tall=0.5, crown='roof'):
    """A square stone tower on the headland, lit face and shaded side, with a
    pointed roof, battlements or a clock."""
    cx, base = w * 0.56, h * 0.66
    half, side = w * 0.06, w * 0.04
    top = base - h * tall
    draw.polygon([(cx - half, base), (cx + half, base), (cx + half, top), (cx - half, top)], fill=shade(STONE, 1.1))
    draw.polygon([(cx + half, base), (cx + half + side, base - h * 0.03), (cx + half + side, top - h * 0.03),
                  (cx + half, top)], fill=shade(STONE, 0.72))
    for k in range(1, 5):
        y = base - (base - top) * k / 5
        draw.line([(cx - half, y), (cx + half, y)], fill=shade(STONE, 0.85), width=SS)
    draw.rectangle([cx - half * 0.3, base - h * 0.08, cx + half * 0.3, base], fill=TIMBER)
    if crown == 'battlements':
        for k in range(4):
            x = cx - half + k * half * 0.6
            draw.rectangle([x, top - h * 0.03, x + half * 0.35, top], fill=shade(STONE, 1.1))
    elif crown == 'clock':
        draw.ellipse([cx - half * 0.7, top + h * 0.04, cx + half * 0.7, top + h * 0.04 + half * 1.4], fill=WHITE,
                     outline=IRON, width=SS * 2)
        draw.line([(cx, top + h * 0.04 + half * 0.7), (cx, top + h * 0.04 + half * 0.2)], fill=IRON, width=SS * 2)
        draw.polygon([(cx - half * 1.2, top), (cx + half * 0.2, top - h * 0.14), (cx + half + side, top - h * 0.03)],
                     fill=shade(roof, 1.0))
    else:
        draw.polygon([(cx - half * 1.15, top), (cx + half * 0.2, top - h * 0.16), (cx + half + side, top - h * 0.03)],
                     fill=shade(roof, 1.05))
    draw.polygon([(cx + half, base), (cx + half + side * 3, base + h * 0.02), (cx + half + side * 2, base + h * 0.06),
                  (cx, base + h * 0.04)], fill=shade(GRASS, 0.75))


def hall(draw, w, h, roof, columns=True, dome_on=False, floors=1):
    """A wide public building: stone front with columns or windows, a
    pediment or a dome, its side in shade."""
    x, base, width = w * 0.34, h * 0.7, w * 0.34
    height = h * (0.13 + 0.07 * floors)
    side, rise = width * 0.2, height * 0.2
    draw.polygon([(x, base), (x + width, base), (x + width, base - height), (x, base - height)], fill=shade(STONE, 1.15))
    draw.polygon([(x + width, base), (x + width + side, base - rise), (x + width + side, base - height - rise),
                  (x + width, base - height)], fill=shade(STONE, 0.72))
    if columns:
        for k in range(6):
            cx = x + width * (0.08 + 0.168 * k)
            draw.rectangle([cx - SS * 3, base - height * 0.85, cx + SS * 3, base], fill=WHITE)
            draw.line([(cx + SS * 3, base - height * 0.85), (cx + SS * 3, base)], fill=shade(STONE, 0.8), width=SS)
    for f in range(floors):
        for k in range(5):
            wx = x + width * (0.12 + 0.17 * k)
            wy = base - height * (0.5 + 0.35 * f / max(1, floors))
            if not columns or f > 0:
                draw.rectangle([wx, wy - height * 0.12, wx + width * 0.07, wy], fill=(110, 150, 190), outline=IRON)
    draw.rectangle([x + width * 0.44, base - height * 0.45, x + width * 0.56, base], fill=TIMBER)
    if dome_on:
        r = width * 0.2
        cx = x + width / 2
        draw.rectangle([cx - r, base - height - r * 0.4, cx + r, base - height], fill=shade(STONE, 1.05))
        draw.pieslice([cx - r, base - height - r * 1.4, cx + r, base - height + r * 0.6 - r * 0.4], 180, 360,
                      fill=shade(roof, 1.1))
        draw.pieslice([cx, base - height - r * 1.4, cx + r, base - height + r * 0.6 - r * 0.4], 270, 360,
                      fill=shade(roof, 0.8))
        draw.line([(cx, base - height - r * 1.0), (cx, base - height - r * 1.5)], fill=GOLD, width=SS * 2)
    else:
        draw.polygon([(x - width * 0.03, base - height), (x + width * 1.03, base - height),
                      (x + width / 2, base - height - h * 0.09)], fill=shade(roof, 1.1))
        draw.polygon([(x + width * 1.03, base - height), (x + width + side, base - height - rise),
                      (x + width / 2 + side, base - height - h * 0.09 - rise), (x + width / 2, base - height - h * 0.09)],
                     fill=shade(roof, 0.75))
    draw.polygon([(x + width + side, base - rise), (x + width + side * 2.5, base - rise * 0.2),
                  (x + width + side, base + h * 0.02), (x + width, base)], fill=shade(GRASS, 0.75))


def windmill(draw, w, h, roof):
    """A tapered mill with four sails, a cottage at its foot."""
    house(draw, w * 0.22, h * 0.68, w * 0.14, h * 0.1, roof)
    cx, base, top = w * 0.6, h * 0.66, h * 0.3
    draw.polygon([(cx - w * 0.07, base), (cx, base), (cx, top), (cx - w * 0.045, top)], fill=shade(WHITE, 1.0))
    draw.polygon([(cx, base), (cx + w * 0.07, base), (cx + w * 0.045, top), (cx, top)], fill=shade(WHITE, 0.72))
    draw.polygon([(cx - w * 0.06, top), (cx, top - h * 0.09), (cx + w * 0.06, top)], fill=shade(roof, 1.0))
    hub = (cx, top + h * 0.02)
    for k in range(4):
        a = math.radians(20 + 90 * k)
        tip = (hub[0] + math.cos(a) * w * 0.2, hub[1] + math.sin(a) * w * 0.2)
        draw.line([hub, tip], fill=TIMBER, width=SS * 3)
        n = (math.cos(a + math.pi / 2) * w * 0.03, math.sin(a + math.pi / 2) * w * 0.03)
        mid = (hub[0] + math.cos(a) * w * 0.06, hub[1] + math.sin(a) * w * 0.06)
        draw.polygon([mid, tip, (tip[0] + n[0], tip[1] + n[1]), (mid[0] + n[0], mid[1] + n[1])], fill=(236, 226, 200))
    draw.ellipse([hub[0] - SS * 5, hub[1] - SS * 5, hub[0] + SS * 5, hub[1] + SS * 5], fill=IRON)


def bridge(draw, w, h, roof, arches=3, high=False):
    """Stone arches over the water, lit on their faces, a parapet on top."""
    y_top = h * (0.5 if high else 0.62)
    y_base = h * 0.86
    x0, x1 = w * 0.1, w * 0.9
    draw.rectangle([x0, y_top, x1, y_base], fill=shade(STONE, 1.1))
    draw.rectangle([x0, y_top - h * 0.03, x1, y_top], fill=shade(STONE, 0.9))
    span = (x1 - x0) / arches
    for k in range(arches):
        ax = x0 + span * k
        draw.pieslice([ax + span * 0.12, y_top + (y_base - y_top) * 0.3, ax + span * 0.88,
                       y_base + (y_base - y_top) * 0.7], 180, 360, fill=SEA)
        draw.rectangle([ax + span * 0.12, y_top + (y_base - y_top) * 0.65, ax + span * 0.88, y_base], fill=SEA)
    if roof is not None:
        house(draw, w * 0.7, y_top - h * 0.03, w * 0.1, h * 0.08, roof)


def wall(draw, w, h, roof, gate=False):
    """A crenellated town wall across the headland, a gate with two towers."""
    y, base = h * 0.5, h * 0.72
    draw.rectangle([w * 0.05, y, w * 0.95, base], fill=shade(STONE, 1.05))
    for k in range(18):
        x = w * 0.05 + k * w * 0.05
        draw.rectangle([x, y - h * 0.035, x + w * 0.028, y], fill=shade(STONE, 1.05))
    for k in range(1, 4):
        draw.line([(w * 0.05, y + (base - y) * k / 4), (w * 0.95, y + (base - y) * k / 4)], fill=shade(STONE, 0.85),
                  width=SS)
    for tx in ((0.36, 0.56) if gate else (0.2, 0.76)):
        draw.rectangle([w * tx, y - h * 0.14, w * (tx + 0.08), base], fill=shade(STONE, 1.15))
        draw.rectangle([w * (tx + 0.06), y - h * 0.14, w * (tx + 0.08), base], fill=shade(STONE, 0.75))
        draw.polygon([(w * (tx - 0.01), y - h * 0.14), (w * (tx + 0.04), y - h * 0.24), (w * (tx + 0.09), y - h * 0.14)],
                     fill=shade(roof, 1.0))
    if gate:
        draw.pieslice([w * 0.45, y + h * 0.04, w * 0.55, base + h * 0.08], 180, 360, fill=(40, 34, 30))
        draw.rectangle([w * 0.45, y + h * 0.09, w * 0.55, base], fill=(40, 34, 30))


def market(draw, w, h, roof, stalls=4):
    """Striped awnings over market stalls before a hall."""
    hall(draw, w, h, roof, columns=False, floors=1)
    for k in range(stalls):
        x = w * (0.14 + 0.19 * k)
        y = h * 0.78
        colour = roof if k % 2 == 0 else GOLD
        draw.rectangle([x, y, x + w * 0.13, y + h * 0.08], fill=TIMBER)
        for s in range(4):
            draw.polygon([(x + w * 0.0325 * s, y), (x + w * 0.0325 * (s + 1), y), (x + w * 0.0325 * (s + 1), y - h * 0.05),
                          (x + w * 0.0325 * s, y - h * 0.05)], fill=colour if s % 2 == 0 else WHITE)


def pier(draw, w, h, roof):
    """A timber pier into the sea with a moored boat."""
    house(draw, w * 0.2, h * 0.64, w * 0.13, h * 0.1, roof)
    draw.polygon([(w * 0.36, h * 0.8), (w * 0.95, h * 0.62), (w * 0.97, h * 0.66), (w * 0.38, h * 0.86)], fill=TIMBER)
    for k in range(7):
        px = w * (0.4 + 0.08 * k)
        py = h * (0.84 - 0.026 * k)
        draw.rectangle([px, py, px + SS * 4, py + h * 0.06], fill=IRON)
    draw.chord([w * 0.62, h * 0.74, w * 0.82, h * 0.86], 0, 180, fill=shade(roof, 1.0))
    draw.line([(w * 0.72, h * 0.8), (w * 0.72, h * 0.6)], fill=TIMBER, width=SS * 2)
    draw.polygon([(w * 0.725, h * 0.61), (w * 0.8, h * 0.76), (w * 0.725, h * 0.76)], fill=WHITE)


def garden(draw, w, h, roof):
    """Terraces stepping up, trees and hanging green on each."""
    for k in range(3):
        x0, x1 = w * (0.24 + 0.06 * k), w * (0.76 - 0.06 * k)
        y1 = h * (0.74 - 0.12 * k)
        draw.rectangle([x0, y1 - h * 0.12, x1, y1], fill=shade(STONE, 1.1 - 0.05 * k))
        draw.rectangle([x1 - w * 0.02, y1 - h * 0.12, x1, y1], fill=shade(STONE, 0.7))
        for t in range(5 - k):
            tx = x0 + (x1 - x0) * (t + 0.5) / (5 - k)
            draw.ellipse([tx - w * 0.025, y1 - h * 0.2, tx + w * 0.025, y1 - h * 0.11], fill=shade(GRASS, 1.1))
            draw.line([(tx, y1 - h * 0.12), (tx, y1 - h * 0.04)], fill=shade(GRASS, 0.7), width=SS * 3)
    draw.polygon([(w * 0.45, h * 0.26), (w * 0.5, h * 0.18), (w * 0.55, h * 0.26)], fill=shade(roof, 1.0))


def sky_tower(draw, w, h, roof):
    """A slender tower of many storeys with a golden spire."""
    tower(draw, w, h, roof, tall=0.55, crown='battlements')
    draw.polygon([(w * 0.54, h * 0.09), (w * 0.56, h * 0.0), (w * 0.58, h * 0.09)], fill=GOLD)



def _house(draw, w, h, roof):
    house(draw, w * 0.36, h * 0.68, w * 0.22, h * 0.16, roof)
    house(draw, w * 0.16, h * 0.7, w * 0.12, h * 0.1, shade(roof, 0.8))


# How each construction is drawn: an archetype and its accent colour.
BUILDINGS = {
    'pier': (pier, TIMBER), 'net_sheds': (boathouse, SLATE), 'fish_market': (market, RED), 'chapel': (tower, SLATE),
    'stone_quay': (lambda d, w, h, r: bridge(d, w, h, r, arches=4), RED),
    'tavern': (_house, (160, 70, 40)), 'watchtower': (lambda d, w, h, r: tower(d, w, h, r, 0.5, 'battlements'), RED),
    'warehouse': (lambda d, w, h, r: hall(d, w, h, r, columns=False, floors=2), (120, 80, 50)),
    'town_wall': (wall, SLATE), 'gatehouse': (lambda d, w, h, r: wall(d, w, h, r, gate=True), RED),
    'guild_hall': (lambda d, w, h, r: hall(d, w, h, r, columns=False, floors=2), (90, 110, 60)),
    'windmill': (windmill, (150, 70, 50)),
    'canal_bridge': (lambda d, w, h, r: bridge(d, w, h, r, arches=2), SLATE),
    'customs_house': (lambda d, w, h, r: hall(d, w, h, r, columns=True), SLATE), 'bank': (hall, (70, 100, 140)),
    'merchant_villa': (_house, (190, 110, 60)), 'bathhouse': (lambda d, w, h, r: hall(d, w, h, r, dome_on=True), (80, 140, 150)),
    'theatre': (lambda d, w, h, r: hall(d, w, h, r, columns=True), (170, 60, 60)), 'lighthouse': (lighthouse, RED),
    'cathedral': (lambda d, w, h, r: hall(d, w, h, r, columns=False, dome_on=True), (90, 130, 170)),
    'aqueduct': (lambda d, w, h, r: bridge(d, w, h, None, arches=5, high=True), None),
    'grand_market': (lambda d, w, h, r: market(d, w, h, r, stalls=4), (170, 120, 40)),
    'university': (lambda d, w, h, r: hall(d, w, h, r, columns=True, floors=2), (110, 60, 110)),
    'clock_tower': (lambda d, w, h, r: tower(d, w, h, r, 0.52, 'clock'), SLATE),
    'hanging_gardens': (garden, (200, 150, 60)), 'observatory': (lambda d, w, h, r: hall(d, w, h, r, columns=False, dome_on=True), (60, 80, 120)),
    'palace': (lambda d, w, h, r: hall(d, w, h, r, columns=True, dome_on=True, floors=2), GOLD),
    'sky_tower': (sky_tower, GOLD),
}


def picture(name):
    """The landscape with the construction drawn over it, the building grown
    about the middle of its foot as far as the picture allows."""
    draw_building, roof = BUILDINGS.get(name, (_house, RED))
    w, h = PICTURE[0] * SS, PICTURE[1] * SS
    image = Image.new('RGBA', (w, h))
    landscape(ImageDraw.Draw(image), w, h)
    layer = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    draw_building(ImageDraw.Draw(layer), w, h, roof)
    left, top, right, bottom = layer.getbbox()
    ax, ay = (left + right) / 2, bottom
    scale = min(BUILDING_SCALE, (ay - h * 0.03) / max(1, ay - top), (w * 0.48) / max(1, (right - left) / 2))
    scale = max(1.0, scale)
    grown = layer.resize((int(w * scale), int(h * scale)), Image.LANCZOS)
    image.alpha_composite(grown, (0, 0), (int(ax * scale - ax), int(ay * scale - ay)))
    small = image.convert('RGB').resize(PICTURE, Image.LANCZOS)
    rgb = numpy.asarray(small, dtype=float)
    return numpy.concatenate([rgb, numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def sepia(rgba):
    """The faded picture the puzzle is played on."""
    grey = rgba[:, :, :3] @ numpy.array([0.3, 0.59, 0.11])
    tone = numpy.stack([grey * 1.0 + 40, grey * 0.88 + 28, grey * 0.66 + 12], axis=2)
    out = rgba.copy()
    out[:, :, :3] = numpy.clip(tone * 0.8 + 30, 0, 255)
    return out


def rings(rgba):
    """The concentric rings around the picture's centre, outer first, each
    cut to the square of its own diameter."""
    h, w = rgba.shape[:2]
    cut = []
    for index, outer in enumerate(RINGS):
        inner = RINGS[index + 1] if index + 1 < len(RINGS) else 0
        size = 2 * outer
        left, top = (w - size) // 2, (h - size) // 2
        square = rgba[top:top + size, left:left + size].copy()
        yy, xx = numpy.mgrid[0:size, 0:size] + 0.5
        distance = numpy.hypot(xx - size / 2, yy - size / 2)
        square[:, :, 3] = 255 * numpy.clip(outer - distance, 0, 1) * numpy.clip(distance - inner + 1, 0, 1)
        # A thin dark edge lets the rings read apart while they are turned.
        edge = (numpy.abs(distance - outer) < 1.5) | ((numpy.abs(distance - inner) < 1.5) & (inner > 0))
        square[:, :, :3][edge] *= 0.55
        cut.append(square)
    return cut


def pieces(rgba):
    """The jigsaw pieces, PIECES columns by rows, with a bevel lit from the top left."""
    h, w = rgba.shape[:2]
    pw, ph = w // PIECES[0], h // PIECES[1]
    out = []
    for row in range(PIECES[1]):
        for col in range(PIECES[0]):
            piece = rgba[row * ph:(row + 1) * ph, col * pw:(col + 1) * pw].copy()
            piece[:3, :, :3] = numpy.clip(piece[:3, :, :3] * 1.35, 0, 255)
            piece[:, :3, :3] = numpy.clip(piece[:, :3, :3] * 1.35, 0, 255)
            piece[-3:, :, :3] *= 0.6
            piece[:, -3:, :3] *= 0.6
            out.append(piece)
    return out


def construction_sheet(name, kind):
    """The construction's texture and its sprite kinds: the sepia picture and
    the colour one side by side, then the pieces or the rings below."""
    # Rings need the taller sheet; both are powers of two.
    sheet = numpy.zeros((1024 if kind == 'circles' else 512, 1024, 4))
    colour = picture(name)
    faded = sepia(colour)
    pw, ph = PICTURE
    sprites = [('puzzle_%s' % name, (0, 0, pw, ph), ''), ('puzzle_%s_solved' % name, (pw, 0, pw, ph), '')]
    sheet[0:ph, 0:pw] = faded
    sheet[0:ph, pw:2 * pw] = colour
    if kind == 'jigsaw':
        for index, piece in enumerate(pieces(colour)):
            x = index * piece.shape[1]
            sheet[ph:ph + piece.shape[0], x:x + piece.shape[1]] = piece
            sprites.append(('puzzle_%s_piece_%d' % (name, index + 1), (x, ph, piece.shape[1], piece.shape[0]), ''))
    elif kind == 'circles':
        x = 0
        for index, ring in enumerate(rings(faded)):
            size = ring.shape[0]
            sheet[ph:ph + size, x:x + size] = ring
            sprites.append(('puzzle_%s_ring_%d' % (name, index + 1), (x, ph, size, size), ''))
            x += size
    return sheet, sprites


def rgba_of(image):
    return numpy.asarray(image.convert('RGBA'), dtype=float)


def card_face(draw, size, kind, colour):
    """A card face: parchment with a symbol."""
    s = size
    draw.rounded_rectangle([2, 2, s - 3, s - 3], radius=s // 10, fill=(246, 231, 196), outline=(168, 104, 28), width=SS * 2)
    c = s / 2
    r = s * 0.28
    if kind == 'anchor':
        draw.line([(c, c - r), (c, c + r)], fill=colour, width=SS * 4)
        draw.arc([c - r, c - r * 0.2, c + r, c + r * 1.1], 20, 160, fill=colour, width=SS * 4)
        draw.ellipse([c - r * 0.25, c - r * 1.2, c + r * 0.25, c - r * 0.7], outline=colour, width=SS * 3)
        draw.line([(c - r * 0.5, c - r * 0.5), (c + r * 0.5, c - r * 0.5)], fill=colour, width=SS * 3)
    elif kind == 'shell':
        for k in range(5):
            a = math.pi * (0.15 + 0.7 * k / 4)
            draw.line([(c, c + r * 0.9), (c - r * math.cos(a), c + r * 0.9 - r * 1.6 * math.sin(a))], fill=colour, width=SS * 3)
        draw.arc([c - r, c - r * 0.7, c + r, c + r * 2.5], 180, 360, fill=colour, width=SS * 4)
    elif kind == 'fish':
        draw.ellipse([c - r, c - r * 0.5, c + r * 0.6, c + r * 0.5], fill=colour)
        draw.polygon([(c + r * 0.5, c), (c + r * 1.1, c - r * 0.5), (c + r * 1.1, c + r * 0.5)], fill=colour)
        draw.ellipse([c - r * 0.65, c - r * 0.15, c - r * 0.45, c + r * 0.05], fill=(246, 231, 196))
    elif kind == 'star':
        points = [(c + (r if i % 2 == 0 else r * 0.45) * math.cos(-math.pi / 2 + i * math.pi / 5),
                   c + (r if i % 2 == 0 else r * 0.45) * math.sin(-math.pi / 2 + i * math.pi / 5)) for i in range(10)]
        draw.polygon(points, fill=colour)
    elif kind == 'key':
        draw.ellipse([c - r, c - r * 0.5, c - r * 0.1, c + r * 0.4], outline=colour, width=SS * 4)
        draw.line([(c - r * 0.1, c), (c + r, c)], fill=colour, width=SS * 4)
        draw.line([(c + r * 0.6, c), (c + r * 0.6, c + r * 0.4)], fill=colour, width=SS * 4)
        draw.line([(c + r * 0.9, c), (c + r * 0.9, c + r * 0.3)], fill=colour, width=SS * 4)
    elif kind == 'bell':
        draw.polygon([(c - r, c + r * 0.6), (c - r * 0.6, c - r * 0.5), (c, c - r * 0.9), (c + r * 0.6, c - r * 0.5),
                      (c + r, c + r * 0.6)], fill=colour)
        draw.ellipse([c - r * 0.2, c + r * 0.5, c + r * 0.2, c + r * 0.9], fill=colour)
    elif kind == 'lantern':
        draw.rectangle([c - r * 0.5, c - r * 0.6, c + r * 0.5, c + r * 0.7], fill=(255, 226, 120), outline=colour, width=SS * 3)
        draw.polygon([(c - r * 0.7, c - r * 0.6), (c, c - r * 1.1), (c + r * 0.7, c - r * 0.6)], fill=colour)
    else:
        draw.ellipse([c - r, c - r, c + r, c + r], fill=colour, outline=shade(colour, 0.6), width=SS * 3)
        draw.ellipse([c - r * 0.5, c - r * 0.5, c + r * 0.1, c + r * 0.1], fill=shade(colour, 1.3))


SYMBOLS = [('anchor', (40, 70, 130)), ('shell', (200, 110, 90)), ('fish', (40, 130, 150)), ('star', (220, 160, 30)),
           ('key', (130, 90, 40)), ('bell', (180, 140, 40)), ('lantern', (150, 50, 40)), ('coin', (230, 180, 50))]


def big(size):
    return Image.new('RGBA', (size * SS, size * SS), (0, 0, 0, 0))


def card_back():
    image = big(CARD)
    draw = ImageDraw.Draw(image)
    s = CARD * SS
    draw.rounded_rectangle([2, 2, s - 3, s - 3], radius=s // 10, fill=(36, 70, 120), outline=GOLD, width=SS * 3)
    for k in range(-s, s, 12 * SS):
        draw.line([(k, 0), (k + s, s)], fill=(52, 92, 150), width=SS * 2)
    draw.rounded_rectangle([2, 2, s - 3, s - 3], radius=s // 10, outline=GOLD, width=SS * 3)
    # The pattern stays inside the card's rounded corners.
    mask = Image.new('L', image.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([2, 2, s - 3, s - 3], radius=s // 10, fill=255)
    image.putalpha(mask)
    return image.resize((CARD, CARD), Image.LANCZOS)


def card_front(kind, colour):
    image = big(CARD)
    card_face(ImageDraw.Draw(image), CARD * SS, kind, colour)
    return image.resize((CARD, CARD), Image.LANCZOS)


def turn_frames(card, narrowing):
    """The card squeezed towards its middle: full width to an edge, or back."""
    frames = []
    for k in range(CARD_FRAMES):
        t = k / (CARD_FRAMES - 1)
        width = max(2, int(round(CARD * ((1 - t) if narrowing else t))))
        frame = Image.new('RGBA', (CARD, CARD), (0, 0, 0, 0))
        frame.paste(card.resize((width, CARD), Image.LANCZOS), ((CARD - width) // 2, 0))
        frames.append(frame)
    return frames


def frame_picture(size, colour, width, fill=None):
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = size * SS
    draw.rectangle([0, 0, s - 1, s - 1], fill=fill, outline=colour, width=width * SS)
    return image.resize((size, size), Image.LANCZOS)


def grating():
    """Wrought iron bars along a cell's edges with a rivet at each corner,
    lit from the top left: the piece's picture shows through the middle."""
    image = big(100)
    draw = ImageDraw.Draw(image)
    s = 100 * SS
    bar = 5 * SS
    draw.rectangle([0, 0, s - 1, s - 1], outline=IRON, width=bar)
    draw.line([(bar, bar), (s - bar, bar)], fill=(120, 126, 138), width=SS)
    draw.line([(bar, bar), (bar, s - bar)], fill=(120, 126, 138), width=SS)
    for x, y in ((0, 0), (s, 0), (0, s), (s, s)):
        draw.ellipse([x - bar * 1.6, y - bar * 1.6, x + bar * 1.6, y + bar * 1.6], fill=IRON)
        draw.ellipse([x - bar * 0.9, y - bar * 1.2, x + bar * 0.3, y - bar * 0.1], fill=(120, 126, 138))
    return image.resize((100, 100), Image.LANCZOS)


def item(kind, colour):
    image = big(ITEM)
    draw = ImageDraw.Draw(image)
    s = ITEM * SS
    draw.ellipse([SS, SS, s - SS, s - SS], fill=(246, 231, 196, 230), outline=(168, 104, 28), width=SS * 2)
    card_face_symbol = Image.new('RGBA', (s, s), (0, 0, 0, 0))
    symbol_draw = ImageDraw.Draw(card_face_symbol)
    card_face(symbol_draw, s, kind, colour)
    # Only the symbol: drop the card's parchment and border.
    symbol = numpy.asarray(card_face_symbol).copy()
    parchment = (numpy.abs(symbol[:, :, :3].astype(int) - (246, 231, 196)).sum(axis=2) < 30) | \
                (numpy.abs(symbol[:, :, :3].astype(int) - (168, 104, 28)).sum(axis=2) < 30)
    symbol[parchment, 3] = 0
    image.alpha_composite(Image.fromarray(symbol))
    return image.resize((ITEM, ITEM), Image.LANCZOS)


def cards_grid():
    """Thin gold lines between the cards of a 4 x 3 grid over the picture."""
    w, h = PICTURE
    image = Image.new('RGBA', (w * SS, h * SS), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for k in range(5):
        x = min(w * SS - SS * 2, k * w * SS // 4)
        draw.line([(x, 0), (x, h * SS)], fill=(168, 120, 40, 200), width=SS * 2)
    for k in range(4):
        y = min(h * SS - SS * 2, k * h * SS // 3)
        draw.line([(0, y), (w * SS, y)], fill=(168, 120, 40, 200), width=SS * 2)
    return image.resize(PICTURE, Image.LANCZOS)


def parts_sheet():
    """One sheet: row 0 the back's frames, rows 1-6 the faces' frames, then
    the slot, hover, wrong-place, selection and move-hover frames, the
    grating, the search items and the cards' grid.  Answers the sheet and
    its sprite kinds (alias, rect, frames)."""
    sheet = Image.new('RGBA', (1024, 1024), (0, 0, 0, 0))
    sprites = [('puzzle_card_back', (0, 0, CARD, CARD), CARD_FRAMES)]
    for k, frame in enumerate(turn_frames(card_back(), True)):
        sheet.paste(frame, (k * CARD, 0))
    for face, (kind, colour) in enumerate(SYMBOLS[:CARD_FACES]):
        for k, frame in enumerate(turn_frames(card_front(kind, colour), False)):
            sheet.paste(frame, (k * CARD, (face + 1) * CARD))
        sprites.append(('card_face_%d' % (face + 1), (0, (face + 1) * CARD, CARD, CARD), CARD_FRAMES))
    x0 = CARD_FRAMES * CARD
    sheet.paste(frame_picture(CARD, (90, 70, 40, 160), 2, (40, 30, 20, 90)), (x0, 0))
    sheet.paste(frame_picture(CARD, (255, 240, 160, 255), 4), (x0 + CARD, 0))
    sheet.paste(frame_picture(100, (200, 40, 30, 200), 3, (200, 60, 40, 50)), (x0, CARD))
    sheet.paste(frame_picture(100, (255, 220, 90, 255), 5), (x0 + 100, CARD))
    sheet.paste(frame_picture(100, (255, 255, 255, 200), 3), (x0 + 200, CARD))
    sheet.paste(grating(), (x0, CARD + 100))
    sprites += [('puzzle_card_slot', (x0, 0, CARD, CARD), 1), ('puzzle_card_hover', (x0 + CARD, 0, CARD, CARD), 1),
                ('puzzle_move_wrong', (x0, CARD, 100, 100), 1), ('puzzle_move_selected', (x0 + 100, CARD, 100, 100), 1),
                ('puzzle_move_hover', (x0 + 200, CARD, 100, 100), 1), ('puzzle_move_grating', (x0, CARD + 100, 100, 100), 1)]
    for index, (kind, colour) in enumerate(SYMBOLS[:SEARCH_ITEMS]):
        sheet.paste(item(kind, colour), (x0 + index * ITEM, CARD + 200))
        sprites.append(('search_item_%d' % (index + 1), (x0 + index * ITEM, CARD + 200, ITEM, ITEM), 1))
    grid_top = (CARD_FACES + 1) * CARD + 8
    sheet.paste(cards_grid(), (0, grid_top))
    sprites.append(('cards_grid', (0, grid_top, PICTURE[0], PICTURE[1]), 1))
    return numpy.asarray(sheet, dtype=float), sprites


def texture_entry(alias, file_name, sprites):
    lines = ['    <Texture alias="%s" file="%s">' % (alias, file_name)]
    for name, (x, y, w, h), frames in sprites:
        turn = ' frames="%d" fps="30"' % frames if frames > 1 else ''
        lines.append('        <Sprite alias="%s" rect="%d, %d, %d, %d"%s/>' % (name, x, y, w, h, turn))
    lines.append('    </Texture>')
    return lines


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    script = ['<?xml version="1.0" encoding="utf-8"?>',
              '<!-- Made by tools/content/make_puzzles.py: the mini-puzzles\' pictures. -->', '<ResourceScript>']
    parts, sprites = parts_sheet()
    content_files.save_png(outputs.path('Textures/Puzzles/parts.png'), parts)
    script += texture_entry('puzzle_parts', 'Textures/Puzzles/parts.png', sprites)
    for construction in content.xml(EPOCHS).iter('Construction'):
        name = construction.get('id', '')
        found = construction.find('PlanAccess/Puzzle')
        kind = found.get('type', 'move') if found is not None else 'move'
        sheet, pictures = construction_sheet(name, kind)
        file_name = 'Textures/Puzzles/%s.png' % name
        content_files.save_png(outputs.path(file_name), sheet)
        script += texture_entry('puzzle_%s' % name, file_name, [(alias, rect, 1) for alias, rect, _ in pictures])
    script.append('</ResourceScript>')
    content_files.write_text(outputs.path(SCRIPT), '\n'.join(script) + '\n')
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
