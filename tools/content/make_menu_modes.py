#!/usr/bin/env python3
"""The pictures of the menu's tourney and blitz screens that the other
generators do not make, in the family of the engine's control looks (the
brushes of make_controls.py, the bonus icons of make_bonuses.py):

- the socket of a tourney level's medal: a sunken night-blue disc in a thin
  gold ring where the level's medal is laid once it is won, so that a level
  without a medal shows its empty place;
- the bonus chooser's bonuses: each bonus icon on a slate socket disc, set
  beside the bonus's choice button;
- the lock over a tourney level not yet open: the small button's outline in
  translucent slate with a gold padlock at its right end, like the lock over
  a mode button in the main menu.

    make_menu_modes.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import content_files
from make_bonuses import ICON, PAINTERS
from make_menu_dialogs import button_lock
from make_controls import (BODIES, SLATE_DARK, SLATE_LIGHT, Canvas, check_script, circle, cover, draw_layout,
                           drop_shadow, gold, layout_sprites, lit, ring, vertical)

MODES_FILE = 'Textures/Gui/menu_modes.png'
MODES_SIZE = (512, 128)
MEDAL = 80
SLOT_W, SLOT_H = 144, 40  # the small button's size
CHOOSER_BONUSES = ['hammer', 'bomb', 'fireball', 'lightning', 'superbomb', 'mixer', 'star']


def medal_socket():
    """Sunken where the medal's disc lies (the medals are 80 pixels with the
    disc in their lower part)."""
    c = Canvas(MEDAL, MEDAL)
    cx, cy, r = MEDAL / 2, MEDAL * 0.6, MEDAL * 0.29
    disc = circle(c, cx, cy, r)
    c.paint(cover(disc) * 0.8, lit(c, vertical(c, cy - r, cy + r, BODIES['navy']), disc, 3.0, depth=0.6, gloss=0.0))
    gold(c, ring(disc, disc + 1.5), cy - r, cy + r, bevel=0.8)
    return c


def bonus_socket(name):
    def paint():
        c = Canvas(ICON, ICON)
        disc = circle(c, ICON / 2, ICON / 2, ICON * 0.47)
        drop_shadow(c, disc, 1.0, 1.5, 1.5, 0.5)
        c.paint(cover(disc), lit(c, vertical(c, 0, ICON, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), disc, 3.0, gloss=0.2))
        PAINTERS[name](c)
        return c
    return paint


def modes_layout():
    out = [('menu_medal_socket', (0, 0, MEDAL, MEDAL), medal_socket)]
    out += [('menu_bonus_%s' % name, (MEDAL + 8 + i * (ICON + 8), 0, ICON, ICON), bonus_socket(name))
            for i, name in enumerate(CHOOSER_BONUSES)]
    out.append(('menu_slot_lock', (0, MEDAL + 8, SLOT_W, SLOT_H), lambda: button_lock(SLOT_W, SLOT_H, 10.0, 11)))
    return out


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    layout = modes_layout()
    check_script(content, layout_sprites(layout, MODES_SIZE, MODES_FILE), MODES_FILE)
    content_files.save_png(outputs.path(MODES_FILE), draw_layout(layout, MODES_SIZE))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
