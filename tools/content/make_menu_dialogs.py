#!/usr/bin/env python3
"""The pictures of the main menu's panels and dialogs, in the family of the
engine's control looks (the brushes of make_controls.py, the padlock of
make_common_dialogs.py):

- the lock laid over a mode button (tourney, blitz) until the mode is
  earned: a dark slate plate of the large button's size with a gold
  padlock, which fades away when the mode opens;
- the plinth behind the trophy-room button: a night-blue disc in a gold
  ring, a little larger than the button;
- the extras menu's icons on teal discs: a gem (the bonus levels), a lamp
  (tips and tricks), an open book (the developer diary), a framed picture
  (the wallpapers) and a note (the soundtracks);
- a picture for each page of the developer diary, under its text, on its
  own texture (Textures/Gui/diary.png): the fishing huts on the coast, the
  seven gems side by side, the lighthouse drawn from its shapes, a board
  of gems and the monument of the finished city, each in a gold frame;
  and beside them a picture for each page of tips and tricks: the board
  worked from the bottom up, the bonus coins kept for later, a building
  on its coast, and the tourney's three medals.

    make_menu_dialogs.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import numpy
from PIL import Image

import city_art
import content_files
import make_field
import make_trophy_room
from make_common_dialogs import GEMS, gem, padlock
from make_controls import (BODIES, GOLD_DARK, GOLD_LIGHT, NIGHT, PARCH, PARCH_DARK, PARCH_LIGHT, SLATE, SLATE_DARK,
                           SLATE_LIGHT, Canvas, capsule, check_script, circle, cover, draw_layout,
                           drop_shadow, gold, layout_sprites, lit, polygon, ring, rrect, vertical, S)

MENU_FILE = 'Textures/Gui/menu_dialogs.png'
MENU_SIZE = (512, 128)
DIARY_FILE = 'Textures/Gui/diary.png'
DIARY_SIZE = (1024, 1024)
DIARY_PICTURE = (400, 184)
LOCK_W, LOCK_H = 208, 56
BACK = 64
ICON = 48


def button_lock(w, h, corner, lock):
    """A button's outline in translucent slate, which dims the button and its
    name, and a padlock of radius `lock` at its right end."""
    c = Canvas(w, h)
    plate = rrect(c, 1, 1, w - 1, h - 1, corner)
    c.paint(cover(plate) * 0.55, lit(c, vertical(c, 0, h, [(0, SLATE), (1, SLATE_DARK)]), plate, 4.0, gloss=0.2))
    c.paint(cover(ring(plate, plate + 2.0)) * 0.9, SLATE_LIGHT)
    padlock(c, w - lock * 1.9, h / 2 + 2, lock)
    return c


def mode_lock():
    return button_lock(LOCK_W, LOCK_H, 13.0, 15)


def trophy_back():
    c = Canvas(BACK, BACK)
    disc = circle(c, BACK / 2, BACK / 2, BACK * 0.47)
    drop_shadow(c, disc, 1.5, 2.5, 2.5, 0.6)
    c.paint(cover(disc), lit(c, vertical(c, 0, BACK, BODIES['navy']), disc, 5.0, gloss=0.25))
    gold(c, ring(disc, disc + 2.5), 0, BACK, bevel=1.2)
    return c


def icon_disc(draw):
    """A teal disc in a gold ring with the symbol `draw` lays on it."""
    def paint():
        c = Canvas(ICON, ICON)
        disc = circle(c, ICON / 2, ICON / 2, ICON * 0.45)
        drop_shadow(c, disc, 1.2, 2.0, 1.8, 0.55)
        c.paint(cover(disc), lit(c, vertical(c, 0, ICON, BODIES['teal']), disc, 4.0, gloss=0.35))
        gold(c, ring(disc, disc + 1.8), 0, ICON, bevel=1.0)
        draw(c, ICON / 2, ICON / 2)
        return c
    return paint


def symbol_gem(c, cx, cy):
    gem(c, 'sapphire', cx, cy, 13)


def symbol_lamp(c, cx, cy):
    bulb = circle(c, cx, cy - 3, 10)
    c.paint(cover(circle(c, cx, cy - 3, 15)) * 0.35, GOLD_LIGHT)
    c.paint(cover(bulb), lit(c, vertical(c, cy - 13, cy + 7, [(0, (255, 250, 220)), (1, (240, 200, 90))]), bulb,
                             3.0, gloss=0.8))
    base = rrect(c, cx - 5, cy + 6, cx + 5, cy + 13, 1.5)
    c.paint(cover(base), lit(c, vertical(c, cy + 6, cy + 13, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), base, 1.5))


def symbol_book(c, cx, cy):
    for side in (-1, 1):
        page = polygon(c, [(cx, cy - 8), (cx + side * 14, cy - 11), (cx + side * 14, cy + 9), (cx, cy + 12)])
        drop_shadow(c, page, 0.6, 1.0, 0.8, 0.4)
        c.paint(cover(page), lit(c, vertical(c, cy - 11, cy + 12, [(0, PARCH_LIGHT), (1, PARCH)]), page, 1.5,
                                 gloss=0.2))
        for k in range(3):
            y = cy - 4 + k * 5
            line = capsule(c, cx + side * 3, y, cx + side * 11, y - 1.5, 0.7)
            c.paint(cover(line), PARCH_DARK)
    spine = capsule(c, cx, cy - 8, cx, cy + 12, 0.9)
    c.paint(cover(spine), GOLD_DARK)


def symbol_picture(c, cx, cy):
    frame = rrect(c, cx - 14, cy - 11, cx + 14, cy + 11, 2.0)
    drop_shadow(c, frame, 0.8, 1.2, 1.0, 0.5)
    gold(c, frame, cy - 11, cy + 11, bevel=1.2)
    view = rrect(c, cx - 11, cy - 8, cx + 11, cy + 8, 1.0)
    c.paint(cover(view), vertical(c, cy - 8, cy + 8, [(0, (250, 170, 110)), (0.6, (120, 90, 150)), (1, NIGHT)]))
    # The skyline at dusk in the little picture.
    for x0, h in ((-10, 6), (-6, 10), (-1, 5), (3, 12), (8, 7)):
        tower = rrect(c, cx + x0, cy + 8 - h, cx + x0 + 3.5, cy + 8, 0.3)
        c.paint(cover(tower) * cover(view), (26, 30, 52))


def symbol_note(c, cx, cy):
    heads = [circle(c, cx - 7, cy + 8, 4.5), circle(c, cx + 7, cy + 5, 4.5)]
    stems = [capsule(c, cx - 3, cy + 8, cx - 3, cy - 10, 1.4), capsule(c, cx + 11, cy + 5, cx + 11, cy - 13, 1.4)]
    beam = polygon(c, [(cx - 4.5, cy - 10), (cx + 12.5, cy - 13), (cx + 12.5, cy - 8), (cx - 4.5, cy - 5)])
    shape = beam
    for part in heads + stems:
        shape = numpy.minimum(shape, part)
    drop_shadow(c, shape, 0.8, 1.2, 1.0, 0.5)
    gold(c, shape, cy - 13, cy + 13, bevel=1.2)


class Framed:
    """A diary picture (a Pillow picture of DIARY_PICTURE) in a thin gold
    frame, as the layouts paste it."""

    def __init__(self, picture):
        self.w, self.h = DIARY_PICTURE
        self.picture = picture

    def pixels(self):
        w, h = DIARY_PICTURE
        c = Canvas(w, h)
        outer = rrect(c, 1, 1, w - 1, h - 1, 6)
        inner = rrect(c, 5, 5, w - 5, h - 5, 3)
        drop_shadow(c, outer, 1.5, 2.5, 2.0, 0.5)
        gold(c, ring(outer, inner), 1, h - 1, bevel=1.2)
        # The rim alone, for its edge over the picture (the shadow lies under it).
        rim_only = Canvas(w, h)
        gold(rim_only, ring(outer, inner), 1, h - 1, bevel=1.2)
        rim_alpha = rim_only.pixels()[..., 3:4].astype(float) / 255.0
        frame = c.pixels().astype(float)
        inside = numpy.asarray(self.picture.convert('RGBA').resize((w - 10, h - 10), Image.LANCZOS), dtype=float)
        out = frame.copy()
        # The picture under the frame's inner edge, opaque.
        rim = rim_alpha[5:h - 5, 5:w - 5]
        out[5:h - 5, 5:w - 5, :3] = inside[..., :3] * (1.0 - rim) + frame[5:h - 5, 5:w - 5, :3] * rim
        out[5:h - 5, 5:w - 5, 3] = 255.0
        out = numpy.clip(out + 0.5, 0, 255).astype(numpy.uint8)
        return out


def landscape(name):
    return lambda: Framed(city_art.construction_in_landscape(name, (DIARY_PICTURE[0] - 10, DIARY_PICTURE[1] - 10)))


def gems_row():
    """The seven gems side by side on a night-blue cloth, each its own
    colour and shape."""
    w, h = DIARY_PICTURE
    c = Canvas(w, h)
    c.paint(cover(rrect(c, 0, 0, w, h, 1)), vertical(c, 0, h, [(0, (22, 44, 74)), (1, NIGHT)]))
    kinds = list(GEMS)
    step = (w - 40) / len(kinds)
    for i, kind in enumerate(kinds):
        gem(c, kind, 20 + step * (i + 0.5), h / 2, 21)
    return Framed(Image.fromarray(c.pixels(), 'RGBA'))


# A board with no three alike in a line, as a level starts.
BOARD = ((0, 5, 3, 1, 6, 4, 2, 0, 5), (3, 2, 1, 0, 6, 5, 4, 3, 2), (6, 4, 0, 2, 3, 1, 6, 5, 0),
         (2, 3, 4, 5, 0, 6, 1, 2, 4))


def gems_board():
    """A board of gems in rows of cells, as a level starts."""
    w, h = DIARY_PICTURE
    c = Canvas(w, h)
    c.paint(cover(rrect(c, 0, 0, w, h, 1)), vertical(c, 0, h, [(0, (16, 34, 58)), (1, NIGHT)]))
    kinds = list(GEMS)
    cell = 40
    columns, rows = 9, 4
    x0, y0 = (w - columns * cell) / 2, (h - rows * cell) / 2
    for row in range(rows):
        for column in range(columns):
            x, y = x0 + column * cell, y0 + row * cell
            if (row + column) % 2 == 0:
                c.paint(cover(rrect(c, x + 1, y + 1, x + cell - 1, y + cell - 1, 4)) * 0.35, (40, 70, 100))
            gem(c, kinds[BOARD[row][column]], x + cell / 2, y + cell / 2, 14)
    return Framed(Image.fromarray(c.pixels(), 'RGBA'))


def on_cloth(draw):
    """A picture of DIARY_PICTURE on the night-blue cloth, `draw(canvas)`
    laying its things on it; framed in gold."""
    w, h = DIARY_PICTURE
    c = Canvas(w, h)
    c.paint(cover(rrect(c, 0, 0, w, h, 1)), vertical(c, 0, h, [(0, (22, 44, 74)), (1, NIGHT)]))
    draw(c)
    return Framed(Image.fromarray(c.pixels(), 'RGBA'))


def paste_canvas(c, picture, x, y):
    """Lays a canvas of the same scale over `c` with its top left at (x, y)."""
    region = c.rgba[int(y) * S:(int(y) + picture.h) * S, int(x) * S:(int(x) + picture.w) * S]
    alpha = picture.rgba[..., 3:]
    region[..., :3] = picture.rgba[..., :3] + region[..., :3] * (1 - alpha)
    region[..., 3:] = alpha + region[..., 3:] * (1 - alpha)


def up_arrow(c, x, y0, y1):
    """A broad gold arrow pointing up from y0 to y1."""
    shaft = rrect(c, x - 6, y1 + 18, x + 6, y0, 3)
    head = polygon(c, [(x - 18, y1 + 22), (x + 18, y1 + 22), (x, y1)])
    shape = numpy.minimum(shaft, head)
    drop_shadow(c, shape, 1.0, 1.5, 1.5, 0.5)
    gold(c, shape, y1, y0, bevel=1.5)


def tips_bottom_up():
    """The board worked from the bottom: its lowest row lit, an arrow up."""
    def draw(c):
        w, h = DIARY_PICTURE
        kinds = list(GEMS)
        cell = 38
        columns, rows = 8, 4
        x0, y0 = 70, (h - rows * cell) / 2
        bottom = rrect(c, x0 - 2, y0 + (rows - 1) * cell - 2, x0 + columns * cell + 2, y0 + rows * cell + 2, 6)
        c.paint(cover(bottom) * 0.5, GOLD_LIGHT)
        for row in range(rows):
            for column in range(columns):
                x, y = x0 + column * cell, y0 + row * cell
                if (row + column) % 2 == 0:
                    c.paint(cover(rrect(c, x + 1, y + 1, x + cell - 1, y + cell - 1, 4)) * 0.35, (40, 70, 100))
                gem(c, kinds[BOARD[row][column]], x + cell / 2, y + cell / 2, 13)
        up_arrow(c, 36, y0 + rows * cell, y0)
    return lambda: on_cloth(draw)


def tips_bonuses():
    """Three bonus coins kept for later, as the board deals them."""
    def draw(c):
        w, h = DIARY_PICTURE
        for k, name in enumerate(('hammer', 'bomb', 'time')):
            coin = make_field.bonus_chip(name)
            x = w / 2 + (k - 1) * 120
            # Twice the board's size: every pixel of the coin painted 2 x 2.
            big = Canvas(coin.w * 2, coin.h * 2)
            big.rgba = numpy.repeat(numpy.repeat(coin.rgba, 2, axis=0), 2, axis=1)
            paste_canvas(c, big, x - coin.w, h / 2 - coin.h)
    return lambda: on_cloth(draw)


def tips_medals():
    """The tourney's gold, silver and bronze medals."""
    def draw(c):
        w, h = DIARY_PICTURE
        for k, index in enumerate((1, 4, 7)):
            medal = make_trophy_room.trophy(index, True)
            big = Canvas(medal.w * 2, medal.h * 2)
            big.rgba = numpy.repeat(numpy.repeat(medal.rgba, 2, axis=0), 2, axis=1)
            paste_canvas(c, big, w / 2 + (k - 1) * 118 - medal.w, h / 2 - medal.h + 4)
    return lambda: on_cloth(draw)


