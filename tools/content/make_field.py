#!/usr/bin/env python3
"""The board's pictures: the chips as gems, the bonus and special chips, the
cell tiles and puzzle layers, the locks and the freezes, on one texture.

    make_field.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]
                  [--sheet FILE] [--print-script]

Textures/Game/field.png holds every picture in a cell of its own.  Each gem
has its own colour and its own silhouette (ruby circle, emerald square,
sapphire diamond, topaz triangle, amethyst hexagon, pearl drop, amber star),
so the chips read without colour; every gem has a rim light at the top left
and a darker facet at the bottom right.  A bonus coin is a gold-rimmed
night-blue disc with its bonus's emblem in the bonus's own colour: it is
told from every gem by its shape and its colour.  The puzzle plates sink
dark in the middle, so a gem of the plate's own colour stands out on it.  Obstacles are drawn to read over any
chip: locks are dark-outlined steel chains, freezes frosted ice whose rim
thickens with every layer, the closed cell a bolted stone slab.

Settings/graphics.xml names the sprites; it must cut each one where this
generator draws it (the run fails with the alias otherwise).  --print-script
writes the Texture element the script needs; --sheet writes a contact sheet
with the pictures laid over a board, for looking at.

Drawn at four times the size with the controls' drawing tools and reduced;
the output is the same bytes on every run.
"""

import math
import os

import numpy

import content_files
import make_controls as draw
from make_controls import (Canvas, blur, capsule, circle, cover, drop_shadow, glow, gold, lit, polygon, ramp,
                           ring, rrect, shift, smooth_union, star, vertical)

FIELD_FILE = 'Textures/Game/field.png'
FIELD_SIZE = (1024, 256)
GAP = 2  # empty pixels between two cells, so filtering never bleeds

CHIP = 48   # a chip's picture: the ball width of the game settings
CELL = 56   # a tile, lock or freeze: the cell of the game settings

WHITE = (255, 255, 255)
STEEL_LIGHT = (226, 232, 238)
STEEL = (150, 160, 172)
STEEL_DARK = (56, 62, 72)
ICE_LIGHT = (236, 250, 255)
ICE = (160, 214, 240)
ICE_DARK = (70, 130, 180)


def tone(light, mid, dark):
    return [(0.0, light), (0.45, mid), (1.0, dark)]


# The gems: (name, body colours, silhouette).
GEMS = [
    ('ruby', tone((255, 150, 150), (214, 30, 48), (96, 6, 22)), 'circle'),
    ('emerald', tone((150, 250, 180), (26, 170, 86), (6, 70, 40)), 'square'),
    ('sapphire', tone((160, 200, 255), (40, 96, 226), (12, 30, 110)), 'diamond'),
    ('topaz', tone((255, 246, 170), (246, 196, 40), (150, 92, 8)), 'triangle'),
    ('amethyst', tone((230, 180, 255), (150, 70, 210), (60, 20, 100)), 'hexagon'),
    ('pearl', tone((255, 255, 255), (236, 226, 232), (150, 136, 150)), 'drop'),
    ('amber', tone((255, 210, 140), (226, 118, 18), (120, 50, 4)), 'star'),
]


def silhouette(c, shape, cx, cy, r):
    """The distance field of a gem's outline, about r from the centre."""
    if shape == 'circle':
        return circle(c, cx, cy, r)
    if shape == 'square':
        s = r * 0.86
        return rrect(c, cx - s, cy - s, cx + s, cy + s, r * 0.18)
    if shape == 'diamond':
        return polygon(c, [(cx, cy - r * 1.08), (cx + r, cy), (cx, cy + r * 1.08), (cx - r, cy)]) - 0.8
    if shape == 'triangle':
        return polygon(c, [(cx, cy - r * 1.02), (cx + r * 1.04, cy + r * 0.78), (cx - r * 1.04, cy + r * 0.78)]) - 1.2
    if shape == 'hexagon':
        return polygon(c, [(cx + r * math.cos(math.radians(60 * k)), cy + r * math.sin(math.radians(60 * k)))
                           for k in range(6)]) - 0.6
    if shape == 'drop':
        bulb = circle(c, cx, cy + r * 0.28, r * 0.72)
        tip = polygon(c, [(cx, cy - r * 1.05), (cx + r * 0.5, cy), (cx - r * 0.5, cy)])
        return smooth_union(bulb, tip, r * 0.25)
    if shape == 'star':
        return polygon(c, star(cx, cy + r * 0.08, r * 1.1, r * 0.52)) - 0.8
    raise content_files.ContentError('no silhouette "%s"' % shape)


