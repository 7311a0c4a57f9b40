#!/usr/bin/env python3
"""The splash pictures: the game's title picture (a ring of the seven gems
over a city skyline at dusk), the studio card (a gold lantern mark on night
blue) and the two side pictures that fill the bars beside the world on a wide
display.  The title carries the game's name and the card the studio's, in
gold letters of the DejaVu faces the font generator uses.

    make_splash.py --content DIR --out DIR [--stamp FILE] [--depfile FILE] [--font-dir DIR]

Shapes are drawn at four times their size and scaled down; a fixed seed
places the skyline's windows, so the output is the same bytes on every run.
"""

import math
import os

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import content_files
from make_fonts import DEFAULT_FONT_DIR

WORLD = (1024, 768)
SIDE = (256, 768)
SCALE = 4
SEED = 20

NIGHT = numpy.array((14, 26, 54), dtype=float)
TEAL = numpy.array((18, 92, 104), dtype=float)
DUSK = numpy.array((222, 150, 92), dtype=float)
GOLD_LIGHT = (255, 233, 168)
GOLD = (242, 193, 78)
GOLD_DARK = (168, 104, 28)
PARCHMENT = (246, 231, 196)
SHADOW = (6, 10, 22)

GAME_NAME = 'Marvanta'
STUDIO_NAME = 'LANTERN WORKS'
TITLE_FACE = 'DejaVuSerif-Bold.ttf'
STUDIO_FACE = 'DejaVuSans-Bold.ttf'

# Gem colours (light, body, dark) and silhouettes, in the order of the chips.
GEMS = [
    ('circle', (255, 150, 160), (206, 32, 58), (110, 10, 30)),
    ('square', (150, 250, 180), (30, 170, 90), (10, 84, 44)),
    ('diamond', (160, 200, 255), (40, 90, 210), (16, 36, 110)),
    ('triangle', (255, 236, 150), (236, 170, 30), (130, 84, 8)),
    ('hexagon', (226, 170, 255), (140, 60, 200), (70, 24, 110)),
    ('drop', (255, 255, 250), (214, 214, 226), (130, 130, 150)),
    ('star', (255, 210, 140), (230, 120, 30), (130, 56, 10)),
]


def vertical_gradient(size, stops):
    """Rows blended between (position, colour) stops, as float RGB."""
    width, height = size
    rows = numpy.linspace(0.0, 1.0, height)
    positions = [p for p, _ in stops]
    channels = [numpy.interp(rows, positions, [c[i] for _, c in stops]) for i in range(3)]
    column = numpy.stack(channels, axis=1)[:, None, :]
    return numpy.broadcast_to(column, (height, width, 3)).copy()


def radial_glow(size, centre, radius, colour, strength):
    width, height = size
    yy, xx = numpy.mgrid[0:height, 0:width]
    distance = numpy.hypot(xx - centre[0], yy - centre[1]) / radius
    weight = (numpy.clip(1.0 - distance, 0.0, 1.0) ** 2 * strength)[:, :, None]
    return weight, numpy.array(colour, dtype=float)


def blend(rgb, weight, colour):
    return rgb * (1.0 - weight) + colour * weight


def shape_points(kind, radius):
    """The outline of a gem silhouette around (0, 0)."""
    def ring(count, r, turn=0.0):
        return [(r * math.cos(turn + 2 * math.pi * i / count), r * math.sin(turn + 2 * math.pi * i / count))
                for i in range(count)]
    if kind == 'circle':
        return ring(48, radius)
    if kind == 'square':
        return ring(4, radius * 1.05, math.pi / 4)
    if kind == 'diamond':
        return [(0, -radius * 1.1), (radius * 0.8, 0), (0, radius * 1.1), (-radius * 0.8, 0)]
    if kind == 'triangle':
        return ring(3, radius * 1.1, -math.pi / 2)
    if kind == 'hexagon':
        return ring(6, radius)
    if kind == 'drop':
        points = [(radius * 0.8 * math.cos(a), radius * 0.25 + radius * 0.8 * math.sin(a))
                  for a in numpy.linspace(-0.15, math.pi + 0.15, 24)]
        return points + [(0, -radius * 1.1)]
    outer = ring(5, radius * 1.1, -math.pi / 2)
    inner = ring(5, radius * 0.48, -math.pi / 2 + math.pi / 5)
    return [p for pair in zip(outer, inner) for p in pair]


