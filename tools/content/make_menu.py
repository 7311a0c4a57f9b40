#!/usr/bin/env python3
"""The menu's background: Marvanta's skyline at dusk across its bay. A sky
from night blue to the last warm light on the horizon, a few stars and a
rising moon, far hills, two rows of the city's towers and domes with lit
windows, and the calm water of the bay mirroring the lights in long streaks.
The top and bottom of the picture stay quiet and dark, where the menu's
panels lie.

    make_menu.py --content DIR --out DIR [--stamp FILE] [--depfile FILE] [--font-dir DIR]

It also writes the menu's title (Textures/Menu/logo.png): the game's name
lettered as on the splash's title picture, over a row of the seven gems.

Drawn with the splash pictures' brushes and palette; a fixed seed places the
towers and windows, so the output is the same bytes on every run.
"""

import os

import numpy
from PIL import Image, ImageDraw, ImageFilter

import content_files
from make_fonts import DEFAULT_FONT_DIR
from make_splash import (DUSK, GOLD, GOLD_LIGHT, NIGHT, PARCHMENT, SCALE, TEAL, TITLE_FACE, WORLD, blend,
                         logo_picture, radial_glow, skyline, vertical_gradient)

SEED = 36
HORIZON = 470
SHORE = 512


def hills(size, random):
    """A soft ridge of far hills behind the city: a mask of the canvas."""
    width, height = size
    big = Image.new('L', (width * SCALE, height * SCALE), 0)
    points = [(0, height * SCALE)]
    phase = random.random() * 6.0
    for x in range(0, width + 16, 16):
        y = HORIZON - 38 - 26 * numpy.sin(x / 170.0 + phase) - 14 * numpy.sin(x / 61.0 + 2 * phase)
        points.append((x * SCALE, y * SCALE))
    points.append((width * SCALE, height * SCALE))
    ImageDraw.Draw(big).polygon(points, fill=255)
    return numpy.asarray(big.resize(size, Image.LANCZOS), dtype=float) / 255.0


def city_row(random, rows_height, bottom):
    """One row of the skyline standing on the shore line: (mask, windows),
    each of the world's size."""
    mask, windows = skyline((WORLD[0], rows_height), random)
    full_mask = numpy.zeros(WORLD[::-1])
    full_windows = numpy.zeros(WORLD[::-1])
    full_mask[bottom - rows_height:bottom] = mask
    full_windows[bottom - rows_height:bottom] = windows
    return full_mask, full_windows


def menu_background():
    random = numpy.random.default_rng(SEED)
    width, height = WORLD
    horizon = HORIZON / height
    rgb = vertical_gradient(WORLD, [(0.0, NIGHT * 0.8), (0.22, NIGHT), (0.4, TEAL), (horizon - 0.08, DUSK),
                                    (horizon, DUSK), (horizon + 0.001, DUSK * 0.55), (1.0, NIGHT * 0.7)])
    # The last light where the sun went down, right of the middle.
    weight, colour = radial_glow(WORLD, (660, HORIZON - 60), 420, GOLD, 0.6)
    rgb = blend(rgb, weight, colour)
    for _ in range(140):
        x, y = int(random.integers(0, width)), int(random.integers(0, HORIZON - 150))
        rgb[y, x] = blend(rgb[y, x], 0.3 + 0.6 * random.random(), numpy.array(PARCHMENT, dtype=float))
    # A rising moon on the left, with its halo.
    weight, colour = radial_glow(WORLD, (210, 170), 120, PARCHMENT, 0.35)
    rgb = blend(rgb, weight, colour)
    moon = Image.new('L', (width * SCALE, height * SCALE), 0)
    ImageDraw.Draw(moon).ellipse([(210 - 26) * SCALE, (170 - 26) * SCALE, (210 + 26) * SCALE,
                                  (170 + 26) * SCALE], fill=255)
    moon = numpy.asarray(moon.resize(WORLD, Image.LANCZOS), dtype=float)[:, :, None] / 255.0
    rgb = blend(rgb, moon * 0.95, numpy.array(PARCHMENT, dtype=float))

    ridge = hills(WORLD, random)[:, :, None]
    rgb = blend(rgb, ridge * 0.8, numpy.array((26, 50, 72), dtype=float))
    # The far row lighter in the haze, the near row dark against it.
    far_mask, far_windows = city_row(random, 150, SHORE - 14)
    rgb = blend(rgb, far_mask[:, :, None] * 0.85, numpy.array((30, 48, 76), dtype=float))
    rgb = blend(rgb, far_windows[:, :, None] * 0.55, numpy.array(GOLD, dtype=float))
    near_mask, near_windows = city_row(random, 210, SHORE)
    rgb = blend(rgb, near_mask[:, :, None], numpy.array((12, 22, 40), dtype=float))
    rgb = blend(rgb, near_windows[:, :, None] * 0.9, numpy.array(GOLD_LIGHT, dtype=float))

    # The bay: the city upside down, squashed and blurred, broken by ripples.
    water = rgb[SHORE - (height - SHORE):SHORE][::-1].copy()
    ripples = 0.55 + 0.45 * numpy.sin(numpy.arange(height - SHORE, dtype=float)[:, None] * 0.9 +
                                      numpy.arange(width, dtype=float)[None, :] * 0.02)
    mirrored = Image.fromarray(numpy.clip(water, 0, 255).astype(numpy.uint8)).filter(
        ImageFilter.BoxBlur(2)).resize((width, height - SHORE), Image.LANCZOS)
    mirrored = numpy.asarray(mirrored, dtype=float) * ripples[:, :, None]
    depth = numpy.linspace(0.0, 1.0, height - SHORE)[:, None, None]
    sea = vertical_gradient((width, height - SHORE), [(0.0, TEAL * 0.6), (1.0, NIGHT * 0.6)])
    rgb[SHORE:] = blend(sea, 0.55 * (1.0 - depth), mirrored)
    # A thin line of light along the quay.
    rgb[SHORE:SHORE + 2] = blend(rgb[SHORE:SHORE + 2], 0.5, numpy.array(GOLD, dtype=float))
    # Quiet at the top and the bottom for the panels.
    shade = vertical_gradient(WORLD, [(0.0, (0.5, 0.5, 0.5)), (0.14, (0.0, 0.0, 0.0)), (0.8, (0.0, 0.0, 0.0)),
                                      (1.0, (0.55, 0.55, 0.55))])
    rgb = blend(rgb, shade, NIGHT * 0.5)
    rgb = numpy.clip(rgb + 0.5, 0, 255)
    return numpy.concatenate([rgb, numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--font-dir', default=DEFAULT_FONT_DIR, help='where the face files are')
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    face = os.path.join(args.font_dir, TITLE_FACE)
    if not os.path.isfile(face):
        raise content_files.ContentError('%s: no such face file' % face)
    content_files.save_png(outputs.path('Textures/Menu/menu_back.png'), menu_background())
    content_files.save_png(outputs.path('Textures/Menu/logo.png'), logo_picture(args.font_dir))
    outputs.finish([face])


if __name__ == '__main__':
    content_files.run(main)
