#!/usr/bin/env python3
"""The pictures of the game's own controls, in the family of the engine's
control looks (make_controls.py draws those; this script uses its brushes):

- a trophy cup in its four states: earned (gold with a ruby), not earned
  (dull slate), and the highlight of each, a soft halo around the cup's
  outline with a faint sheen over it.  The highlight's opaque texels are
  the trophy's shape for the mouse, so it covers the whole cup.
- the beam that links trophies: a glowing gold rod.

    make_game_controls.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Textures/Gui/game_controls.png holds them; Settings/graphics.xml cuts them
and is checked against where they are drawn.  Same bytes on every run.
"""

import numpy

import content_files
from make_controls import (GOLD, GOLD_LIGHT, NAVY, NIGHT, RUBY_DARK, RUBY_LIGHT, SLATE, SLATE_DARK, SLATE_LIGHT,
                           TEAL_LIGHT, Canvas, blur, check_script, circle, cover, draw_layout, drop_shadow, gold,
                           layout_sprites, lit, polygon, ramp, ring, rrect, smooth_union, star, vertical)

TEXTURE_FILE = 'Textures/Gui/game_controls.png'
TEXTURE_SIZE = (512, 128)
CUP = 96


def cup_shape(c):
    """The cup's silhouette: bowl, two handles, stem and a stepped foot."""
    s = CUP
    bowl = polygon(c, [(s * 0.22, s * 0.12), (s * 0.78, s * 0.12), (s * 0.74, s * 0.36), (s * 0.62, s * 0.54),
                       (s * 0.38, s * 0.54), (s * 0.26, s * 0.36)])
    bowl = smooth_union(bowl, circle(c, s * 0.5, s * 0.4, s * 0.16), 4.0)
    handles = numpy.minimum(ring(circle(c, s * 0.22, s * 0.28, s * 0.12), circle(c, s * 0.22, s * 0.28, s * 0.065)),
                            ring(circle(c, s * 0.78, s * 0.28, s * 0.12), circle(c, s * 0.78, s * 0.28, s * 0.065)))
    stem = rrect(c, s * 0.45, s * 0.5, s * 0.55, s * 0.74, 2.0)
    foot = numpy.minimum(rrect(c, s * 0.34, s * 0.72, s * 0.66, s * 0.8, 3.0),
                         rrect(c, s * 0.26, s * 0.8, s * 0.74, s * 0.9, 3.0))
    return numpy.minimum.reduce([bowl, handles, stem, foot]), bowl


def cup(earned):
    c = Canvas(CUP, CUP)
    s = CUP
    shape, bowl = cup_shape(c)
    drop_shadow(c, shape, 2.0, 3.0, 2.5, 0.55)
    if earned:
        gold(c, shape, s * 0.1, s * 0.9, bevel=4.0)
        stops = [(0, RUBY_LIGHT), (1, RUBY_DARK)]
    else:
        c.paint(cover(shape), lit(c, vertical(c, s * 0.1, s * 0.9, [(0, SLATE_LIGHT), (0.5, SLATE), (1, SLATE_DARK)]),
                                  shape, 4.0, gloss=0.15))
        stops = [(0, (120, 128, 140)), (1, (60, 66, 76))]
    # The bowl's mouth, seen from a little above.
    mouth = rrect(c, s * 0.25, s * 0.1, s * 0.75, s * 0.17, 3.5)
    c.paint(cover(mouth) * 0.55, NIGHT if earned else SLATE_DARK)
    gem = polygon(c, star(s * 0.5, s * 0.34, s * 0.1, s * 0.05, points=6))
    drop_shadow(c, gem, 0.8, 1.2, 0.8, 0.5)
    c.paint(cover(gem), lit(c, vertical(c, s * 0.24, s * 0.44, stops), gem, 3.0, gloss=0.9 if earned else 0.2))
    return c


def cup_glow(earned):
    """A halo round the outline and a sheen over the cup; never fully clear
    over the cup, so the mouse finds all of it."""
    c = Canvas(CUP, CUP)
    shape, _ = cup_shape(c)
    inside = cover(shape)
    halo = blur(inside, 3.5) * (1.0 - inside)
    colour = (255, 236, 170) if earned else (170, 220, 230)
    c.paint(numpy.clip(halo * 1.6, 0.0, 0.95), colour)
    c.paint(inside * 0.28, GOLD_LIGHT if earned else TEAL_LIGHT)
    return c


def beam(w, h):
    """A gold rod of light with a bright core."""
    c = Canvas(w, h)
    rod = rrect(c, 2, h * 0.3, w - 2, h * 0.7, h * 0.2)
    c.paint(blur(cover(rod), 2.0) * 0.8, GOLD)
    c.paint(cover(rod), ramp(numpy.abs(c.y - h / 2.0) / (h * 0.2), [(0, (255, 252, 230)), (1, GOLD)]))
    return c


def layout():
    return [
        ('trophy_cup', (0, 0, CUP, CUP), lambda: cup(True)),
        ('trophy_cup_off', (CUP, 0, CUP, CUP), lambda: cup(False)),
        ('trophy_cup_glow', (2 * CUP, 0, CUP, CUP), lambda: cup_glow(True)),
        ('trophy_cup_off_glow', (3 * CUP, 0, CUP, CUP), lambda: cup_glow(False)),
        ('trophy_beam', (0, 100, 160, 16), lambda: beam(160, 16)),
    ]


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    cells = layout()
    check_script(content, layout_sprites(cells, TEXTURE_SIZE, TEXTURE_FILE), TEXTURE_FILE)
    content_files.save_png(outputs.path(TEXTURE_FILE), draw_layout(cells, TEXTURE_SIZE))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
