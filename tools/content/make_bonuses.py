#!/usr/bin/env python3
"""The bonuses' pictures on one texture (Textures/Game/bonuses.png): an
icon of 48 x 48 for each of the nine bonuses (hammer, bomb, fireball,
hourglass, lightning bolt, super bomb, mixer swirl, star, last-chance
clover) in the top row, the bonus panel's buttons and the time bonus's
flight show them; below them the cursors of the five bonuses that are aimed
at a cell, the same pictures at 40 x 40.  Content/Settings/graphics.xml cuts
the sprites, content/Settings/cursors.xml names the cursors.

    make_bonuses.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]
                    [--sheet FILE]

Every icon is a coloured object with a dark outline, lit from the top left,
with a soft shadow, so that each reads at a glance over the panel and over
the chips.  Drawn with the controls' brushes at four times the size and
reduced; the output is the same bytes on every run.
"""

import math
import os

import numpy
from PIL import Image

import content_files
import make_controls as draw
from make_controls import (Canvas, capsule, circle, cover, drop_shadow, glow, lit, polygon, rrect, smooth_union,
                           star, vertical)

TEXTURE = 'Textures/Game/bonuses.png'
TEXTURE_SIZE = (512, 128)
ICON = 48
CURSOR = 40
GAP = 2

# In the order of the bonus index (type id less 10).
ICONS = ['hammer', 'bomb', 'fireball', 'time', 'lightning', 'superbomb', 'mixer', 'star', 'lastchance']
# The bonuses a player aims at a cell.
CURSORS = ['hammer', 'bomb', 'fireball', 'superbomb', 'star']

OUTLINE = (30, 22, 18)
STEEL = [(0, (236, 240, 246)), (0.5, (150, 160, 172)), (1, (60, 66, 78))]
WOOD = [(0, (214, 150, 92)), (0.5, (150, 90, 44)), (1, (84, 46, 18))]
IRON = [(0, (120, 130, 146)), (0.5, (44, 50, 62)), (1, (14, 16, 24))]
FLAME = [(0, (255, 250, 200)), (0.35, (255, 206, 70)), (0.7, (246, 110, 30)), (1, (170, 30, 14))]
BOLT = [(0, (255, 255, 220)), (0.5, (255, 222, 60)), (1, (214, 140, 10))]
RED = [(0, draw.RUBY_LIGHT), (0.5, draw.RUBY), (1, draw.RUBY_DARK)]
GOLD = [(0, draw.GOLD_LIGHT), (0.5, draw.GOLD), (1, draw.GOLD_DARK)]
GLASS = [(0, (236, 248, 255)), (1, (150, 196, 220))]
LEAF = [(0, (170, 240, 150)), (0.5, (52, 170, 74)), (1, (16, 84, 38))]


def body(c, sdf, stops, y0, y1, bevel=3.0, gloss=0.45, outline=1.2):
    """A raised, outlined shape with a top-light gradient."""
    c.paint(cover(sdf - outline), OUTLINE)
    c.paint(cover(sdf), lit(c, vertical(c, y0, y1, stops), sdf, bevel, gloss=gloss))


def rotated_box(c, cx, cy, w, h, angle, r):
    """A rounded box of w x h centred at (cx, cy), turned by `angle` degrees."""
    a = math.radians(angle)
    dx = (c.x - cx) * math.cos(a) + (c.y - cy) * math.sin(a)
    dy = -(c.x - cx) * math.sin(a) + (c.y - cy) * math.cos(a)
    qx = numpy.abs(dx) - (w / 2.0 - r)
    qy = numpy.abs(dy) - (h / 2.0 - r)
    return numpy.hypot(numpy.maximum(qx, 0), numpy.maximum(qy, 0)) + numpy.minimum(numpy.maximum(qx, qy), 0) - r


def spark(c, cx, cy, r):
    """A bright four-pointed spark with a warm glow."""
    shape = polygon(c, star(cx, cy, r, r * 0.3, points=4, turn=-90.0))
    glow(c, circle(c, cx, cy, r * 0.6), (255, 190, 60), sigma=2.5, opacity=0.9)
    c.paint(cover(shape), (255, 250, 220))


def hammer(c):
    handle = capsule(c, 12, 40, 28, 20, 3.0)
    head = rotated_box(c, 30, 17, 27, 11, 39, 2.0)
    drop_shadow(c, numpy.minimum(handle, head), 1.5, 2.0, 1.6, 0.55)
    body(c, handle, WOOD, 18, 40, bevel=2.0)
    body(c, head, STEEL, 8, 26, bevel=2.5, gloss=0.6)