def rim_light(c, sdf, width, opacity):
    """A bright edge on the side of a shape that faces the light."""
    facing = draw.facing(sdf)
    edge = cover(sdf) * (1.0 - cover(sdf + width))
    c.paint(edge * numpy.clip(1.0 - facing * 1.8, 0.0, 1.0) * opacity, WHITE)


def gem(name):
    stops, shape = next((s, sh) for n, s, sh in GEMS if n == name)
    c = Canvas(CHIP, CHIP)
    cx = cy = CHIP / 2.0
    r = CHIP * 0.4
    body = silhouette(c, shape, cx, cy, r)
    drop_shadow(c, body, 1.2, 2.0, 1.6, 0.6)
    # A dark outline round the stone, so a light gem reads over gold plates.
    c.paint(cover(body - 1.8), stops[-1][1])
    c.paint(cover(body), lit(c, vertical(c, cy - r, cy + r, stops), body, r * 0.35, gloss=0.55))
    # The table: a lighter copy of the outline at the middle.
    table = silhouette(c, shape, cx - 1.0, cy - 1.0, r * 0.5)
    c.paint(cover(table) * 0.45, ramp(numpy.full_like(c.x, 0.05), stops))
    c.paint(cover(ring(table, table + 0.8)) * 0.35, WHITE)
    # The dark facet at the bottom right.
    facet = numpy.maximum(body + 1.0, (cx + cy + r * 0.35) - (c.x + c.y))
    c.paint(cover(facet) * 0.35, stops[-1][1])
    rim_light(c, body, 2.2, 0.85)
    # A sparkle on the top-left shoulder.
    d = numpy.hypot(c.x - (cx - r * 0.42), c.y - (cy - r * 0.45))
    c.paint(numpy.exp(-(d / 2.2) ** 2) * 0.9 * cover(body + 1.0), WHITE)
    return c


# -------------------------------------------------------- special chips --

def orb(c, stops, r=None):
    """A round chip body with a gold rim; returns its field."""
    cx = cy = CHIP / 2.0
    r = r or CHIP * 0.41
    body = circle(c, cx, cy, r)
    drop_shadow(c, body, 1.2, 2.0, 1.6, 0.6)
    c.paint(cover(body), lit(c, vertical(c, cy - r, cy + r, stops), body, r * 0.5, gloss=0.45))
    gold(c, ring(body, body + 2.0), cy - r, cy + r, bevel=1.4)
    rim_light(c, body + 2.0, 1.5, 0.5)
    return body


def emblem(c, sdf, stops=None):
    stops = stops or [(0, draw.GOLD_LIGHT), (0.5, draw.GOLD), (1, draw.GOLD_DARK)]
    drop_shadow(c, sdf, 0.6, 1.0, 0.7, 0.7)
    c.paint(cover(sdf), lit(c, vertical(c, 10, 38, stops), sdf, 1.5, gloss=0.5))