def gem(kind, light, body, dark, radius):
    """An RGBA gem of the given silhouette, lit from the top left, with a soft
    shadow below it; drawn at SCALE and scaled down."""
    size = int(radius * 3) * SCALE
    centre = size / 2
    outline = [(centre + x * SCALE, centre + y * SCALE) for x, y in shape_points(kind, radius)]
    mask = Image.new('L', (size, size), 0)
    ImageDraw.Draw(mask).polygon(outline, fill=255)
    shadow = Image.new('L', (size, size), 0)
    ImageDraw.Draw(shadow).polygon([(x + 3 * SCALE, y + 5 * SCALE) for x, y in outline], fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4 * SCALE))

    yy, xx = numpy.mgrid[0:size, 0:size].astype(float)
    # Light falls from the top left: blend from the light colour to the dark one.
    t = numpy.clip(((xx - centre) + (yy - centre)) / (2.2 * radius * SCALE) + 0.5, 0.0, 1.0)[:, :, None]
    light, body, dark = (numpy.array(c, dtype=float) for c in (light, body, dark))
    rgb = numpy.where(t < 0.5, light + (body - light) * t * 2, body + (dark - body) * (t - 0.5) * 2)
    # A bright rim spot at the top left.
    spot = numpy.hypot(xx - (centre - 0.4 * radius * SCALE), yy - (centre - 0.45 * radius * SCALE))
    shine = numpy.clip(1.0 - spot / (0.35 * radius * SCALE), 0.0, 1.0)[:, :, None] ** 1.5
    rgb = rgb + (255.0 - rgb) * shine * 0.85

    inside = numpy.asarray(mask, dtype=float)[:, :, None] / 255.0
    under = numpy.asarray(shadow, dtype=float)[:, :, None] / 255.0
    alpha = inside + under * (1.0 - inside)
    colour = numpy.where(inside > 0, rgb, 0.0)
    rgba = numpy.concatenate([colour * inside / numpy.maximum(alpha, 1e-6), alpha * 255.0], axis=2)
    picture = Image.fromarray(numpy.clip(rgba + 0.5, 0, 255).astype(numpy.uint8), 'RGBA')
    return picture.resize((size // SCALE, size // SCALE), Image.LANCZOS)


def skyline(size, random):
    """The city's silhouette along the bottom with lit windows: an RGBA layer."""
    width, height = size
    big = (width * SCALE, height * SCALE)
    mask = Image.new('L', big, 0)
    windows = Image.new('L', big, 0)
    draw = ImageDraw.Draw(mask)
    lit = ImageDraw.Draw(windows)
    x = -10
    while x < width:
        w = int(random.integers(34, 90))
        h = int(random.integers(60, 190))
        top = height - h
        draw.rectangle([x * SCALE, top * SCALE, (x + w) * SCALE, height * SCALE], fill=255)
        if random.random() < 0.35:
            # A dome or a spire on some of the buildings.
            cx = x + w / 2
            if random.random() < 0.5:
                draw.ellipse([(cx - w * 0.3) * SCALE, (top - w * 0.3) * SCALE, (cx + w * 0.3) * SCALE,
                              (top + w * 0.3) * SCALE], fill=255)
            else:
                draw.polygon([((cx - 6) * SCALE, top * SCALE), (cx * SCALE, (top - 40) * SCALE),
                              ((cx + 6) * SCALE, top * SCALE)], fill=255)
        for wy in range(top + 10, height - 8, 16):
            for wx in range(x + 6, x + w - 8, 12):
                if random.random() < 0.3:
                    lit.rectangle([wx * SCALE, wy * SCALE, (wx + 5) * SCALE, (wy + 7) * SCALE], fill=255)
        x += w + int(random.integers(-8, 6))
    mask = numpy.asarray(mask.resize(size, Image.LANCZOS), dtype=float) / 255.0
    windows = numpy.asarray(windows.resize(size, Image.LANCZOS), dtype=float) / 255.0
    return mask, windows * mask


def paste(canvas, picture, centre):
    """Alpha-blends an RGBA picture onto a float RGB canvas at its centre."""
    array = numpy.asarray(picture, dtype=float)
    h, w = array.shape[:2]
    left, top = int(round(centre[0] - w / 2)), int(round(centre[1] - h / 2))
    region = canvas[top:top + h, left:left + w]
    alpha = array[:, :, 3:4] / 255.0
    region[:] = region * (1.0 - alpha) + array[:, :, :3] * alpha


def ring_arc(size, centre, radius, width, colour_in, colour_out):
    """A gold ring drawn at SCALE: an RGBA layer of the canvas size."""
    big = Image.new('L', (size[0] * SCALE, size[1] * SCALE), 0)
    draw = ImageDraw.Draw(big)
    cx, cy = centre[0] * SCALE, centre[1] * SCALE
    r_out, r_in = (radius + width / 2) * SCALE, (radius - width / 2) * SCALE
    draw.ellipse([cx - r_out, cy - r_out, cx + r_out, cy + r_out], fill=255)
    draw.ellipse([cx - r_in, cy - r_in, cx + r_in, cy + r_in], fill=0)
    mask = numpy.asarray(big.resize(size, Image.LANCZOS), dtype=float)[:, :, None] / 255.0
    yy = numpy.arange(size[1], dtype=float)[:, None, None]
    t = numpy.clip((yy - (centre[1] - radius)) / (2 * radius), 0.0, 1.0)
    colour = numpy.array(colour_in, dtype=float) * (1 - t) + numpy.array(colour_out, dtype=float) * t
    return mask, colour


def lettering(canvas, text, face_path, height, centre, tracking=0.0):
    """Gold letters on a float RGB canvas, centred on `centre`: a soft dark
    shadow under them, a dark rim, and the gold of the ring from light at
    the top of the letters to dark at their foot.  `tracking` is the extra
    space between letters, in pixels.  Returns the width of the letters."""
    font = ImageFont.truetype(face_path, height * SCALE)
    advances = [font.getlength(letter) + tracking * SCALE for letter in text]
    width = sum(advances) - tracking * SCALE
    size = (canvas.shape[1] * SCALE, canvas.shape[0] * SCALE)
    fill = Image.new('L', size, 0)
    rim = Image.new('L', size, 0)
    x = centre[0] * SCALE - width / 2
    for letter, advance in zip(text, advances):
        ImageDraw.Draw(fill).text((x, centre[1] * SCALE), letter, fill=255, font=font, anchor='lm')
        ImageDraw.Draw(rim).text((x, centre[1] * SCALE), letter, fill=255, font=font, anchor='lm',
                                 stroke_width=max(1, height * SCALE // 24), stroke_fill=255)
        x += advance
    shadow = rim.filter(ImageFilter.GaussianBlur(height * SCALE / 10))
    small = canvas.shape[1], canvas.shape[0]
    fill, rim, shadow = (numpy.asarray(layer.resize(small, Image.LANCZOS), dtype=float)[:, :, None] / 255.0
                         for layer in (fill, rim, shadow))
    canvas[:] = blend(canvas, numpy.clip(shadow * 1.4, 0.0, 0.85), numpy.array(SHADOW, dtype=float))
    canvas[:] = blend(canvas, rim, numpy.array(GOLD_DARK, dtype=float) * 0.45)
    yy = numpy.arange(canvas.shape[0], dtype=float)[:, None, None]
    t = numpy.clip((yy - (centre[1] - height * 0.4)) / (height * 0.8), 0.0, 1.0)
    gold = numpy.where(t < 0.5, numpy.array(GOLD_LIGHT, dtype=float) * (1 - 2 * t) + numpy.array(GOLD, dtype=float) * 2 * t,
                       numpy.array(GOLD, dtype=float) * (2 - 2 * t) + numpy.array(GOLD_DARK, dtype=float) * (2 * t - 1))
    canvas[:] = canvas * (1 - fill) + gold * fill
    return width / SCALE


def title_picture(font_dir):
    random = numpy.random.default_rng(SEED)
    rgb = vertical_gradient(WORLD, [(0.0, NIGHT), (0.55, TEAL), (0.85, DUSK), (1.0, DUSK * 0.8)])
    weight, colour = radial_glow(WORLD, (512, 330), 420, GOLD_LIGHT, 0.45)
    rgb = blend(rgb, weight, colour)
    # A few stars in the upper sky.
    for _ in range(90):
        x, y = int(random.integers(0, WORLD[0])), int(random.integers(0, 300))
        rgb[y, x] = blend(rgb[y, x], 0.4 + 0.5 * random.random(), numpy.array(PARCHMENT, dtype=float))
    mask, windows = skyline(WORLD, random)
    rgb = blend(rgb, mask[:, :, None], numpy.array((10, 22, 40), dtype=float))
    rgb = blend(rgb, windows[:, :, None] * 0.9, numpy.array(GOLD_LIGHT, dtype=float))
    mask, colour = ring_arc(WORLD, (512, 330), 200, 14, GOLD_LIGHT, GOLD_DARK)
    rgb = rgb * (1 - mask) + colour * mask
    for index, (kind, light, body, dark) in enumerate(GEMS):
        angle = -math.pi / 2 + 2 * math.pi * index / len(GEMS)
        paste(rgb, gem(kind, light, body, dark, 38), (512 + 200 * math.cos(angle), 330 + 200 * math.sin(angle)))
    # The centre: a large emerald cut as a diamond.
    paste(rgb, gem('diamond', *GEMS[1][1:], 80), (512, 330))
    # The name between the ring and the loading bar's place.
    lettering(rgb, GAME_NAME, os.path.join(font_dir, TITLE_FACE), 84, (512, 616), tracking=2)
    return numpy.concatenate([numpy.clip(rgb + 0.5, 0, 255), numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


LOGO = (600, 176)


def logo_picture(font_dir):
    """The game's name as the title picture letters it, over a row of the
    seven gems on a thin gold rule, on a clear ground: the menu's title.
    Drawn once over black and once over white; the two give each pixel's
    colour and coverage, since every brush here is a blend."""
    layers = []
    for ground in (0.0, 255.0):
        rgb = numpy.full((LOGO[1], LOGO[0], 3), ground)
        rgb[146:149, 60:LOGO[0] - 60] = blend(rgb[146:149, 60:LOGO[0] - 60], 0.9, numpy.array(GOLD, dtype=float))
        for index, (kind, light, body, dark) in enumerate(GEMS):
            paste(rgb, gem(kind, light, body, dark, 15), (LOGO[0] / 2 + (index - 3) * 44, 147))
        lettering(rgb, GAME_NAME, os.path.join(font_dir, TITLE_FACE), 92, (LOGO[0] / 2, 68), tracking=3)
        layers.append(rgb)
    alpha = numpy.clip(1.0 - (layers[1] - layers[0]).mean(axis=2, keepdims=True) / 255.0, 0.0, 1.0)
    colour = numpy.where(alpha > 0.004, layers[0] / numpy.maximum(alpha, 0.004), 0.0)
    return numpy.concatenate([numpy.clip(colour + 0.5, 0, 255), numpy.clip(alpha * 255.0 + 0.5, 0, 255)], axis=2)


def studio_card(font_dir):
    rgb = vertical_gradient(WORLD, [(0.0, NIGHT * 0.6), (1.0, NIGHT)])
    weight, colour = radial_glow(WORLD, (512, 384), 300, GOLD, 0.35)
    rgb = blend(rgb, weight, colour)
    big = Image.new('L', (WORLD[0] * SCALE, WORLD[1] * SCALE), 0)
    draw = ImageDraw.Draw(big)
    cx, cy = 512 * SCALE, 384 * SCALE
    # A lantern: a hexagonal body, a roof, a ring on top and eight rays.
    body = [(cx + 70 * SCALE * math.cos(math.pi / 6 + i * math.pi / 3),
             cy + 90 * SCALE * math.sin(math.pi / 6 + i * math.pi / 3)) for i in range(6)]
    draw.polygon(body, fill=255)
    draw.polygon([(cx - 95 * SCALE, cy - 70 * SCALE), (cx, cy - 150 * SCALE), (cx + 95 * SCALE, cy - 70 * SCALE)],
                 fill=255)
    draw.ellipse([cx - 18 * SCALE, cy - 188 * SCALE, cx + 18 * SCALE, cy - 152 * SCALE], fill=255)
    draw.ellipse([cx - 10 * SCALE, cy - 180 * SCALE, cx + 10 * SCALE, cy - 160 * SCALE], fill=0)
    for i in range(8):
        a = i * math.pi / 4 + math.pi / 8
        x0, y0 = cx + 150 * SCALE * math.cos(a), cy + 150 * SCALE * math.sin(a)
        x1, y1 = cx + 200 * SCALE * math.cos(a), cy + 200 * SCALE * math.sin(a)
        draw.line([(x0, y0), (x1, y1)], fill=255, width=8 * SCALE)
    mask = numpy.asarray(big.resize(WORLD, Image.LANCZOS), dtype=float)[:, :, None] / 255.0
    yy = numpy.arange(WORLD[1], dtype=float)[:, None, None]
    t = numpy.clip((yy - 180) / 400, 0.0, 1.0)
    gold = numpy.array(GOLD_LIGHT, dtype=float) * (1 - t) + numpy.array(GOLD_DARK, dtype=float) * t
    rgb = rgb * (1 - mask) + gold * mask
    # The flame inside the lantern.
    weight, colour = radial_glow(WORLD, (512, 392), 48, (255, 250, 220), 1.0)
    rgb = blend(rgb, weight, colour)
    # The studio's name under the lantern, between two thin gold rules.
    width = lettering(rgb, STUDIO_NAME, os.path.join(font_dir, STUDIO_FACE), 36, (512, 664), tracking=8)
    left, right = int(512 - width / 2 - 24), int(512 + width / 2 + 24)
    for y in (630, 698):
        rgb[y:y + 2, left:right] = blend(rgb[y:y + 2, left:right], 0.8, numpy.array(GOLD, dtype=float))
    return numpy.concatenate([numpy.clip(rgb + 0.5, 0, 255), numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def side_picture(phase):
    """A column of teal with a gold diamond lattice, alike at every width: a
    bar narrower than the picture shows its leftmost texels, so an edge
    drawn at either side would show on one bar and not on the other."""
    width, height = SIDE
    rgb = vertical_gradient(SIDE, [(0.0, NIGHT), (0.5, TEAL * 0.8), (1.0, NIGHT)])
    yy, xx = numpy.mgrid[0:height, 0:width].astype(float)
    lattice = (numpy.abs(((xx + yy + phase) % 48) - 24) < 1.2) | (numpy.abs(((xx - yy - phase) % 48) - 24) < 1.2)
    rgb = blend(rgb, (lattice * 0.45)[:, :, None], numpy.array(GOLD, dtype=float))
    rgb = numpy.clip(rgb + 0.5, 0, 255)
    return numpy.concatenate([rgb, numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--font-dir', default=DEFAULT_FONT_DIR, help='where the face files are')
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    faces = [os.path.join(args.font_dir, face) for face in (TITLE_FACE, STUDIO_FACE)]
    for face in faces:
        if not os.path.isfile(face):
            raise content_files.ContentError('%s: no such face file' % face)
    content_files.save_png(outputs.path('Textures/Splash/title.png'), title_picture(args.font_dir))
    content_files.save_png(outputs.path('Textures/Splash/studio.png'), studio_card(args.font_dir))
    content_files.save_png(outputs.path('Textures/Screen/side_left.png'), side_picture(0))
    content_files.save_png(outputs.path('Textures/Screen/side_right.png'), side_picture(24))
    outputs.finish(faces)


if __name__ == '__main__':
    content_files.run(main)
