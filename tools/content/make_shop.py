#!/usr/bin/env python3
"""The pictures of the shop's dialogs, in the family of the engine's control
looks (make_controls.py draws those; this script uses its brushes):

- the city's crest: a gold-rimmed teal shield with a ruby tower, shown by the
  epoch complete, shop complete and game complete dialogs;
- the two heralds of the fanfares: a gold trumpet with a ruby banner that
  waves in four frames, blown from the left and from the right.

    make_shop.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import math

import numpy

import content_files
from make_controls import (BODIES, GOLD, GOLD_LIGHT, RUBY, RUBY_DARK, RUBY_LIGHT, TEAL_DARK, Canvas,
                           capsule, check_script, circle, cover, draw_layout, drop_shadow, gold, layout_sprites, lit,
                           polygon, rrect, smooth_union, vertical)

SHOP_FILE = 'Textures/Gui/shop.png'
SHOP_SIZE = (1024, 512)
CREST = 120
HERALD = 160
HERALD_FRAMES = 4


def crest():
    s = CREST
    c = Canvas(s, s)
    shield = polygon(c, [(s * 0.12, s * 0.1), (s * 0.88, s * 0.1), (s * 0.88, s * 0.5), (s * 0.5, s * 0.94),
                         (s * 0.12, s * 0.5)])
    shield = smooth_union(shield, circle(c, s * 0.5, s * 0.5, s * 0.3), 6.0)
    drop_shadow(c, shield, 2.0, 3.0, 3.0, 0.6)
    c.paint(cover(shield), lit(c, vertical(c, s * 0.1, s * 0.94, BODIES['teal']), shield, 6.0, gloss=0.4))
    gold(c, numpy.maximum(shield, -(shield + 5.0)), s * 0.1, s * 0.94, bevel=2.0)
    body = rrect(c, s * 0.42, s * 0.34, s * 0.58, s * 0.72, 2.0)
    top = numpy.minimum.reduce([rrect(c, s * (0.38 + 0.09 * k), s * 0.27, s * (0.43 + 0.09 * k), s * 0.36, 1.0)
                                for k in range(3)])
    tower = numpy.minimum(body, top)
    c.paint(cover(tower), lit(c, vertical(c, s * 0.27, s * 0.72, [(0, RUBY_LIGHT), (0.5, RUBY), (1, RUBY_DARK)]),
                              tower, 3.0))
    door = rrect(c, s * 0.47, s * 0.6, s * 0.53, s * 0.72, 2.5)
    c.paint(cover(door), TEAL_DARK)
    return c


def herald(frame, facing_right):
    """A gold trumpet pointing up and outwards with a ruby banner hanging
    from it, the banner's hem waving with the frame."""
    s = HERALD
    c = Canvas(s, s)
    sign = 1 if facing_right else -1
    x0 = s * 0.5 - sign * s * 0.36
    mouth_x, mouth_y = s * 0.5 + sign * s * 0.34, s * 0.18
    tube = capsule(c, x0, s * 0.8, mouth_x - sign * s * 0.08, mouth_y + s * 0.06, 3.0)
    bell = polygon(c, [(mouth_x - sign * s * 0.1, mouth_y + s * 0.09), (mouth_x + sign * s * 0.06, mouth_y - s * 0.08),
                       (mouth_x + sign * s * 0.12, mouth_y + s * 0.02), (mouth_x - sign * s * 0.05, mouth_y + s * 0.14)])
    trumpet = smooth_union(tube, bell, 3.0)
    # The banner hangs from the tube between two thirds of its length.
    ax, ay = x0 + (mouth_x - x0) * 0.3, s * 0.8 + (mouth_y - s * 0.8) * 0.3
    bx, by = x0 + (mouth_x - x0) * 0.62, s * 0.8 + (mouth_y - s * 0.8) * 0.62
    wave = [math.sin((frame / HERALD_FRAMES + k / 3.0) * 2 * math.pi) * s * 0.03 for k in range(4)]
    banner = polygon(c, [(ax, ay), (bx, by), (bx + wave[0], by + s * 0.3), (bx * 0.5 + ax * 0.5 + wave[1], by + s * 0.24 + wave[2]),
                         (ax + wave[3], ay + s * 0.3)])
    drop_shadow(c, banner, 1.5, 2.5, 2.0, 0.5)
    c.paint(cover(banner), lit(c, vertical(c, by, ay + s * 0.3, [(0, RUBY_LIGHT), (0.5, RUBY), (1, RUBY_DARK)]),
                               banner, 4.0, gloss=0.3))
    star = circle(c, (ax + bx) / 2, (ay + by) / 2 + s * 0.14, s * 0.05)
    c.paint(cover(star), GOLD_LIGHT)
    drop_shadow(c, trumpet, 1.5, 2.5, 2.0, 0.5)
    gold(c, trumpet, mouth_y - s * 0.08, s * 0.8, bevel=2.5)
    c.paint(cover(circle(c, mouth_x + sign * s * 0.03, mouth_y - s * 0.01, s * 0.035)), GOLD)
    return c


def layout():
    cells = [('shop_crest', (0, 0, CREST, CREST), crest)]
    for row, (alias, right) in enumerate((('shop_fanfare_left', True), ('shop_fanfare_right', False))):
        y0 = HERALD * (row + 1)
        x0 = 0
        for f in range(HERALD_FRAMES):
            cells.append(('', (x0 + f * HERALD, y0, HERALD, HERALD), lambda f=f, right=right: herald(f, right)))
        cells.append((alias, (x0, y0, HERALD, HERALD), HERALD_FRAMES))
    return cells


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    cells = layout()
    check_script(content, layout_sprites(cells, SHOP_SIZE, SHOP_FILE), SHOP_FILE)
    content_files.save_png(outputs.path(SHOP_FILE), draw_layout(cells, SHOP_SIZE))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
