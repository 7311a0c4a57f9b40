#!/usr/bin/env python3
"""The pictures of the shared dialogs, in the family of the engine's control
looks (make_controls.py draws those; this script uses its brushes):

- the top panel: the three resources (gold, marble, timber) and the score
  star as counter icons, each also with the red halo of a lacking resource;
  the danger heart that pulses red while time runs out (eight frames, the
  first one calm); the trophy-room button (a gold cup on a teal disc, in
  four states) and the dull cup shown while no trophy is won;
- the epoch selector: a medallion for each of the seven epochs of
  Marvanta's coast, from the fishing village to the city of towers, in
  three looks (passed: in sepia with a gold tick, current: in colour, to
  come: a night silhouette with a lock), the lit face of the current epoch
  (a halo in its accent colour) and the epoch button's rim in four states;
- the arrow hint's two arrows, their tips at their hot spots;
- Textures/Gui/help_pages.png: the pictures of the help pages, drawn with
  the board's gems (ruby circle, emerald square, sapphire diamond, topaz
  triangle, amethyst hexagon, pearl drop, amber star).

    make_common_dialogs.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import math

import numpy

import content_files
import make_controls
import make_field
from make_controls import (BODIES, EMERALD, GOLD, GOLD_DARK, GOLD_LIGHT, NAVY, NIGHT, PARCH, PARCH_DARK, RUBY,
                           RUBY_DARK, RUBY_LIGHT, S, SAPPHIRE, SLATE, SLATE_DARK, SLATE_LIGHT, TEAL, TEAL_DARK,
                           TEAL_LIGHT, Canvas, blur, capsule, check_script, circle, cover, draw_layout, drop_shadow,
                           gold, layout_sprites, lit, polygon, polyline, ramp, ring, rrect, smooth_union, star, strip,
                           vertical)

DIALOGS_FILE = 'Textures/Gui/common_dialogs.png'
DIALOGS_SIZE = (1024, 1024)
HELP_FILE = 'Textures/Gui/help_pages.png'
HELP_SIZE = (1024, 512)
ICON = 32
EPOCH = 112
HELP_W, HELP_H = 320, 200
DANGER = 48
DANGER_FRAMES = 8

# Each epoch's accent over the shared palette.
EPOCH_ACCENTS = [(96, 150, 170), (176, 120, 70), (150, 150, 140), (120, 90, 160), (200, 140, 60), (70, 150, 200),
                 (80, 180, 120)]

GEMS = {
    'ruby': [(0, RUBY_LIGHT), (0.5, RUBY), (1, RUBY_DARK)],
    'emerald': [(0, (150, 240, 190)), (0.45, EMERALD), (1, (10, 80, 50))],
    'sapphire': [(0, (150, 200, 255)), (0.45, SAPPHIRE), (1, (18, 40, 110))],
    'topaz': [(0, (255, 236, 150)), (0.45, (240, 180, 40)), (1, (140, 80, 10))],
    'amethyst': [(0, (220, 180, 255)), (0.45, (150, 80, 200)), (1, (60, 20, 100))],
    'pearl': [(0, (255, 255, 255)), (0.5, (226, 224, 232)), (1, (150, 146, 160))],
    'amber': [(0, (255, 220, 150)), (0.45, (230, 140, 40)), (1, (120, 60, 10))],
}


# ------------------------------------------------------------------ gems --

def gem_shape(c, kind, cx, cy, r):
    """Each gem its own silhouette, so colour is never the only clue."""
    if kind == 'ruby':
        return circle(c, cx, cy, r)
    if kind == 'emerald':
        return rrect(c, cx - r * 0.86, cy - r * 0.86, cx + r * 0.86, cy + r * 0.86, r * 0.2)
    if kind == 'sapphire':
        return polygon(c, [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)])
    if kind == 'topaz':
        return polygon(c, [(cx, cy - r), (cx + r, cy + r * 0.8), (cx - r, cy + r * 0.8)])
    if kind == 'amethyst':
        return polygon(c, [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
                           for a in range(30, 390, 60)])
    if kind == 'pearl':
        return smooth_union(circle(c, cx, cy + r * 0.25, r * 0.72),
                            polygon(c, [(cx, cy - r), (cx + r * 0.5, cy), (cx - r * 0.5, cy)]), r * 0.3)
    return polygon(c, star(cx, cy, r, r * 0.5))


def gem(c, kind, cx, cy, r):
    shape = gem_shape(c, kind, cx, cy, r)
    drop_shadow(c, shape, 1.5, 2.0, 1.5, 0.5)
    c.paint(cover(shape), lit(c, vertical(c, cy - r, cy + r, GEMS[kind]), shape, r * 0.35, gloss=0.9))
    shine = circle(c, cx - r * 0.35, cy - r * 0.4, r * 0.18)
    c.paint(cover(shine) * 0.7 * cover(shape), (255, 255, 255))
    return shape


# --------------------------------------------------------- top panel art --

# The resources as the epochs catalogue numbers them: 1 gold, 2 marble,
# 3 timber; 4 is the score.
def resource_shape(c, n):
    s = ICON
    if n == 1:  # a gold ingot
        return polygon(c, [(s * 0.28, s * 0.34), (s * 0.72, s * 0.34), (s * 0.9, s * 0.74), (s * 0.1, s * 0.74)])
    if n == 2:  # a dressed marble block
        return polygon(c, [(s * 0.14, s * 0.4), (s * 0.5, s * 0.22), (s * 0.86, s * 0.4), (s * 0.86, s * 0.72),
                           (s * 0.5, s * 0.9), (s * 0.14, s * 0.72)])
    if n == 3:  # two timber logs
        return numpy.minimum(capsule(c, s * 0.2, s * 0.62, s * 0.8, s * 0.5, s * 0.14),
                             capsule(c, s * 0.2, s * 0.36, s * 0.8, s * 0.28, s * 0.12))
    return polygon(c, star(s * 0.5, s * 0.52, s * 0.42, s * 0.19))


MARBLE = [(0, (250, 246, 255)), (0.5, (214, 202, 238)), (1, (140, 124, 176))]
TIMBER = [(0, (214, 160, 100)), (0.5, (150, 96, 50)), (1, (80, 46, 20))]
IRON = [(0, SLATE_LIGHT), (0.5, SLATE), (1, SLATE_DARK)]

RESOURCE_BODIES = {1: None, 2: MARBLE, 3: TIMBER, 4: None}


def resource_icon(n, lacking):
    c = Canvas(ICON, ICON)
    shape = resource_shape(c, n)
    if lacking:
        c.paint(numpy.clip(blur(cover(shape + 1.5), 2.5) * 1.4, 0, 0.95), (255, 70, 60))
    drop_shadow(c, shape, 1, 1.5, 1.2, 0.6)
    if RESOURCE_BODIES[n] is None:
        gold(c, shape, ICON * 0.2, ICON * 0.85, bevel=3.0)
    else:
        c.paint(cover(shape), lit(c, vertical(c, ICON * 0.2, ICON * 0.9, RESOURCE_BODIES[n]), shape, 3.0, gloss=0.3))
    if n == 2:  # the veins of the marble
        for vein in ([(0.2, 0.5), (0.42, 0.44), (0.58, 0.58), (0.8, 0.52)], [(0.34, 0.74), (0.5, 0.66), (0.66, 0.8)]):
            lines = polyline(c, [(ICON * x, ICON * y) for x, y in vein], 0.45)
            c.paint(cover(lines) * cover(shape) * 0.8, (132, 112, 170))
    if n == 3:  # the log ends
        for y in (0.3, 0.56):
            end = circle(c, ICON * 0.78, ICON * y, ICON * 0.09)
            c.paint(cover(end), (236, 200, 150))
    return c


def heart_shape(c, cx, cy, s):
    lobes = numpy.minimum(circle(c, cx - s * 0.16, cy - s * 0.14, s * 0.2), circle(c, cx + s * 0.16, cy - s * 0.14, s * 0.2))
    point = polygon(c, [(cx - s * 0.35, cy - s * 0.08), (cx + s * 0.35, cy - s * 0.08), (cx, cy + s * 0.36)])
    return smooth_union(lobes, point, 3.0)


def danger_frame(frame):
    """A halo round the lives' heart: faint at rest (frame 0), then a red
    pulse that swells and fades over the other frames."""
    c = Canvas(DANGER, DANGER)
    shape = heart_shape(c, DANGER / 2, DANGER / 2, DANGER * 0.8)
    pulse = 0.0 if frame == 0 else math.sin(math.pi * frame / DANGER_FRAMES)
    halo = blur(cover(shape + 2.0 + 4.0 * pulse), 2.0 + 2.0 * pulse)
    c.paint(numpy.clip(halo * (0.3 + 1.6 * pulse), 0, 0.95) * (1 - cover(shape)),
            (255, 60 + int(80 * (1 - pulse)), 50))
    c.paint(cover(ring(shape, shape + 1.5)) * (0.3 + 0.7 * pulse), (255, 120, 100))
    return c


def cup_shape(c, s, cx, cy):
    bowl = polygon(c, [(cx - s * 0.26, cy - s * 0.3), (cx + s * 0.26, cy - s * 0.3), (cx + s * 0.2, cy),
                       (cx - s * 0.2, cy)])
    bowl = smooth_union(bowl, circle(c, cx, cy - s * 0.06, s * 0.16), 3.0)
    handles = numpy.minimum(ring(circle(c, cx - s * 0.26, cy - s * 0.18, s * 0.1), circle(c, cx - s * 0.26, cy - s * 0.18, s * 0.05)),
                            ring(circle(c, cx + s * 0.26, cy - s * 0.18, s * 0.1), circle(c, cx + s * 0.26, cy - s * 0.18, s * 0.05)))
    stem = rrect(c, cx - s * 0.05, cy + s * 0.04, cx + s * 0.05, cy + s * 0.2, 1.5)
    foot = rrect(c, cx - s * 0.2, cy + s * 0.18, cx + s * 0.2, cy + s * 0.28, 2.0)
    return numpy.minimum.reduce([bowl, handles, stem, foot])


def trophy_button(state):
    s = 56
    c = Canvas(s, s)
    disc = circle(c, s / 2, s / 2, s * 0.44 if state != 'pressed' else s * 0.42)
    drop_shadow(c, disc, 1.5, 2.5, 2.0, 0.6)
    body = {'normal': BODIES['teal'], 'hover': [(0, (120, 210, 200)), (0.5, TEAL_LIGHT), (1, TEAL)],
            'pressed': [(0, TEAL), (1, TEAL_DARK)], 'disabled': [(0, SLATE_LIGHT), (1, SLATE_DARK)]}[state]
    c.paint(cover(disc), lit(c, vertical(c, s * 0.06, s * 0.94, body), disc, 5.0, gloss=0.4))
    gold(c, ring(disc, disc + 2.0), s * 0.06, s * 0.94, bevel=1.0, light=0.7 if state == 'disabled' else 1.0)
    cup = cup_shape(c, s * 0.9, s / 2, s / 2 + 2 + (1 if state == 'pressed' else 0))
    drop_shadow(c, cup, 1.0, 1.5, 1.0, 0.5)
    if state == 'disabled':
        c.paint(cover(cup), lit(c, vertical(c, s * 0.2, s * 0.8, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), cup, 2.5))
    else:
        gold(c, cup, s * 0.2, s * 0.8, bevel=2.5, light=1.1 if state == 'hover' else 1.0)
    return c


def trophy_none():
    """The cup greyed on a dark disc with a small padlock: no trophy yet."""
    s = 56
    c = Canvas(s, s)
    disc = circle(c, s / 2, s / 2, s * 0.44)
    drop_shadow(c, disc, 1.5, 2.5, 2.0, 0.5)
    c.paint(cover(disc), lit(c, vertical(c, s * 0.06, s * 0.94, BODIES['navy']), disc, 5.0, gloss=0.2))
    c.paint(cover(ring(disc, disc + 2.0)), SLATE)
    cup = cup_shape(c, s * 0.9, s / 2, s / 2 + 2)
    c.paint(cover(cup) * 0.8, lit(c, vertical(c, s * 0.2, s * 0.8, [(0, SLATE), (1, SLATE_DARK)]), cup, 2.5))
    padlock(c, s * 0.72, s * 0.74, s * 0.16)
    return c


def padlock(c, cx, cy, r):
    shackle = ring(circle(c, cx, cy - r * 0.5, r * 0.55), circle(c, cx, cy - r * 0.5, r * 0.32))
    shackle = numpy.maximum(shackle, c.y - (cy - r * 0.3))
    body = rrect(c, cx - r * 0.75, cy - r * 0.4, cx + r * 0.75, cy + r * 0.7, r * 0.2)
    shape = numpy.minimum(shackle, body)
    drop_shadow(c, shape, 0.8, 1.2, 0.8, 0.6)
    gold(c, shape, cy - r, cy + r * 0.7, bevel=1.5)
    hole = circle(c, cx, cy + r * 0.1, r * 0.16)
    c.paint(cover(hole), GOLD_DARK)


# ------------------------------------------------------------ the epochs --

def box(c, x0, y0, x1, y1):
    return rrect(c, x0, y0, x1, y1, 0.6)


def roof(c, x0, x1, y, h):
    return polygon(c, [(x0 - 2, y), ((x0 + x1) / 2.0, y - h), (x1 + 2, y)])


def dome(c, x0, x1, y):
    r = (x1 - x0) / 2.0
    return numpy.maximum(circle(c, (x0 + x1) / 2.0, y, r), c.y - y)


def skyline(c, n):
    """The coast's buildings at epoch n; everything an epoch adds stays in
    the later ones (the huts turn into houses, the town grows up)."""
    g = 74.0  # the waterline
    parts = []
    if n == 0:  # fishing huts and a boat
        for x in (26, 46, 68):
            parts += [box(c, x, g - 12, x + 14, g), roof(c, x, x + 14, g - 12, 9)]
        parts.append(polygon(c, [(78, g + 4), (96, g + 4), (92, g + 9), (82, g + 9)]))
        parts.append(capsule(c, 87, g + 4, 87, g - 12, 0.8))
        return numpy.minimum.reduce(parts)
    # timber houses from epoch 1 on
    for x, h in ((18, 14), (34, 18), (72, 16)):
        parts += [box(c, x, g - h, x + 14, g), roof(c, x, x + 14, g - h, 10)]
    if n >= 2:  # a stone church with its tower
        parts += [box(c, 50, g - 20, 68, g), roof(c, 50, 68, g - 20, 8), box(c, 54, g - 38, 62, g - 20),
                  roof(c, 54, 62, g - 38, 10)]
    if n >= 3:  # walls and two round towers
        parts += [box(c, 10, g - 10, 100, g), box(c, 8, g - 30, 18, g), box(c, 92, g - 30, 102, g),
                  roof(c, 8, 18, g - 30, 8), roof(c, 92, 102, g - 30, 8)]
    if n >= 4:  # a domed merchant hall
        parts += [box(c, 76, g - 30, 94, g), dome(c, 76, 94, g - 30)]
    if n >= 5:  # a lighthouse on the mole and a bridge
        parts += [box(c, 100, g - 44, 106, g + 6), polygon(c, [(98, g - 44), (103, g - 52), (108, g - 44)])]
        parts.append(numpy.maximum(ring(circle(c, 30, g + 14, 22), circle(c, 30, g + 14, 18)), c.y - g - 2))
    if n >= 6:  # the towers of the great city and its gardens
        for x, h in ((38, 58), (64, 66), (84, 52)):
            parts += [box(c, x, g - h, x + 8, g), roof(c, x, x + 8, g - h, 8)]
        for x in (22, 48, 96):
            parts.append(circle(c, x, g - 4, 5))
    return numpy.minimum.reduce(parts)


def epoch_scene(n):
    """The medallion of epoch n in full colour: sky, sea, the coast's
    buildings in the epoch's accent, a gold rim."""
    c = Canvas(EPOCH, EPOCH)
    s = EPOCH
    disc = circle(c, s / 2, s / 2, s * 0.46)
    inside = circle(c, s / 2, s / 2, s * 0.42)
    drop_shadow(c, disc, 2, 3, 2.5, 0.6)
    gold(c, disc, s * 0.04, s * 0.96, bevel=4.0)
    accent = EPOCH_ACCENTS[n]
    sky = vertical(c, s * 0.1, s * 0.66, [(0, (255, 226, 170)), (0.6, (150, 200, 220)), (1, (110, 170, 200))])
    c.paint(cover(inside), sky)
    sea = numpy.maximum(inside, 74.0 - c.y)
    c.paint(cover(sea), vertical(c, 74, s * 0.92, [(0, (60, 130, 160)), (1, NAVY)]))
    town = numpy.maximum(skyline(c, n), inside)
    c.paint(blur(cover(town), 1.0) * 0.4, NIGHT)
    c.paint(cover(town), lit(c, vertical(c, 20, 80, [(0, tuple(min(255, v + 70) for v in accent)), (0.6, accent),
                                                     (1, tuple(v // 2 for v in accent))]), town, 1.5, gloss=0.2))
    return c


def epoch_passed(n):
    """In sepia, with a gold tick: this part of the city is built."""
    c = epoch_scene(n)
    rgb = c.rgba[..., :3]
    grey = rgb @ numpy.array([0.3, 0.59, 0.11])
    sepia = numpy.stack([grey * 1.07, grey * 0.9, grey * 0.68], axis=-1)
    c.rgba[..., :3] = numpy.clip(sepia * 0.9, 0, 1) * (c.rgba[..., 3:] > 0)
    s = EPOCH
    tick = numpy.minimum(capsule(c, s * 0.64, s * 0.8, s * 0.72, s * 0.88, 3.0),
                         capsule(c, s * 0.72, s * 0.88, s * 0.9, s * 0.66, 3.0))
    drop_shadow(c, tick, 1, 1.5, 1.0, 0.7)
    gold(c, tick, s * 0.66, s * 0.9, bevel=2.0)
    return c


def epoch_future(n):
    """A night silhouette of what will stand there, under a lock."""
    c = Canvas(EPOCH, EPOCH)
    s = EPOCH
    disc = circle(c, s / 2, s / 2, s * 0.46)
    inside = circle(c, s / 2, s / 2, s * 0.42)
    drop_shadow(c, disc, 2, 3, 2.5, 0.5)
    c.paint(cover(disc), lit(c, vertical(c, s * 0.04, s * 0.96, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), disc, 4.0))
    c.paint(cover(inside), vertical(c, s * 0.1, s * 0.9, [(0, (36, 56, 86)), (1, NIGHT)]))
    town = numpy.maximum(skyline(c, n), inside)
    c.paint(cover(town), (20, 30, 48))
    padlock(c, s / 2, s * 0.5, s * 0.16)
    return c


def epoch_glow(n):
    """The current epoch lit: a halo in its accent round the medallion,
    clear over the picture so the picture shows through."""
    c = Canvas(EPOCH, EPOCH)
    s = EPOCH
    disc = circle(c, s / 2, s / 2, s * 0.46)
    halo = blur(cover(disc + 3.0), 3.0) * (1 - cover(disc))
    bright = tuple(min(255, v + 110) for v in EPOCH_ACCENTS[n])
    c.paint(numpy.clip(halo * 1.8, 0, 0.95), bright)
    c.paint(cover(ring(disc, disc + 3.0)) * 0.9, GOLD_LIGHT)
    # A faint sheen over the picture; never clear, so the mouse finds it.
    c.paint(cover(circle(c, s / 2, s / 2, s * 0.42)) * 0.06, (255, 255, 255))
    return c


def epoch_rim(state):
    """The epoch button: a ring round the medallion that shows the mouse;
    nothing at all while disabled."""
    c = Canvas(EPOCH, EPOCH)
    s = EPOCH
    disc = circle(c, s / 2, s / 2, s * 0.47)
    if state == 'disabled':
        return c
    width = {'normal': 0.0, 'hover': 2.5, 'pressed': 3.5}[state]
    # A nearly clear disc keeps the whole medallion under the mouse.
    c.paint(cover(disc) * 0.02, (255, 255, 255))
    if width > 0:
        c.paint(cover(ring(disc, disc + width)), GOLD_LIGHT if state == 'hover' else GOLD)
    return c


# ------------------------------------------------------- the arrow hints --

def hint_arrow(down):
    """A gold arrow 40 x 56 whose tip is at the bottom (pointing down) or
    the top (pointing up)."""
    c = Canvas(40, 56)
    tip, base = (54.0, 24.0) if down else (2.0, 32.0)
    head = polygon(c, [(20, tip), (4, base), (36, base)])
    tail = rrect(c, 13, 2 if down else base, 27, base if down else 54, 3)
    shape = smooth_union(head, tail, 2.0)
    drop_shadow(c, shape, 1.5, 2, 1.5, 0.6)
    gold(c, shape, 0, 56, bevel=3.0)
    return c


# -------------------------------------------------------- the help pages --

def help_canvas():
    c = Canvas(HELP_W, HELP_H)
    frame = rrect(c, 2, 2, HELP_W - 2, HELP_H - 2, 10)
    drop_shadow(c, frame, 2, 3, 2.5, 0.5)
    c.paint(cover(frame), vertical(c, 0, HELP_H, [(0, (120, 160, 190)), (1, (40, 70, 100))]))
    c.paint(cover(ring(frame, frame + 3)), GOLD)
    return c


def board(c, cells, x0, y0, size):
    """Gems on a grid of cells: `cells` is a list of strings, one a row, a
    letter a gem (r e s t a p m) or '.' for none."""
    kinds = {'r': 'ruby', 'e': 'emerald', 's': 'sapphire', 't': 'topaz', 'a': 'amethyst', 'p': 'pearl', 'm': 'amber'}
    well = rrect(c, x0 - 6, y0 - 6, x0 + size * len(cells[0]) + 6, y0 + size * len(cells) + 6, 8)
    c.paint(cover(well) * 0.6, NIGHT)
    for j, row in enumerate(cells):
        for i, letter in enumerate(row):
            if letter in kinds:
                gem(c, kinds[letter], x0 + size * (i + 0.5), y0 + size * (j + 0.5), size * 0.4)


def arrow_between(c, ax, ay, bx, by):
    """A curved double arrow between two cells."""
    mid_x, mid_y = (ax + bx) / 2.0, (ay + by) / 2.0 - 20
    path = numpy.minimum(capsule(c, ax, ay - 16, mid_x, mid_y, 2.5), capsule(c, mid_x, mid_y, bx, by - 16, 2.5))
    heads = numpy.minimum(polygon(c, [(ax - 7, ay - 22), (ax + 7, ay - 22), (ax, ay - 12)]),
                          polygon(c, [(bx - 7, by - 22), (bx + 7, by - 22), (bx, by - 12)]))
    shape = numpy.minimum(path, heads)
    drop_shadow(c, shape, 1, 1.5, 1.0, 0.6)
    c.paint(cover(shape), (255, 250, 230))


def help_swap():
    c = help_canvas()
    board(c, ['esrtae', 'arsrrt', 'teasse'], 40, 44, 40)
    # The two gems to swap, ringed; the swap lines up three rubies.
    for x in (80, 120):
        c.paint(cover(ring(rrect(c, x + 1, 85, x + 39, 123, 6), rrect(c, x + 3, 87, x + 37, 121, 5))), GOLD_LIGHT)
    arrow_between(c, 100, 104, 140, 104)
    return c


def paste(c, picture, x, y):
    """Lays another canvas over this one with its top left at (x, y)."""
    region = c.rgba[y * S:(y + picture.h) * S, x * S:(x + picture.w) * S]
    alpha = picture.rgba[..., 3:]
    region[..., :3] = picture.rgba[..., :3] + region[..., :3] * (1 - alpha)
    region[..., 3:] = alpha + region[..., 3:] * (1 - alpha)


def pointer(c, x, y):
    """The mouse pointer, its tip at (x, y)."""
    outline = [(x, y), (x, y + 22), (x + 6, y + 17), (x + 10, y + 26), (x + 14, y + 24), (x + 10, y + 15),
               (x + 17, y + 15)]
    shape = polygon(c, outline)
    drop_shadow(c, shape, 1.0, 1.5, 1.0, 0.6)
    c.paint(cover(shape + 1.2), NIGHT)
    c.paint(cover(shape), (255, 255, 255))


def arrow_right(c, x, y):
    arrow = numpy.minimum(polygon(c, [(x + 14, y - 12), (x + 28, y), (x + 14, y + 12)]), rrect(c, x, y - 4, x + 16, y + 4, 2))
    drop_shadow(c, arrow, 1, 1.5, 1.0, 0.5)
    c.paint(cover(arrow), GOLD_LIGHT)


def help_specials():
    """A line of four leaves the board's bomb ball; the bomb is set off by a
    swap with a neighbour or by a second click, and blasts the eight cells
    around it."""
    c = help_canvas()
    board(c, ['ssss'], 22, 20, 38)
    arrow_right(c, 192, 39)
    c.paint(numpy.clip(blur(cover(circle(c, 258, 41, 22)), 6) * 1.2, 0, 0.8), (255, 210, 140))
    make_field.bomb_ball(c, 256, 42, 17)

    # The two ways to set it off: swapped with a neighbour, clicked twice.
    cell = 34
    board(c, ['.s'], 18, 124, cell)
    make_field.bomb_ball(c, 18 + cell / 2, 124 + cell / 2 + 2, 11)
    arrow_between(c, 18 + cell / 2, 124 + cell / 2, 18 + cell * 1.5, 124 + cell / 2)
    board(c, ['.'], 104, 124, cell)
    bomb_x, bomb_y = 104 + cell / 2, 124 + cell / 2
    make_field.bomb_ball(c, bomb_x, bomb_y + 2, 11)
    for radius in (15, 20):
        halo = ring(circle(c, bomb_x, bomb_y, radius), circle(c, bomb_x, bomb_y, radius - 1.8))
        c.paint(cover(halo) * 0.85, GOLD_LIGHT)
    pointer(c, bomb_x + 4, bomb_y + 4)
    arrow_right(c, 152, 141)

    # The blast: the bomb bursts in the middle, the eight gems round it hit.
    x0, y0, size = 190, 92, 32
    board(c, ['rte', 'a.p', 'msr'], x0, y0, size)
    cx, cy = x0 + size * 1.5, y0 + size * 1.5
    for k in range(8):
        angle = math.radians(45 * k)
        reach = size * (1.0 if k % 2 == 0 else 1.41)
        tip_x, tip_y = cx + math.cos(angle) * reach, cy + math.sin(angle) * reach
        flare = numpy.clip(blur(cover(ring(circle(c, tip_x, tip_y, size * 0.46), circle(c, tip_x, tip_y, size * 0.4))),
                                1.5) * 0.9, 0, 0.9)
        c.paint(flare, (255, 226, 140))
        ray = capsule(c, cx + math.cos(angle) * 8, cy + math.sin(angle) * 8, cx + math.cos(angle) * (reach - 12),
                      cy + math.sin(angle) * (reach - 12), 1.8)
        c.paint(numpy.clip(blur(cover(ray), 1.2) * 1.2, 0, 1), (255, 244, 200))
    burst = polygon(c, star(cx, cy, size * 0.62, size * 0.28, points=8, turn=-67.5))
    c.paint(numpy.clip(blur(cover(burst + 2), 3), 0, 0.9), (255, 150, 40))
    c.paint(cover(burst), lit(c, vertical(c, cy - size * 0.6, cy + size * 0.6,
                                           [(0, (255, 250, 210)), (0.5, (255, 200, 80)), (1, (230, 110, 30))]),
                              burst, 3.0, gloss=0.5))
    c.paint(numpy.clip(blur(cover(circle(c, cx, cy, 5)), 2) * 1.4, 0, 1), (255, 255, 255))
    return c


def help_obstacles():
    """Gold plates under the gems (the board's own plates, one cracked by a
    match), ice over one gem and a chain over another; beside the board a
    plate before and after a match on it breaks it."""
    c = help_canvas()
    x0, y0, size = 24, 44, 44
    cells = ['rest', 'astr', 'tsae']
    plated = {(0, 2), (1, 2), (2, 2), (0, 1), (3, 2)}
    kinds = {'r': 'ruby', 'e': 'emerald', 's': 'sapphire', 't': 'topaz', 'a': 'amethyst', 'p': 'pearl', 'm': 'amber'}
    board(c, [''.join('.' if (i, j) in plated else letter for i, letter in enumerate(row))
              for j, row in enumerate(cells)], x0, y0, size)
    gold_metal = make_field.PLATES[0][1:]
    for i, j in sorted(plated):
        paste(c, make_field.puzzle_plate(*gold_metal, broken=(i, j) == (3, 2), size=size), x0 + i * size, y0 + j * size)
        gem(c, kinds[cells[j][i]], x0 + size * (i + 0.5), y0 + size * (j + 0.5), size * 0.4)
    ice = rrect(c, x0 + size + 3, y0 + 3, x0 + 2 * size - 3, y0 + size - 3, 7)
    c.paint(cover(ice) * 0.55, (210, 240, 255))
    c.paint(cover(ring(ice, ice + 2)) * 0.9, (240, 252, 255))
    for k in range(4):
        link = ring(rrect(c, x0 + 88 + 4 + k * 9, y0 + 44 + 18, x0 + 88 + 16 + k * 9, y0 + 44 + 26, 3),
                    rrect(c, x0 + 88 + 6 + k * 9, y0 + 44 + 20, x0 + 88 + 14 + k * 9, y0 + 44 + 24, 2))
        c.paint(cover(link), lit(c, vertical(c, 100, 120, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), link, 1.0, gloss=0.6))
    # A plate, large, then cracked once a match was made on it.
    big = 56
    paste(c, make_field.puzzle_plate(*gold_metal, size=big), 236, 24)
    gem(c, 'topaz', 236 + big / 2, 24 + big / 2, big * 0.38)
    down = numpy.minimum(polygon(c, [(252, 92), (276, 92), (264, 106)]), rrect(c, 260, 82, 268, 94, 2))
    drop_shadow(c, down, 1, 1.5, 1.0, 0.5)
    c.paint(cover(down), GOLD_LIGHT)
    paste(c, make_field.puzzle_plate(*gold_metal, broken=True, size=big), 236, 112)
    return c


def help_city():
    c = help_canvas()
    board(c, ['rst', 'ear'], 30, 50, 44)
    # The marks of the gems that carry resources.
    for x, y in ((74, 72), (118, 116)):
        mark = circle(c, x + 10, y + 10, 7)
        c.paint(cover(mark), (255, 255, 255))
        gold(c, circle(c, x + 10, y + 10, 5), y + 5, y + 15, bevel=1.5)
    # The city's medallion beside the board, laid over at full size.
    scene = epoch_scene(3).pixels()
    alpha = scene[..., 3:] / 255.0
    big = numpy.kron(scene[..., :3] / 255.0 * alpha, numpy.ones((S, S, 1)))
    big_alpha = numpy.kron(alpha, numpy.ones((S, S, 1)))
    x0, y0 = 190 * S, 40 * S
    region = c.rgba[y0:y0 + EPOCH * S, x0:x0 + EPOCH * S]
    region[..., :3] = big + region[..., :3] * (1 - big_alpha)
    region[..., 3:] = big_alpha + region[..., 3:] * (1 - big_alpha)
    return c


def help_time():
    c = help_canvas()
    s = 60
    for x, kind in ((40, 'hammer'), (120, 'bomb'), (200, 'glass')):
        disc = circle(c, x + s / 2, 70, s * 0.45)
        drop_shadow(c, disc, 1.5, 2.5, 2.0, 0.5)
        c.paint(cover(disc), lit(c, vertical(c, 40, 100, BODIES['teal']), disc, 5.0, gloss=0.3))
        gold(c, ring(disc, disc + 2.0), 40, 100, bevel=1.0)
        cx = x + s / 2
        if kind == 'hammer':
            head = rrect(c, cx - 16, 52, cx + 16, 66, 3)
            handle = capsule(c, cx, 62, cx, 92, 3.5)
            c.paint(cover(handle), lit(c, vertical(c, 60, 92, TIMBER), handle, 2.0))
            c.paint(cover(head), lit(c, vertical(c, 52, 66, IRON), head, 3.0, gloss=0.6))
        elif kind == 'bomb':
            ball = circle(c, cx, 74, 15)
            c.paint(cover(ball), lit(c, vertical(c, 58, 90, [(0, (110, 110, 120)), (1, (20, 20, 30))]), ball, 5.0,
                                     gloss=0.7))
            fuse = capsule(c, cx + 8, 60, cx + 14, 50, 2)
            c.paint(cover(fuse), PARCH_DARK)
            c.paint(numpy.clip(blur(cover(circle(c, cx + 15, 48, 3)), 2) * 1.5, 0, 1), (255, 200, 80))
        else:
            glass_shape = numpy.minimum(polygon(c, [(cx - 12, 50), (cx + 12, 50), (cx + 1, 70), (cx - 1, 70)]),
                                        polygon(c, [(cx - 1, 70), (cx + 1, 70), (cx + 12, 90), (cx - 12, 90)]))
            c.paint(cover(glass_shape), lit(c, vertical(c, 50, 90, [(0, (220, 240, 245)), (1, (140, 180, 190))]),
                                            glass_shape, 2.0, gloss=0.8))
            sand = numpy.maximum(glass_shape + 1.5, 80 - c.y)
            c.paint(cover(sand), GOLD)
    # The time panel as a level shows it: the clock and its tube of blue
    # water, drained to the last seconds; beside it the lives' heart with
    # the red halo it beats with while the last seconds run.
    paste(c, make_game_scene.clock(False), 14, 116)
    paste(c, make_game_scene.tube(), 80, 126)
    water = make_game_scene.water_fill()
    left = Canvas(52, make_game_scene.FILL_H)
    left.rgba[...] = water.rgba[:, :52 * S]
    end = rrect(left, -40, 0, 52, make_game_scene.FILL_H, make_game_scene.FILL_H / 2)
    left.rgba *= cover(end)[..., None]
    paste(c, left, 86, 132)
    paste(c, danger_frame(DANGER_FRAMES // 2), 256, 124)
    paste(c, make_controls.icon_heart(32), 264, 132)
    return c


# ---------------------------------------------------------------- layouts --

def dialogs_layout():
    out = []
    for n in range(1, 5):
        out.append(('icon_res_%d' % n, ((n - 1) * ICON, 0, ICON, ICON), lambda n=n: resource_icon(n, False)))
        out.append(('icon_res_%d_lack' % n, (128 + (n - 1) * ICON, 0, ICON, ICON), lambda n=n: resource_icon(n, True)))
    for f in range(DANGER_FRAMES):
        out.append(('', (256 + f * DANGER, 0, DANGER, DANGER), lambda f=f: danger_frame(f)))
    out.append(('life_danger', (256, 0, DANGER, DANGER), DANGER_FRAMES))
    out += strip('trophy_room', 0, 48, 56, 56, trophy_button)
    out.append(('trophy_room_na', (224, 48, 56, 56), trophy_none))
    out.append(('hint_arrow_down', (288, 48, 40, 56), lambda: hint_arrow(True)))
    out.append(('hint_arrow_up', (328, 48, 40, 56), lambda: hint_arrow(False)))
    looks = [('p', epoch_passed), ('a', epoch_scene), ('d', epoch_future), ('g', epoch_glow)]
    for row, (look, draw) in enumerate(looks):
        for n in range(7):
            out.append(('epoch_%d_%s' % (n, look), (n * EPOCH, 112 + row * EPOCH, EPOCH, EPOCH),
                        lambda n=n, draw=draw: draw(n)))
    out += strip('epoch_rim', 0, 560, EPOCH, EPOCH, epoch_rim)
    return out


def help_layout():
    pictures = [help_swap, help_specials, help_obstacles, help_city, help_time]
    return [('help_page_%d' % (i + 1), ((i % 3) * 336, (i // 3) * 216, HELP_W, HELP_H), draw)
            for i, draw in enumerate(pictures)]


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    for layout, size, texture in ((dialogs_layout(), DIALOGS_SIZE, DIALOGS_FILE), (help_layout(), HELP_SIZE, HELP_FILE)):
        check_script(content, layout_sprites(layout, size, texture), texture)
        content_files.save_png(outputs.path(texture), draw_layout(layout, size))
    outputs.finish(content.read)


# The time panel's painters, for the help's picture of it.  Imported last:
# the game scene's script draws with this one's epochs and skylines.
import make_game_scene  # noqa: E402


if __name__ == '__main__':
    content_files.run(main)
