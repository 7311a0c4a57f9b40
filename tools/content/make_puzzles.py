#!/usr/bin/env python3
"""The mini-puzzles' pictures: for each construction a picture of it in its
coastal landscape (three-quarter view, light from the top left) in colour
and in faded sepia, the rings and the jigsaw pieces cut from it, and one
sheet of the parts every puzzle shares: card backs and faces with their turn
frames, card slot and hover, the move puzzle's grating, wrong-place, hover
and selection frames, and the search puzzle's items.

    make_puzzles.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Shapes are drawn at twice their size and scaled down; no random source, so
the output is the same bytes on every run.
"""

import math

import numpy
from PIL import Image, ImageDraw

import content_files

PICTURE = (400, 300)
SS = 2
RINGS = (150, 100, 50)
PIECES = (4, 2)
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

# Constructions: their building and the colour of its roof.
CONSTRUCTIONS = [('lighthouse', RED), ('boathouse', SLATE)]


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


BUILDINGS = {'lighthouse': lighthouse, 'boathouse': boathouse}


def picture(name, roof):
    w, h = PICTURE[0] * SS, PICTURE[1] * SS
    image = Image.new('RGB', (w, h))
    draw = ImageDraw.Draw(image)
    landscape(draw, w, h)
    BUILDINGS[name](draw, w, h, roof)
    small = image.resize(PICTURE, Image.LANCZOS)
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
    """The concentric rings around the picture's centre, largest first."""
    h, w = rgba.shape[:2]
    size = 2 * RINGS[0]
    left, top = (w - size) // 2, (h - size) // 2
    square = rgba[top:top + size, left:left + size]
    yy, xx = numpy.mgrid[0:size, 0:size] + 0.5
    distance = numpy.hypot(xx - size / 2, yy - size / 2)
    cut = []
    for index, outer in enumerate(RINGS):
        inner = RINGS[index + 1] if index + 1 < len(RINGS) else 0
        alpha = numpy.clip(outer - distance, 0, 1) * numpy.clip(distance - inner + 1, 0, 1)
        ring = square.copy()
        ring[:, :, 3] = 255 * alpha
        # A thin dark edge lets the rings read apart while they are turned.
        edge = (numpy.abs(distance - outer) < 1.5) | (numpy.abs(distance - inner) < 1.5) & (inner > 0)
        ring[:, :, :3][edge] *= 0.55
        cut.append(ring)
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
    """Wrought iron bars over a cell, lit from the top left."""
    image = big(100)
    draw = ImageDraw.Draw(image)
    s = 100 * SS
    for k in range(1, 4):
        p = s * k / 4
        draw.line([(p, 0), (p, s)], fill=IRON, width=SS * 3)
        draw.line([(p - SS, 0), (p - SS, s)], fill=(120, 126, 138), width=SS)
        draw.line([(0, p), (s, p)], fill=IRON, width=SS * 3)
        draw.line([(0, p - SS), (s, p - SS)], fill=(120, 126, 138), width=SS)
    draw.rectangle([0, 0, s - 1, s - 1], outline=IRON, width=SS * 4)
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


def parts_sheet():
    """One sheet: row 0 the back's frames, rows 1-6 the faces' frames, then
    the slot, hover, wrong-place, selection and move-hover frames, the
    grating and the search items."""
    sheet = Image.new('RGBA', (1024, 1024), (0, 0, 0, 0))
    for k, frame in enumerate(turn_frames(card_back(), True)):
        sheet.paste(frame, (k * CARD, 0))
    for face, (kind, colour) in enumerate(SYMBOLS[:6]):
        for k, frame in enumerate(turn_frames(card_front(kind, colour), False)):
            sheet.paste(frame, (k * CARD, (face + 1) * CARD))
    x0 = CARD_FRAMES * CARD
    sheet.paste(frame_picture(CARD, (90, 70, 40, 160), 2, (40, 30, 20, 90)), (x0, 0))
    sheet.paste(frame_picture(CARD, (255, 240, 160, 255), 4), (x0 + CARD, 0))
    sheet.paste(frame_picture(100, (200, 40, 30, 200), 3, (200, 60, 40, 50)), (x0, CARD))
    sheet.paste(frame_picture(100, (255, 220, 90, 255), 5), (x0 + 100, CARD))
    sheet.paste(frame_picture(100, (255, 255, 255, 200), 3), (x0 + 200, CARD))
    sheet.paste(grating(), (x0, CARD + 100))
    for index, (kind, colour) in enumerate(SYMBOLS):
        sheet.paste(item(kind, colour), (x0 + index * ITEM, CARD + 200))
    return numpy.asarray(sheet, dtype=float)


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    for name, roof in CONSTRUCTIONS:
        colour = picture(name, roof)
        folder = 'Textures/Puzzles/%s/' % name
        content_files.save_png(outputs.path(folder + 'colour.png'), colour)
        content_files.save_png(outputs.path(folder + 'picture.png'), sepia(colour))
        for index, ring in enumerate(rings(sepia(colour))):
            content_files.save_png(outputs.path(folder + 'ring%d.png' % index), ring)
        for index, piece in enumerate(pieces(colour)):
            content_files.save_png(outputs.path(folder + 'piece%d.png' % index), piece)
    content_files.save_png(outputs.path('Textures/Puzzles/parts.png'), parts_sheet())
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