def tips_layout():
    pictures = [tips_bottom_up(), tips_bonuses(), landscape('fish_market'), tips_medals()]
    return [('tips_picture_%d' % (i + 1), (512, i * (DIARY_PICTURE[1] + 8)) + DIARY_PICTURE, draw)
            for i, draw in enumerate(pictures)]


def diary_layout():
    pictures = [landscape('net_sheds'), gems_row, landscape('lighthouse'), gems_board,
                landscape('marvanta_monument')]
    return [('diary_picture_%d' % (i + 1), (0, i * (DIARY_PICTURE[1] + 8)) + DIARY_PICTURE, draw)
            for i, draw in enumerate(pictures)]


def menu_layout():
    icons = [('play', symbol_gem), ('tips', symbol_lamp), ('diary', symbol_book), ('wallpapers', symbol_picture),
             ('soundtracks', symbol_note)]
    out = [('menu_mode_lock', (0, 0, LOCK_W, LOCK_H), mode_lock),
           ('menu_trophy_back', (216, 0, BACK, BACK), trophy_back)]
    out += [('menu_icon_%s' % name, (i * ICON, 72, ICON, ICON), icon_disc(draw))
            for i, (name, draw) in enumerate(icons)]
    return out


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    layout = menu_layout()
    check_script(content, layout_sprites(layout, MENU_SIZE, MENU_FILE), MENU_FILE)
    content_files.save_png(outputs.path(MENU_FILE), draw_layout(layout, MENU_SIZE))
    diary = diary_layout() + tips_layout()
    check_script(content, layout_sprites(diary, DIARY_SIZE, DIARY_FILE), DIARY_FILE)
    content_files.save_png(outputs.path(DIARY_FILE), draw_layout(diary, DIARY_SIZE))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