def symbol(c, name):
    """The emblem of a bonus chip, in the middle of a 48-pixel chip."""
    m = CHIP / 2.0
    if name == 'hammer':
        head = rrect(c, m - 10, m - 11, m + 10, m - 3, 2.0)
        handle = capsule(c, m, m - 4, m, m + 12, 2.4)
        return numpy.minimum(head, handle)
    if name == 'bomb':
        ball = circle(c, m - 1, m + 2, 8.5)
        fuse = capsule(c, m + 4, m - 5, m + 8, m - 10, 1.6)
        return numpy.minimum(ball, fuse)
    if name == 'fireball':
        bulb = circle(c, m, m + 4, 7.5)
        tip = polygon(c, [(m + 3, m - 12), (m + 7, m + 2), (m - 7, m + 2)])
        return smooth_union(bulb, tip, 3.0)
    if name == 'time':
        top = polygon(c, [(m - 8, m - 11), (m + 8, m - 11), (m + 1, m), (m - 1, m)])
        bottom = polygon(c, [(m - 1, m), (m + 1, m), (m + 8, m + 11), (m - 8, m + 11)])
        return numpy.minimum(top, bottom) - 0.6
    if name == 'lightning':
        return polygon(c, [(m + 3, m - 13), (m - 7, m + 2), (m - 1, m + 2), (m - 4, m + 13), (m + 7, m - 3),
                           (m + 1, m - 3)]) - 0.4
    if name == 'superbomb':
        ball = circle(c, m, m + 1, 9.5)
        spark = polygon(c, star(m + 8, m - 9, 6.0, 2.4))
        return numpy.minimum(ball, spark)
    if name == 'mixer':
        # Two turns that stay inside the coin's field.
        points = [(m + math.cos(a) * (2 + a * 0.95), m + math.sin(a) * (2 + a * 0.95))
                  for a in numpy.linspace(0, 4 * math.pi, 40)]
        return draw.polyline(c, points, 1.6)
    if name == 'star':
        return polygon(c, star(m, m + 1, 11.5, 5.0))
    if name == 'puzzle':
        pieces = [rrect(c, m - 10 + 11 * (k % 2), m - 10 + 11 * (k // 2), m - 1 + 11 * (k % 2), m - 1 + 11 * (k // 2), 1.5)
                  for k in range(4)]
        return numpy.minimum.reduce(pieces)
    raise content_files.ContentError('no emblem "%s"' % name)


BONUSES = ['hammer', 'bomb', 'fireball', 'time', 'lightning', 'superbomb', 'mixer', 'star']
NAVY_ORB = [(0, (70, 110, 160)), (0.5, draw.NAVY), (1, draw.NIGHT)]


# A bonus coin: a gold coin with a night-blue enamel field, unlike every gem
# in colour (no gem is dark) and in shape (a milled gold rim round a disc),
# and its emblem struck in the bonus's own bright colour so that coins of two
# bonuses differ too.  The emblem colours are kept away from the gem that
# shares their hue by the dark field and the gold rim around them.
COIN_FIELD = [(0, (52, 74, 112)), (0.5, (22, 36, 64)), (1, (8, 14, 30))]
COIN_EMBLEM = {
    'hammer': [(0, (250, 236, 255)), (0.5, (214, 170, 255)), (1, (140, 90, 200))],
    'bomb': [(0, (255, 220, 210)), (0.5, (255, 110, 96)), (1, (170, 30, 30))],
    'fireball': [(0, (255, 240, 190)), (0.5, (255, 160, 50)), (1, (190, 80, 10))],
    'time': [(0, (220, 255, 230)), (0.5, (110, 230, 150)), (1, (30, 130, 70))],
    'lightning': [(0, (255, 255, 220)), (0.5, (255, 230, 80)), (1, (190, 140, 10))],
    'superbomb': [(0, (255, 220, 240)), (0.5, (255, 110, 190)), (1, (170, 30, 110))],
    'mixer': [(0, (220, 255, 255)), (0.5, (90, 220, 230)), (1, (20, 120, 140))],
    'star': [(0, (255, 255, 255)), (0.5, (236, 240, 250)), (1, (150, 160, 190))],
}


def bonus_chip(name):
    """A minted gold coin: a milled edge, a field of night-blue enamel and
    the bonus's emblem struck in its own colour on it."""
    c = Canvas(CHIP, CHIP)
    cx = cy = CHIP / 2.0
    r = CHIP * 0.43
    body = circle(c, cx, cy, r)
    drop_shadow(c, body, 1.2, 2.0, 1.6, 0.65)
    c.paint(cover(body + 0.8), draw.GOLD_DARK)
    gold(c, body, cy - r, cy + r, bevel=2.2, light=1.05)
    # The milled edge: small notches all round the rim.
    angle = numpy.arctan2(c.y - cy, c.x - cx)
    teeth = (numpy.cos(angle * 36) > 0.3) * cover(ring(body, body + 2.2))
    c.paint(teeth * 0.45, draw.GOLD_DARK)
    field = circle(c, cx, cy, r - 5.0)
    c.paint(cover(field + 1.0), draw.GOLD_DARK)
    c.paint(cover(field), lit(c, vertical(c, cy - r, cy + r, COIN_FIELD), field, r * 0.4, gloss=0.45))
    emblem(c, symbol(c, name), COIN_EMBLEM[name])
    rim_light(c, body, 1.6, 0.7)
    return c


def puzzle_chip():
    c = Canvas(CHIP, CHIP)
    orb(c, [(0, (120, 200, 190)), (0.5, draw.TEAL), (1, draw.TEAL_DARK)])
    emblem(c, symbol(c, 'puzzle'))
    return c


def multi_chip():
    """The wildcard: a prism orb running through every gem's colour."""
    c = Canvas(CHIP, CHIP)
    cx = cy = CHIP / 2.0
    r = CHIP * 0.41
    body = circle(c, cx, cy, r)
    drop_shadow(c, body, 1.2, 2.0, 1.6, 0.6)
    angle = (numpy.arctan2(c.y - cy, c.x - cx) / (2 * math.pi)) % 1.0
    hues = [(k / 7.0, stops[1][1]) for k, (_, stops, _) in enumerate(GEMS)] + [(1.0, GEMS[0][1][1][1])]
    c.paint(cover(body), lit(c, ramp(angle, hues), body, r * 0.5, gloss=0.7))
    core = polygon(c, star(cx, cy, r * 0.55, r * 0.22, points=4))
    c.paint(cover(core) * 0.9, WHITE)
    gold(c, ring(body, body + 2.0), cy - r, cy + r, bevel=1.4)
    return c


def bomb_ball(c, cx, cy, r):
    """The bomb ball at (cx, cy), its body of radius r: a dark steel ball,
    its cap and a lit fuse at the top right.  The help pictures draw the
    board's bomb with it."""
    k = r / (CHIP * 0.34)
    body = circle(c, cx, cy, r)
    drop_shadow(c, body, 1.2 * k, 2.0 * k, 1.6 * k, 0.6)
    c.paint(cover(body), lit(c, vertical(c, cy - r, cy + r, [(0, (110, 118, 132)), (0.5, (40, 44, 54)), (1, (8, 10, 14))]),
                              body, r * 0.6, gloss=0.8))
    cap = rrect(c, cx + 3 * k, cy - r - 4 * k, cx + 11 * k, cy - r + 3 * k, 1.5 * k)
    c.paint(cover(cap), lit(c, vertical(c, cy - r - 4 * k, cy - r + 3 * k, tone(STEEL_LIGHT, STEEL, STEEL_DARK)), cap,
                            1.5 * k))
    fuse = capsule(c, cx + 7 * k, cy - r - 3 * k, cx + 12 * k, cy - r - 9 * k, 1.2 * k)
    c.paint(cover(fuse), (200, 170, 120))
    spark = numpy.hypot(c.x - (cx + 13 * k), c.y - (cy - r - 10 * k))
    c.paint(numpy.exp(-(spark / (3.0 * k)) ** 2), (255, 220, 120))
    c.paint(numpy.exp(-(spark / (1.3 * k)) ** 2), WHITE)


def bomb_chip():
    c = Canvas(CHIP, CHIP)
    bomb_ball(c, CHIP / 2.0, CHIP / 2.0 + 3, CHIP * 0.34)
    return c


# --------------------------------------------------------- chip overlays --

def select_ring():
    """A white ring with a dark edge on both sides and a cool glow: it reads
    over the gold, silver and bronze plates and over every gem."""
    c = Canvas(CHIP, CHIP)
    outer = circle(c, CHIP / 2, CHIP / 2, CHIP / 2 - 2.0)
    band = ring(outer, outer + 3.0)
    glow(c, band, (150, 230, 255), 2.2, 0.9)
    c.paint(cover(band - 1.2), draw.NIGHT)
    c.paint(cover(band), lit(c, vertical(c, 0, CHIP, [(0, WHITE), (1, (190, 236, 255))]), band, 1.0, gloss=0.3))
    return c


def hover_light():
    c = Canvas(CHIP, CHIP)
    d = numpy.hypot(c.x - CHIP / 2, c.y - CHIP / 2) / (CHIP / 2)
    c.paint(numpy.clip(1.0 - d, 0.0, 1.0) ** 1.5 * 0.35, (255, 250, 230))
    return c


def shine():
    """A streak of light across a chip, for the wave over the board."""
    c = Canvas(CHIP, CHIP)
    band = numpy.abs((c.x + c.y) - CHIP * 0.9) / math.sqrt(2)
    inside = numpy.clip(1.0 - numpy.hypot(c.x - CHIP / 2, c.y - CHIP / 2) / (CHIP * 0.45), 0.0, 1.0) ** 0.5
    c.paint(numpy.exp(-(band / 4.0) ** 2) * inside * 0.7, WHITE)
    return c


def chip_glow():
    c = Canvas(CHIP, CHIP)
    d = numpy.hypot(c.x - CHIP / 2, c.y - CHIP / 2)
    c.paint(numpy.exp(-((d - CHIP * 0.42) / 3.0) ** 2) * 0.85, draw.GOLD_LIGHT)
    return c


# ------------------------------------------------------------------ tiles --

def base_tile(stops):
    c = Canvas(CELL, CELL)
    sdf = rrect(c, 1.5, 1.5, CELL - 1.5, CELL - 1.5, 6.0)
    c.paint(cover(sdf), lit(c, vertical(c, 0, CELL, stops), sdf, 3.0, gloss=0.08, ambient=0.75))
    # A soft sunken middle where the chip sits.
    well = numpy.hypot(c.x - CELL / 2, c.y - CELL / 2) / (CELL * 0.5)
    c.paint(numpy.clip(1.0 - well, 0.0, 1.0) * 0.18 * cover(sdf), draw.NIGHT)
    return c


def puzzle_plate(stops, pattern, broken=False, size=CELL):
    """A metal plate over the cell: its bright frame and corners show around
    any chip that sits on it.  The help draws it at its own cell size."""
    k = size / float(CELL)
    c = Canvas(size, size)
    sdf = rrect(c, 1.0, 1.0, size - 1.0, size - 1.0, 5.0 * k)
    alpha = 0.55 if broken else 1.0
    drop_shadow(c, sdf, 0.8, 1.2, 1.0, 0.5 * alpha)
    c.paint(cover(sdf) * alpha, lit(c, vertical(c, 0, size, stops), sdf, 4.5 * k, gloss=0.5))
    inner = rrect(c, 7 * k, 7 * k, size - 7 * k, size - 7 * k, 3.0 * k)
    # The sunken middle where the chip sits, in the metal's dark tone: a gem
    # of the plate's own colour (the topaz on gold, the pearl on silver)
    # stands out from it; the bright frame round it says which plate it is.
    c.paint(cover(inner) * 0.85 * alpha, tuple(ch * 0.5 for ch in stops[-1][1]))
    c.paint(blur(cover(inner), 2.0) * cover(inner) * 0.25 * alpha, stops[-1][1])
    c.paint(cover(ring(inner + 0.6, inner - 0.6)) * 0.55 * alpha, stops[-1][1])
    c.paint(cover(shift(ring(inner + 0.6, inner - 0.6), 0.8, 0.8)) * 0.4 * alpha, WHITE)
    # The corner marks tell the three plates apart without their colour.
    for x, y in ((4.5 * k, 4.5 * k), (size - 4.5 * k, 4.5 * k), (4.5 * k, size - 4.5 * k),
                 (size - 4.5 * k, size - 4.5 * k)):
        if pattern == 'stud':
            mark = circle(c, x, y, 2.4 * k)
        elif pattern == 'diamond':
            mark = polygon(c, [(x, y - 3.2 * k), (x + 3.2 * k, y), (x, y + 3.2 * k), (x - 3.2 * k, y)])
        else:
            mark = rrect(c, x - 2.3 * k, y - 2.3 * k, x + 2.3 * k, y + 2.3 * k, 0.6 * k)
        c.paint(cover(mark) * alpha, lit(c, vertical(c, y - 3, y + 3, [(0, WHITE), (1, stops[1][1])]), mark, 1.2))
    if broken:
        def scaled(points):
            return [(x * k, y * k) for x, y in points]
        cracks = draw.polyline(c, scaled([(6, 12), (20, 22), (28, 28), (40, 30), (50, 44)]), 0.8)
        cracks = numpy.minimum(cracks, draw.polyline(c, scaled([(28, 28), (24, 44), (18, 52)]), 0.7))
        cracks = numpy.minimum(cracks, draw.polyline(c, scaled([(20, 22), (30, 8)]), 0.6))
        c.paint(cover(cracks) * 0.9, draw.NIGHT)
    return c


# The puzzle plates, from the one a single match breaks: (name, metal, corner marks).
PLATES = [('gold', tone((255, 244, 190), draw.GOLD, draw.GOLD_DARK), 'stud'),
          ('silver', tone((250, 252, 255), (184, 194, 206), (96, 106, 120)), 'diamond'),
          ('bronze', tone((250, 196, 150), (190, 112, 60), (96, 50, 20)), 'square')]


def tile_light():
    c = Canvas(CELL, CELL)
    sdf = rrect(c, 1.5, 1.5, CELL - 1.5, CELL - 1.5, 6.0)
    # A soft diagonal band, lying along the wave's front, with a brighter
    # core: the tiles of one diagonal light together as the wave passes.
    band = numpy.abs((c.x + c.y) - CELL) / math.sqrt(2)
    c.paint(numpy.exp(-(band / 11.0) ** 2) * cover(sdf) * 0.45, (255, 246, 214))
    c.paint(numpy.exp(-(band / 4.0) ** 2) * cover(sdf) * 0.5, (255, 255, 245))
    return c


def tile_glow():
    c = Canvas(CELL, CELL)
    sdf = rrect(c, 2.5, 2.5, CELL - 2.5, CELL - 2.5, 6.0)
    c.paint(blur(cover(ring(sdf, sdf + 2.0)), 1.5) * 0.9, draw.GOLD_LIGHT)
    return c


# ------------------------------------------------------------------ locks --

def chain(c, ax, ay, bx, by, links, thickness):
    """Oval chain links from a to b; returns the field of the links."""
    fields = []
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    step = length / links
    for k in range(links):
        mx, my = ax + ux * step * (k + 0.5), ay + uy * step * (k + 0.5)
        half = step * 0.62
        outer = capsule(c, mx - ux * half * 0.45, my - uy * half * 0.45, mx + ux * half * 0.45, my + uy * half * 0.45,
                        half * 0.55)
        fields.append(ring(outer, outer + thickness))
    return numpy.minimum.reduce(fields)


def steel(c, sdf, y0=0, y1=CELL, alpha=1.0):
    """Dark-outlined steel: reads over light and dark chips alike."""
    c.paint(cover(sdf - 1.2) * alpha, (10, 12, 18))
    c.paint(cover(sdf) * alpha, lit(c, vertical(c, y0, y1, tone(STEEL_LIGHT, STEEL, STEEL_DARK)), sdf, 1.4, gloss=0.8))


def lock(level, broken=False):
    c = Canvas(CELL, CELL)
    alpha = 0.6 if broken else 1.0
    if broken:
        pieces = [chain(c, 4, 4, 20, 20, 2, 2.0), chain(c, CELL - 4, CELL - 4, CELL - 20, CELL - 20, 2, 2.0),
                  chain(c, CELL - 4, 4, CELL - 18, 18, 2, 2.0)]
        links = numpy.minimum.reduce(pieces)
    else:
        links = numpy.minimum(chain(c, 3, 3, CELL - 3, CELL - 3, 5, 2.2 + level * 0.4),
                              chain(c, CELL - 3, 3, 3, CELL - 3, 5, 2.2 + level * 0.4))
    drop_shadow(c, links, 1.0, 1.6, 1.2, 0.6 * alpha)
    steel(c, links, alpha=alpha)
    if level >= 2 and not broken:
        # The strong lock adds a padlock over the crossing.
        m = CELL / 2.0
        shackle = ring(capsule(c, m, m - 6, m, m - 4, 6.0), capsule(c, m, m - 6, m, m - 4, 6.0) + 2.4)
        shackle = numpy.maximum(shackle, c.y - m)
        drop_shadow(c, shackle, 0.8, 1.2, 1.0, 0.6)
        steel(c, shackle)
        body = rrect(c, m - 9, m - 3, m + 9, m + 11, 2.5)
        drop_shadow(c, body, 1.0, 1.8, 1.2, 0.7)
        c.paint(cover(body - 1.2), (30, 16, 4))
        gold(c, body, m - 3, m + 11, bevel=2.2)
        hole = numpy.minimum(circle(c, m, m + 3, 2.0), capsule(c, m, m + 3, m, m + 7, 1.0))
        c.paint(cover(hole), (30, 16, 4))
    return c


# ---------------------------------------------------------------- freezes --

def freeze(level, broken=False):
    """Ice over the cell: a light frost for one layer, thicker and more
    opaque with every further one, with cracks that tell the layers."""
    c = Canvas(CELL, CELL)
    sdf = rrect(c, 1.0, 1.0, CELL - 1.0, CELL - 1.0, 7.0)
    body = [0.0, 0.38, 0.5, 0.64][level]
    rim = 3.0 + 2.0 * level
    edge = numpy.clip(1.0 + sdf / rim, 0.0, 1.0)  # 1 at the edge, 0 `rim` pixels in
    alpha = (body + (0.92 - body) * edge ** 1.5) * cover(sdf)
    colour = ramp(draw.facing(sdf) * 0.6 + (c.y / CELL) * 0.4, [(0, ICE_LIGHT), (0.5, ICE), (1, ICE_DARK)])
    if broken:
        shards = numpy.minimum.reduce([polygon(c, p) for p in (
            [(4, 4), (22, 6), (12, 20)], [(34, 4), (52, 8), (46, 22)], [(6, 36), (18, 50), (4, 52)],
            [(40, 38), (52, 52), (32, 50)], [(24, 24), (32, 26), (28, 34)])])
        c.paint(cover(shards) * 0.85, lit(c, vertical(c, 0, CELL, [(0, ICE_LIGHT), (1, ICE)]), shards, 2.0, gloss=0.9))
        return c
    c.paint(alpha, lit(c, colour, sdf, rim, gloss=0.6, ambient=0.8))
    # Frost streaks and one crack per layer.
    streak = numpy.abs((c.x - c.y) * 0.7 + 10.0) / 2.5
    c.paint(numpy.exp(-streak ** 2) * cover(sdf + 4.0) * 0.45, WHITE)
    cracks = [[(8, 48), (20, 34), (26, 36), (34, 22)], [(48, 10), (38, 20), (40, 28), (30, 40)],
              [(10, 14), (22, 20), (20, 28)]]
    for path in cracks[:level]:
        c.paint(cover(draw.polyline(c, path, 0.6)) * 0.8, WHITE)
        c.paint(cover(shift(draw.polyline(c, path, 0.5), 0.7, 0.7)) * 0.5, ICE_DARK)
    rim_light(c, sdf, 2.0, 0.9)
    return c


def closed_cell(broken=False):
    """A disabled cell: a stone slab with bolts, opened by the thaw above."""
    c = Canvas(CELL, CELL)
    sdf = rrect(c, 1.0, 1.0, CELL - 1.0, CELL - 1.0, 5.0)
    if broken:
        rubble = numpy.minimum.reduce([circle(c, x, y, r) for x, y, r in
                                       ((12, 40, 6), (30, 46, 7), (46, 38, 5), (20, 20, 4), (40, 16, 4))])
        drop_shadow(c, rubble, 1.0, 1.5, 1.2, 0.6)
        c.paint(cover(rubble), lit(c, vertical(c, 0, CELL, tone((170, 160, 150), (110, 100, 92), (50, 44, 40))),
                                   rubble, 3.0))
        return c
    stone = tone((150, 140, 128), (96, 88, 80), (46, 40, 38))
    c.paint(cover(sdf), lit(c, vertical(c, 0, CELL, stone), sdf, 4.0, gloss=0.1))
    joints = numpy.minimum.reduce([numpy.abs(c.y - CELL / 2) - 0.6, numpy.maximum(numpy.abs(c.x - CELL * 0.35) - 0.6, c.y - CELL / 2),
                                   numpy.maximum(numpy.abs(c.x - CELL * 0.65) - 0.6, CELL / 2 - c.y)])
    c.paint(cover(numpy.maximum(joints, sdf + 3.0)) * 0.6, (30, 26, 24))
    for x, y in ((8, 8), (CELL - 8, 8), (8, CELL - 8), (CELL - 8, CELL - 8)):
        bolt = circle(c, x, y, 2.6)
        steel(c, bolt, y - 3, y + 3)
    rim_light(c, sdf, 1.5, 0.5)
    return c


# ----------------------------------------------------------------- layout --

def pictures():
    """(alias, size, painter) of every picture, in the order they are laid."""
    out = [('chip_' + name, CHIP, (lambda n=name: gem(n))) for name, _, _ in GEMS]
    out += [('chip_bonus_' + name, CHIP, (lambda n=name: bonus_chip(n))) for name in BONUSES]
    out += [('chip_puzzle', CHIP, puzzle_chip), ('chip_multi', CHIP, multi_chip), ('chip_bomb_ball', CHIP, bomb_chip),
            ('chip_select_ring', CHIP, select_ring), ('chip_hover', CHIP, hover_light),
            ('chip_shine', CHIP, shine), ('chip_glow', CHIP, chip_glow)]
    plain = tone((84, 132, 146), (54, 98, 116), (34, 66, 84))
    stone = tone((58, 84, 108), (38, 60, 84), (22, 38, 58))
    out += [('tile_plain', CELL, lambda: base_tile(plain)), ('tile_stone', CELL, lambda: base_tile(stone)),
            ('tile_lightwave', CELL, tile_light), ('tile_glow', CELL, tile_glow)]
    for name, stops, pattern in PLATES:
        out += [('tile_puzzle_' + name, CELL, (lambda s=stops, p=pattern: puzzle_plate(s, p))),
                ('tile_puzzle_%s_broken' % name, CELL, (lambda s=stops, p=pattern: puzzle_plate(s, p, True)))]
    for level in (1, 2):
        out += [('lock_%d' % level, CELL, (lambda v=level: lock(v))),
                ('lock_%d_broken' % level, CELL, (lambda v=level: lock(v, True)))]
    out += [('freeze_0', CELL, closed_cell), ('freeze_0_broken', CELL, lambda: closed_cell(True))]
    for level in (1, 2, 3):
        out += [('freeze_%d' % level, CELL, (lambda v=level: freeze(v))),
                ('freeze_%d_broken' % level, CELL, (lambda v=level: freeze(v, True)))]
    return out


def layout():
    """Alias -> (x, y, size, painter): rows filled left to right; a picture
    of another size starts a new row."""
    placed = {}
    x = y = 0
    row_size = None
    for alias, size, painter in pictures():
        if row_size is not None and (size != row_size or x + size > FIELD_SIZE[0]):
            x, y = 0, y + row_size + GAP
        row_size = size
        if y + size > FIELD_SIZE[1]:
            raise content_files.ContentError('the pictures do not fit on %s' % FIELD_FILE)
        placed[alias] = (x, y, size, painter)
        x += size + GAP
    return placed


def sprite_line(alias, x, y, size):
    half = size // 2
    return '        <Sprite alias="%s" rect="%d, %d, %d, %d" hot_spot="%d, %d"/>' % (alias, x, y, size, size, half, half)


def script_lines(placed):
    return [sprite_line(alias, x, y, size) for alias, (x, y, size, _) in placed.items()]


def check_script(content, placed):
    """Every sprite the script cuts from the field texture is one drawn here,
    cut where it was drawn and centred; every picture is named."""
    root = content.xml(draw.GRAPHICS)
    named = {}
    for texture in root.findall('Texture'):
        if content_files.engine_name(texture.get('file', '')) != content_files.engine_name(FIELD_FILE):
            continue
        for sprite in texture.findall('Sprite'):
            named[sprite.get('alias', '')] = (sprite.get('rect', ''), sprite.get('hot_spot', ''))
    for alias, (x, y, size, _) in placed.items():
        if alias not in named:
            raise content_files.ContentError('%s names no sprite for %s' % (draw.GRAPHICS, alias))
        try:
            rect = tuple(int(float(v)) for v in named[alias][0].split(','))
            hot = tuple(int(float(v)) for v in named[alias][1].split(','))
        except ValueError:
            raise content_files.ContentError('%s: sprite "%s" has a bad rect or hot spot'
                                             % (draw.GRAPHICS, alias)) from None
        if rect != (x, y, size, size) or hot != (size // 2, size // 2):
            raise content_files.ContentError('%s: sprite "%s" should read: %s'
                                             % (draw.GRAPHICS, alias, sprite_line(alias, x, y, size).strip()))
    extra = sorted(set(named) - set(placed))
    if extra:
        raise content_files.ContentError('%s cuts sprites not drawn on %s: %s'
                                         % (draw.GRAPHICS, FIELD_FILE, ', '.join(extra)))


def draw_field(placed):
    width, height = FIELD_SIZE
    texture = numpy.zeros((height, width, 4), dtype=numpy.uint8)
    for alias, (x, y, size, painter) in placed.items():
        texture[y:y + size, x:x + size] = painter().pixels()
    return texture


def contact_sheet(texture, placed):
    """The texture over a dark cloth, then a board: tiles in a chequer,
    every chip, and each obstacle over a few chips."""
    from PIL import Image

    def cut(alias):
        x, y, size, _ = placed[alias]
        return Image.fromarray(numpy.ascontiguousarray(texture[y:y + size, x:x + size]), 'RGBA')

    def put(sheet, alias, cx, cy):
        picture = cut(alias)
        sheet.alpha_composite(picture, (int(cx - picture.width // 2), int(cy - picture.height // 2)))

    sheet = Image.new('RGBA', (1040, 940), (24, 36, 52, 255))
    sheet.alpha_composite(Image.fromarray(texture, 'RGBA'), (8, 8))
    chips = [a for a in placed if a.startswith('chip_') and a not in
             ('chip_select_ring', 'chip_hover', 'chip_shine', 'chip_glow')]
    over = ['lock_1', 'lock_2', 'freeze_1', 'freeze_2', 'freeze_3', 'freeze_0', 'tile_puzzle_gold', 'tile_puzzle_silver',
            'tile_puzzle_bronze']
    cols = 18
    for row in range(len(over) + 1):
        for col in range(cols):
            cx, cy = 40 + col * CELL, 300 + row * CELL
            put(sheet, 'tile_plain' if (row + col) % 2 == 0 else 'tile_stone', cx, cy)
            if row >= 1 and row - 1 < len(over) and over[row - 1].startswith('tile_puzzle') and col < 7:
                put(sheet, over[row - 1], cx, cy)
            if not (row >= 1 and over[row - 1] == 'freeze_0' and col < 7):
                put(sheet, chips[(col + row * 3) % len(chips)] if row else chips[col % len(chips)], cx, cy)
            if row >= 1 and not over[row - 1].startswith('tile_puzzle') and col < 7:
                put(sheet, over[row - 1], cx, cy)
    # The last row: every gem beside every coin, as a level from the
    # hammer's construction on deals them.
    gems = ['chip_' + name for name, _, _ in GEMS]
    coins = ['chip_bonus_' + name for name in BONUSES]
    for col, alias in enumerate(gems + coins):
        cx, cy = 40 + col * CELL, 300 + (len(over) + 1) * CELL + 8
        put(sheet, 'tile_plain' if col % 2 == 0 else 'tile_stone', cx, cy)
        put(sheet, alias, cx, cy)
    put(sheet, 'chip_select_ring', 40 + 9 * CELL, 300)
    put(sheet, 'chip_glow', 40 + 10 * CELL, 300)
    put(sheet, 'chip_shine', 40 + 11 * CELL, 300)
    return sheet


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--sheet', help='also writes a contact sheet of the pictures there')
    parser.add_argument('--print-script', action='store_true', help='prints the Texture element graphics.xml needs')
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    placed = layout()
    if args.print_script:
        print('\n'.join(script_lines(placed)))
        return
    check_script(content, placed)
    texture = draw_field(placed)
    content_files.save_png(outputs.path(FIELD_FILE), texture)
    if args.sheet:
        os.makedirs(os.path.dirname(os.path.abspath(args.sheet)), exist_ok=True)
        contact_sheet(texture, placed).save(args.sheet)
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
