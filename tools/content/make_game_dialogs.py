#!/usr/bin/env python3
"""The pictures of the game scene's mode panels and result dialogs, in the
family of the shared dialogs (the brushes of make_controls.py, the cup and
heart of make_common_dialogs.py), metal and gems in the chips' light (a
bright rim top left, a darker facet bottom right):

- the tourney medals in gold, silver and bronze: a struck disc with a star,
  hung from a ribbon;
- the blitz cups in five kinds (bronze with an amber, silver with a
  sapphire, gold with a ruby, crystal cut in clear glass, and the diamond
  cup: pale platinum holding a cut diamond), large for the cup dialogs and
  small for the blitz panel, with the empty plinth of no cup yet;
- the result dialogs' pictures: an hourglass with a plus for extra time, a
  heart for the lives left and a cracked one for the last life, a clover for
  the last chance, an hourglass run out for a lost level, a laurel round a
  star for a record, a turning arrow for a try again and a wreathed gem for
  a finished level.

    make_game_dialogs.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import math

import numpy

import content_files
from make_common_dialogs import cup_shape, gem, heart_shape
from make_controls import (BODIES, EMERALD, GOLD, GOLD_DARK, GOLD_LIGHT, NIGHT, PARCH, PARCH_DARK, RUBY,
                           RUBY_DARK, RUBY_LIGHT, SLATE, SLATE_DARK, SLATE_LIGHT, TEAL, TEAL_DARK, Canvas, blur,
                           capsule, check_script, circle, cover, draw_layout, drop_shadow, gold, layout_sprites, lit,
                           polygon, ramp, ring, rrect, smooth_union, star, vertical)

TEXTURE = 'Textures/Gui/game_dialogs.png'
SIZE = (1024, 256)
MEDAL = 80
CUP = 96
SMALL_CUP = 40
PICTURE = 96

METALS = {
    'gold': None,
    'silver': [(0.0, (250, 252, 255)), (0.45, (190, 198, 208)), (1.0, (96, 104, 118))],
    'bronze': [(0.0, (246, 196, 150)), (0.45, (196, 120, 70)), (1.0, (104, 54, 26))],
    'crystal': [(0.0, (236, 250, 255)), (0.45, (150, 214, 236)), (1.0, (50, 110, 150))],
    'diamond': [(0.0, (255, 255, 255)), (0.45, (218, 226, 236)), (1.0, (130, 140, 160))],
}
CUPS = [('bronze', 'amber'), ('silver', 'sapphire'), ('gold', 'ruby'), ('crystal', None), ('diamond', None)]


def metal(c, sdf, kind, y0, y1, bevel=2.0):
    """A metal surface in the light of the chips."""
    if METALS[kind] is None:
        gold(c, sdf, y0, y1, bevel=bevel)
        return
    c.paint(cover(sdf), lit(c, vertical(c, y0, y1, METALS[kind]), sdf, bevel, gloss=0.6))


def sparkle(c, cx, cy, r, strength=1.0):
    """A four-pointed glint."""
    glint = polygon(c, star(cx, cy, r, r * 0.18, points=4, turn=0.0))
    c.paint(numpy.clip(blur(cover(glint), 0.6) * 1.3 * strength, 0, 1), (255, 255, 255))


# ------------------------------------------------------------------ medals --

def medal(kind):
    s = MEDAL
    c = Canvas(s, s)
    cx, cy, r = s / 2, s * 0.6, s * 0.3
    # The ribbon: two tails in teal and ruby behind the disc.
    for side, body in ((-1, BODIES['teal']), (1, BODIES['ruby'])):
        tail = polygon(c, [(cx + side * 4, s * 0.04), (cx + side * 20, s * 0.04), (cx + side * 8, cy),
                           (cx - side * 6, cy)])
        drop_shadow(c, tail, 1.0, 1.5, 1.2, 0.4)
        c.paint(cover(tail), lit(c, vertical(c, 0, cy, body), tail, 2.0, gloss=0.2))
    disc = circle(c, cx, cy, r)
    drop_shadow(c, disc, 1.5, 2.5, 2.0, 0.6)
    metal(c, disc, kind, cy - r, cy + r, bevel=4.0)
    rim = ring(circle(c, cx, cy, r * 0.78), circle(c, cx, cy, r * 0.7))
    c.paint(cover(rim) * 0.5, METALS[kind][2][1] if METALS[kind] else GOLD_DARK)
    emboss = polygon(c, star(cx, cy + 1, r * 0.55, r * 0.24))
    metal(c, emboss, kind, cy - r * 0.6, cy + r * 0.6, bevel=2.5)
    sparkle(c, cx - r * 0.5, cy - r * 0.55, r * 0.35, 0.8)
    return c


# -------------------------------------------------------------------- cups --

def cup(kind, jewel, s):
    c = Canvas(s, s)
    cx, cy = s / 2, s * 0.55
    shape = cup_shape(c, s * 1.05, cx, cy)
    drop_shadow(c, shape, 1.5, 2.5, 2.0, 0.55)
    if kind == 'crystal':
        # Clear glass: the background shows through the body, light on the edges.
        c.paint(cover(shape) * 0.55, (120, 190, 220))
        c.paint(cover(ring(shape, shape + max(1.0, s / 40.0))), lit(c, vertical(c, cy - s * 0.35, cy + s * 0.3,
                                                                                 METALS[kind]), shape, 2.0, gloss=0.9))
        facets = [capsule(c, cx - s * 0.12 + k * s * 0.08, cy - s * 0.26, cx - s * 0.08 + k * s * 0.06, cy - s * 0.02,
                          s * 0.008) for k in range(4)]
        c.paint(cover(numpy.minimum.reduce(facets)) * cover(shape) * 0.6, (240, 252, 255))
    else:
        metal(c, shape, kind, cy - s * 0.35, cy + s * 0.3, bevel=max(2.0, s / 24.0))
    if jewel is not None:
        gem(c, jewel, cx, cy - s * 0.12, s * 0.08)
    elif kind == 'diamond':
        # A brilliant: the crown over the girdle, the pavilion to its point.
        top, girdle, point, half = cy - s * 0.3, cy - s * 0.2, cy - s * 0.01, s * 0.15
        crown = polygon(c, [(cx - half * 0.55, top), (cx + half * 0.55, top), (cx + half, girdle), (cx - half, girdle)])
        pavilion = polygon(c, [(cx - half, girdle), (cx + half, girdle), (cx, point)])
        stone = numpy.minimum(crown, pavilion)
        drop_shadow(c, stone, 0.8, 1.2, 0.8, 0.6)
        ice = [(0, (255, 255, 255)), (0.5, (170, 220, 255)), (1, (60, 110, 190))]
        c.paint(cover(crown), lit(c, vertical(c, top, girdle, ice), crown, s * 0.02, gloss=1.0))
        c.paint(cover(pavilion), lit(c, vertical(c, girdle, point, ice[::-1]), pavilion, s * 0.03, gloss=1.0))
        facets = numpy.minimum.reduce([capsule(c, cx + k * half * 0.5, girdle, cx, point, s * 0.006) for k in (-1, 0, 1)] +
                                      [capsule(c, cx - half, girdle, cx + half, girdle, s * 0.006)])
        c.paint(cover(facets) * 0.6, (40, 80, 150))
        c.paint(cover(ring(stone, stone + max(0.8, s / 80.0))), (40, 80, 150))
    sparkle(c, cx - s * 0.18, cy - s * 0.3, s * 0.08)
    return c


def no_cup():
    """The empty plinth: no cup won yet."""
    s = SMALL_CUP
    c = Canvas(s, s)
    plinth = rrect(c, s * 0.18, s * 0.7, s * 0.82, s * 0.86, 2.0)
    drop_shadow(c, plinth, 1.0, 1.5, 1.0, 0.5)
    c.paint(cover(plinth), lit(c, vertical(c, s * 0.7, s * 0.86, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), plinth, 2.0))
    outline = cup_shape(c, s * 1.05, s / 2, s * 0.52)
    c.paint(cover(ring(outline, outline + 1.2)) * 0.6, SLATE_LIGHT)
    return c


def cup_halo():
    """The glow behind the cup of a run in progress: round and soft, so it
    lights any cup, large or small, and the plinth of none, without the
    outline of a cup of its own."""
    c = Canvas(CUP, CUP)
    r = numpy.hypot(c.x - CUP / 2.0, c.y - CUP / 2.0) / (CUP / 2.0)
    c.paint(numpy.clip(1.0 - r, 0.0, 1.0) ** 1.6 * 0.8, (255, 230, 160))
    return c


# ---------------------------------------------------------------- pictures --

def disc_back(c, body):
    s = c.w
    disc = circle(c, s / 2, s / 2, s * 0.44)
    drop_shadow(c, disc, 1.5, 2.5, 2.0, 0.55)
    c.paint(cover(disc), lit(c, vertical(c, s * 0.06, s * 0.94, BODIES[body]), disc, 6.0, gloss=0.3))
    gold(c, ring(disc, disc + 2.5), s * 0.06, s * 0.94, bevel=1.2)


def hourglass(c, cx, cy, h, run_out):
    w = h * 0.42
    frame_top = rrect(c, cx - w, cy - h * 0.5, cx + w, cy - h * 0.42, 2.0)
    frame_bottom = rrect(c, cx - w, cy + h * 0.42, cx + w, cy + h * 0.5, 2.0)
    bulbs = numpy.minimum(polygon(c, [(cx - w * 0.8, cy - h * 0.42), (cx + w * 0.8, cy - h * 0.42), (cx + 1.5, cy),
                                      (cx - 1.5, cy)]),
                          polygon(c, [(cx - 1.5, cy), (cx + 1.5, cy), (cx + w * 0.8, cy + h * 0.42),
                                      (cx - w * 0.8, cy + h * 0.42)]))
    c.paint(cover(bulbs), lit(c, vertical(c, cy - h * 0.4, cy + h * 0.4, [(0, (230, 246, 250)), (1, (140, 180, 196))]),
                              bulbs, 2.0, gloss=0.8))
    sand_line = cy + h * (0.3 if not run_out else 0.12)
    sand = numpy.maximum(bulbs + 1.5, sand_line - c.y)
    c.paint(cover(sand), RUBY if run_out else GOLD)
    if not run_out:
        top_sand = numpy.maximum(bulbs + 1.5, numpy.maximum(c.y - (cy - h * 0.06), (cy - h * 0.24) - c.y))
        c.paint(cover(top_sand), GOLD)
    for bar in (frame_top, frame_bottom):
        drop_shadow(c, bar, 0.8, 1.2, 1.0, 0.5)
        c.paint(cover(bar), lit(c, vertical(c, cy - h * 0.5, cy + h * 0.5, [(0, (214, 160, 100)), (1, (80, 46, 20))]),
                                bar, 2.0))


def plus(c, cx, cy, r):
    shape = numpy.minimum(capsule(c, cx - r, cy, cx + r, cy, r * 0.3), capsule(c, cx, cy - r, cx, cy + r, r * 0.3))
    drop_shadow(c, shape, 1.0, 1.5, 1.0, 0.6)
    c.paint(cover(shape), lit(c, vertical(c, cy - r, cy + r, [(0, (170, 250, 200)), (0.5, EMERALD), (1, (10, 80, 50))]),
                              shape, 2.0, gloss=0.6))


def extra_time():
    c = Canvas(PICTURE, PICTURE)
    disc_back(c, 'teal')
    hourglass(c, PICTURE * 0.46, PICTURE * 0.5, PICTURE * 0.56, False)
    plus(c, PICTURE * 0.72, PICTURE * 0.7, PICTURE * 0.1)
    return c


def time_over():
    c = Canvas(PICTURE, PICTURE)
    disc_back(c, 'navy')
    hourglass(c, PICTURE * 0.5, PICTURE * 0.5, PICTURE * 0.56, True)
    return c


def heart(cracked):
    c = Canvas(PICTURE, PICTURE)
    disc_back(c, 'navy')
    s = PICTURE
    shape = heart_shape(c, s / 2, s * 0.52, s * 0.78)
    if cracked:
        crack = polygon(c, [(s * 0.5, s * 0.26), (s * 0.46, s * 0.4), (s * 0.54, s * 0.48), (s * 0.47, s * 0.62),
                            (s * 0.5, s * 0.78), (s * 0.515, s * 0.62), (s * 0.58, s * 0.48), (s * 0.5, s * 0.4),
                            (s * 0.535, s * 0.26)])
        shape = numpy.maximum(shape, -crack)
    drop_shadow(c, shape, 1.5, 2.5, 2.0, 0.6)
    c.paint(cover(shape), lit(c, vertical(c, s * 0.25, s * 0.85, [(0, RUBY_LIGHT), (0.5, RUBY), (1, RUBY_DARK)]), shape,
                              6.0, gloss=0.8))
    sparkle(c, s * 0.36, s * 0.36, s * 0.07)
    return c


def clover():
    c = Canvas(PICTURE, PICTURE)
    disc_back(c, 'teal')
    s = PICTURE
    cx, cy = s / 2, s * 0.47
    leaves = numpy.minimum.reduce([smooth_union(circle(c, cx + dx * s * 0.08 - dy * s * 0.06, cy + dy * s * 0.08 + dx * s * 0.06, s * 0.1),
                                                circle(c, cx + dx * s * 0.08 + dy * s * 0.06, cy + dy * s * 0.08 - dx * s * 0.06, s * 0.1),
                                                2.0)
                                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))])
    stem = capsule(c, cx, cy + s * 0.1, cx + s * 0.08, cy + s * 0.32, s * 0.025)
    shape = numpy.minimum(leaves, stem)
    drop_shadow(c, shape, 1.5, 2.5, 2.0, 0.6)
    c.paint(cover(shape), lit(c, vertical(c, cy - s * 0.2, cy + s * 0.3, [(0, (170, 250, 200)), (0.5, EMERALD),
                                                                          (1, (10, 80, 50))]), shape, 4.0, gloss=0.5))
    return c


def laurel(c, cx, cy, r):
    """Two branches of gold leaves curving up round a centre from its foot."""
    for side in (-1, 1):
        stem = ring(circle(c, cx, cy, r + r * 0.03), circle(c, cx, cy, r - r * 0.03))
        stem = numpy.maximum(stem, numpy.maximum(side * (cx - c.x), c.y - (cy + r * 0.95)))
        stem = numpy.maximum(stem, (cy - r * 0.55) - c.y)
        gold(c, stem, cy - r, cy + r, bevel=1.0)
        for k in range(6):
            phi = math.pi * (0.2 + k * 0.13)
            x, y = cx + side * r * math.sin(phi), cy + r * math.cos(phi)
            tx, ty = side * math.cos(phi), -math.sin(phi)
            ox, oy = side * math.sin(phi), math.cos(phi)
            dx, dy = tx * 0.75 + ox * 0.65, ty * 0.75 + oy * 0.65
            length = r * 0.36
            leaf = smooth_union(circle(c, x + dx * length * 0.3, y + dy * length * 0.3, r * 0.1),
                                circle(c, x + dx * length * 0.7, y + dy * length * 0.7, r * 0.07), r * 0.12)
            drop_shadow(c, leaf, 0.8, 1.2, 0.8, 0.4)
            gold(c, leaf, y - r * 0.25, y + r * 0.15, bevel=1.5)


def record():
    c = Canvas(PICTURE, PICTURE)
    s = PICTURE
    laurel(c, s / 2, s * 0.52, s * 0.36)
    shape = polygon(c, star(s / 2, s * 0.5, s * 0.2, s * 0.09))
    drop_shadow(c, shape, 1.2, 2.0, 1.5, 0.5)
    gold(c, shape, s * 0.3, s * 0.7, bevel=3.0)
    sparkle(c, s * 0.4, s * 0.36, s * 0.08)
    return c


def try_again():
    c = Canvas(PICTURE, PICTURE)
    disc_back(c, 'teal')
    s = PICTURE
    cx, cy, r = s / 2, s / 2, s * 0.22
    arc = ring(circle(c, cx, cy, r + s * 0.04), circle(c, cx, cy, r - s * 0.04))
    arc = numpy.maximum(arc, -numpy.maximum(c.x - cx, cy - c.y))  # a gap at the top right
    head = polygon(c, [(cx + s * 0.02, cy - r - s * 0.12), (cx + s * 0.16, cy - r), (cx + s * 0.02, cy - r + s * 0.12)])
    shape = numpy.minimum(arc, head)
    drop_shadow(c, shape, 1.2, 2.0, 1.5, 0.6)
    gold(c, shape, cy - r, cy + r, bevel=2.5)
    return c


def complete():
    c = Canvas(PICTURE, PICTURE)
    s = PICTURE
    laurel(c, s / 2, s * 0.52, s * 0.36)
    gem(c, 'emerald', s / 2, s * 0.5, s * 0.16)
    sparkle(c, s * 0.42, s * 0.4, s * 0.07)
    return c


# ------------------------------------------------------------------ layout --

def layout():
    out = []
    for i, kind in enumerate(('gold', 'silver', 'bronze')):
        out.append(('medal_' + kind, (i * MEDAL, 0, MEDAL, MEDAL), lambda kind=kind: medal(kind)))
    for i, (kind, jewel) in enumerate(CUPS):
        out.append(('cup_' + kind, (240 + i * CUP, 0, CUP, CUP), lambda kind=kind, jewel=jewel: cup(kind, jewel, CUP)))
        out.append(('cup_%s_small' % kind, (i * SMALL_CUP, 96, SMALL_CUP, SMALL_CUP),
                    lambda kind=kind, jewel=jewel: cup(kind, jewel, SMALL_CUP)))
    out.append(('cup_none_small', (5 * SMALL_CUP, 96, SMALL_CUP, SMALL_CUP), no_cup))
    out.append(('cup_halo', (240 + len(CUPS) * CUP, 0, CUP, CUP), cup_halo))
    pictures = [('pic_extra_time', extra_time), ('pic_time_over', time_over), ('pic_lives', lambda: heart(False)),
                ('pic_last_life', lambda: heart(True)), ('pic_last_chance', clover), ('pic_record', record),
                ('pic_try_again', try_again), ('pic_complete', complete)]
    for i, (alias, draw) in enumerate(pictures):
        out.append((alias, ((i % 8) * PICTURE, 144 + (i // 8) * PICTURE, PICTURE, PICTURE), draw))
    return out


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    sprites = layout()
    check_script(content, layout_sprites(sprites, SIZE, TEXTURE), TEXTURE)
    content_files.save_png(outputs.path(TEXTURE), draw_layout(sprites, SIZE))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