def bomb(c):
    ball = circle(c, 21, 28, 14)
    fuse = capsule(c, 29, 16, 35, 10, 2.2)
    drop_shadow(c, numpy.minimum(ball, fuse), 1.5, 2.0, 1.8, 0.55)
    body(c, fuse, WOOD, 8, 18, bevel=1.5)
    body(c, ball, IRON, 14, 42, bevel=7.0, gloss=0.55)
    cap = rrect(c, 25, 13, 32, 18, 1.2)
    body(c, cap, STEEL, 13, 18, bevel=1.5)
    spark(c, 37, 9, 7.5)


def fireball(c):
    core = circle(c, 19, 30, 12)
    tail = polygon(c, [(40, 6), (30, 30), (12, 22)])
    flame = smooth_union(core, tail, 6.0)
    glow(c, flame, (255, 120, 30), sigma=3.0, opacity=0.7)
    body(c, flame, FLAME, 6, 42, bevel=5.0, gloss=0.3, outline=1.0)
    inner = smooth_union(circle(c, 19, 30, 6.5), polygon(c, [(32, 14), (24, 30), (14, 26)]), 4.0)
    c.paint(cover(inner) * 0.85, (255, 250, 210))


def hourglass(c):
    top = polygon(c, [(13, 9), (35, 9), (25.5, 23.5), (22.5, 23.5)])
    bottom = polygon(c, [(22.5, 24.5), (25.5, 24.5), (35, 39), (13, 39)])
    glass = numpy.minimum(top, bottom) - 1.2
    drop_shadow(c, glass, 1.5, 2.0, 1.6, 0.5)
    c.paint(cover(glass - 1.0), OUTLINE)
    c.paint(cover(glass) * 0.85, vertical(c, 8, 40, GLASS))
    sand_top = numpy.maximum(top, 15 - c.y)
    sand_bottom = numpy.maximum(bottom, 30 - c.y)
    stream = capsule(c, 24, 20, 24, 34, 0.8)
    sand = numpy.minimum(numpy.minimum(sand_top, sand_bottom), stream)
    c.paint(cover(sand), lit(c, vertical(c, 14, 40, GOLD), sand, 1.5, gloss=0.2))
    for y in (6.5, 41.5):
        cap = rrect(c, 9, y - 3, 39, y + 3, 1.5)
        body(c, cap, WOOD, y - 3, y + 3, bevel=1.5)


def lightning(c):
    bolt = polygon(c, [(28, 3), (11, 26), (22, 26), (17, 45), (38, 18), (26, 18), (33, 3)]) - 0.4
    glow(c, bolt, (255, 214, 60), sigma=3.0, opacity=0.8)
    body(c, bolt, BOLT, 3, 45, bevel=2.5, gloss=0.5)


def superbomb(c):
    ball = circle(c, 23, 27, 16)
    drop_shadow(c, ball, 1.5, 2.0, 2.0, 0.55)
    body(c, ball, RED, 11, 43, bevel=8.0, gloss=0.55)
    band = numpy.maximum(ball + 1.0, numpy.abs(c.y - 27 - (c.x - 23) * 0.25) - 3.0)
    c.paint(cover(band), lit(c, vertical(c, 22, 32, GOLD), band, 1.5, gloss=0.6))
    emblem = polygon(c, star(23, 27.5, 6.0, 2.6))
    c.paint(cover(emblem), (255, 246, 214))
    spark(c, 38, 9, 7.5)
    spark(c, 8, 10, 4.5)


def mixer(c):
    """Three arms in the colours of three gems swirling round the middle."""
    colours = [[(0, (255, 150, 150)), (1, (180, 24, 40))], [(0, (160, 200, 255)), (1, (30, 80, 200))],
               [(0, (150, 250, 180)), (1, (20, 140, 70))]]
    arms = []
    for k in range(3):
        turn = k * 2 * math.pi / 3
        points = [(24 + math.cos(turn + a) * (3 + a * 5.2), 24 + math.sin(turn + a) * (3 + a * 5.2))
                  for a in numpy.linspace(0.0, 3.6, 24)]
        arms.append(draw.polyline(c, points, 2.6))
    drop_shadow(c, numpy.minimum.reduce(arms), 1.5, 2.0, 1.6, 0.5)
    for arm, stops in zip(arms, colours):
        body(c, arm, stops, 6, 42, bevel=2.0, gloss=0.5, outline=1.0)
    hub = circle(c, 24, 24, 4.0)
    body(c, hub, GOLD, 20, 28, bevel=2.0)


