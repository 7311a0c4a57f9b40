#!/usr/bin/env python3
"""The parts every mini-puzzle shares, on one sheet: card backs and faces
with their turn frames, the cards' grid, card slot and hover, the move
puzzle's grating, wrong-place, hover and selection frames, and the search
puzzle's items.  The sprite kinds are written beside it, in
Settings/Scenes/Shop/puzzle_graphics.xml, which Settings/graphics.xml
includes.  Each construction's own puzzle picture (faded and in colour,
with the jigsaw's pieces and the circles' rings) is drawn with the city by
make_city.py, so the puzzles look like the city.

    make_puzzles.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Shapes are drawn at twice their size and scaled down; no random source, so
the output is the same bytes on every run.
"""

import math

import numpy
from PIL import Image, ImageDraw

import content_files

# The size of a construction's puzzle picture, which the cards' grid covers.
PICTURE = (420, 280)
SS = 2
CARD = 96
CARD_FRAMES = 4
ITEM = 40
GAP = 4

IRON = (52, 56, 64)
GOLD = (242, 193, 78)

SCRIPT = 'Settings/Scenes/Shop/puzzle_graphics.xml'
CARD_FACES = 6
SEARCH_ITEMS = 8


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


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
    # The frames, the grating and the items keep GAP clear texels between
    # them, so that a sprite drawn filtered never shows its neighbour's edge
    # (the grating's bar once ran as a dark line above the items under it).
    x0 = CARD_FRAMES * CARD + GAP
    sheet.paste(frame_picture(CARD, (90, 70, 40, 160), 2, (40, 30, 20, 90)), (x0, 0))
    sheet.paste(frame_picture(CARD, (255, 240, 160, 255), 4), (x0 + CARD + GAP, 0))
    y_move = CARD + GAP
    sheet.paste(frame_picture(100, (200, 40, 30, 200), 3, (200, 60, 40, 50)), (x0, y_move))
    sheet.paste(frame_picture(100, (255, 220, 90, 255), 5), (x0 + 100 + GAP, y_move))
    sheet.paste(frame_picture(100, (255, 255, 255, 200), 3), (x0 + 2 * (100 + GAP), y_move))
    y_grating = y_move + 100 + GAP
    sheet.paste(grating(), (x0, y_grating))
    sprites += [('puzzle_card_slot', (x0, 0, CARD, CARD), 1),
                ('puzzle_card_hover', (x0 + CARD + GAP, 0, CARD, CARD), 1),
                ('puzzle_move_wrong', (x0, y_move, 100, 100), 1),
                ('puzzle_move_selected', (x0 + 100 + GAP, y_move, 100, 100), 1),
                ('puzzle_move_hover', (x0 + 2 * (100 + GAP), y_move, 100, 100), 1),
                ('puzzle_move_grating', (x0, y_grating, 100, 100), 1)]
    y_items = y_grating + 100 + GAP
    for index, (kind, colour) in enumerate(SYMBOLS[:SEARCH_ITEMS]):
        x = x0 + index * (ITEM + GAP)
        sheet.paste(item(kind, colour), (x, y_items))
        sprites.append(('search_item_%d' % (index + 1), (x, y_items, ITEM, ITEM), 1))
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
              '<!-- Made by tools/content/make_puzzles.py: the parts the mini-puzzles share. -->', '<ResourceScript>']
    parts, sprites = parts_sheet()
    content_files.save_png(outputs.path('Textures/Puzzles/parts.png'), parts)
    script += texture_entry('puzzle_parts', 'Textures/Puzzles/parts.png', sprites)
    script.append('</ResourceScript>')
    content_files.write_text(outputs.path(SCRIPT), '\n'.join(script) + '\n')
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