def gold_star(c):
    shape = polygon(c, star(24, 25.5, 21.0, 9.0)) - 0.8
    glow(c, shape, (255, 220, 110), sigma=2.5, opacity=0.5)
    drop_shadow(c, shape, 1.5, 2.0, 1.6, 0.5)
    body(c, shape, GOLD, 5, 44, bevel=4.0, gloss=0.6)


def clover(c):
    leaves = []
    for k in range(4):
        a = math.radians(45 + 90 * k)
        ux, uy = math.cos(a), math.sin(a)
        px, py = -uy, ux
        cx, cy = 24 + ux * 9.5, 22 + uy * 9.5
        lobes = numpy.minimum(circle(c, cx + px * 4.0, cy + py * 4.0, 6.0), circle(c, cx - px * 4.0, cy - py * 4.0, 6.0))
        tip = polygon(c, [(24 + ux * 2, 22 + uy * 2), (cx + px * 8.5 + ux * 1.5, cy + py * 8.5 + uy * 1.5),
                          (cx - px * 8.5 + ux * 1.5, cy - py * 8.5 + uy * 1.5)])
        leaves.append(smooth_union(lobes, tip, 1.5))
    stem = capsule(c, 24, 24, 30, 44, 2.0)
    shape = numpy.minimum(numpy.minimum.reduce(leaves), stem)
    drop_shadow(c, shape, 1.5, 2.0, 1.6, 0.5)
    body(c, stem, LEAF, 24, 44, bevel=1.5)
    for leaf in leaves:
        body(c, leaf, LEAF, 4, 40, bevel=3.0, gloss=0.4, outline=1.0)
    vein = numpy.minimum(capsule(c, 14, 12, 34, 32, 0.5), capsule(c, 34, 12, 14, 32, 0.5))
    c.paint(cover(numpy.maximum(vein, numpy.minimum.reduce(leaves) + 2.0)) * 0.5, (220, 255, 200))


PAINTERS = {'hammer': hammer, 'bomb': bomb, 'fireball': fireball, 'time': hourglass, 'lightning': lightning,
            'superbomb': superbomb, 'mixer': mixer, 'star': gold_star, 'lastchance': clover}


def icon(name):
    c = Canvas(ICON, ICON)
    PAINTERS[name](c)
    return c.pixels()


def layout():
    """Alias -> (x, y, size): the icons in the top row, the cursors below."""
    placed = {}
    for index, name in enumerate(ICONS):
        placed['bonus_icon_' + name] = (index * (ICON + GAP), 0, ICON)
    for index, name in enumerate(CURSORS):
        placed['bonus_cursor_' + name] = (index * (CURSOR + GAP), ICON + GAP, CURSOR)
    return placed


def draw_texture():
    width, height = TEXTURE_SIZE
    texture = numpy.zeros((height, width, 4), dtype=numpy.uint8)
    icons = {name: icon(name) for name in ICONS}
    for alias, (x, y, size) in layout().items():
        name = alias.split('_', 2)[2]
        picture = icons[name]
        if size != ICON:
            picture = numpy.asarray(Image.fromarray(picture, 'RGBA').resize((size, size), Image.LANCZOS))
        texture[y:y + size, x:x + size] = picture
    return texture


def check_script(content):
    """graphics.xml must cut every picture where it is drawn."""
    with open(content.path(draw.GRAPHICS), encoding='utf-8') as file:
        text = file.read()
    for alias, (x, y, size) in layout().items():
        rect = 'alias="%s" rect="%d, %d, %d, %d"' % (alias, x, y, size, size)
        if rect not in text:
            raise content_files.ContentError('%s: expected the sprite %s' % (draw.GRAPHICS, rect))


def contact_sheet(texture):
    """The icons large and small over the panel's night blue and over a
    board tile colour, for looking at."""
    sheet = Image.new('RGBA', (950, 180), draw.NIGHT + (255,))
    sheet.paste(Image.new('RGBA', (950, 70), (54, 98, 116, 255)), (0, 110))
    picture = Image.fromarray(texture, 'RGBA')
    for index in range(len(ICONS)):
        cell = picture.crop((index * (ICON + GAP), 0, index * (ICON + GAP) + ICON, ICON))
        sheet.alpha_composite(cell.resize((96, 96), Image.LANCZOS), (10 + index * 104, 6))
        sheet.alpha_composite(cell, (34 + index * 104, 120))
    return sheet


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--sheet', help='also writes a contact sheet of the icons there')
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    check_script(content)
    texture = draw_texture()
    content_files.save_png(outputs.path(TEXTURE), texture)
    if args.sheet:
        os.makedirs(os.path.dirname(os.path.abspath(args.sheet)), exist_ok=True)
        contact_sheet(texture).save(args.sheet)
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
