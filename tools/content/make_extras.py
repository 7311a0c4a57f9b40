#!/usr/bin/env python3
"""The bonus files that the extras menu shows in the desktop's file viewer,
in two folders beside the game's program (not in its package):

- wallpapers: Marvanta's skyline in full-HD, at dusk under the ring of the
  seven gems (the title picture's motif, without its lettering) and at night
  with every window lit;
- soundtracks: the menu's theme as a WAV file.

    make_extras.py --content DIR --out DIR --folder wallpapers|soundtracks
                   [--stamp FILE] [--depfile FILE]

The pictures reuse the splash generator's skyline, ring and gems, the music
the sound generator's theme; fixed seeds, so the same bytes on every run.
"""

import math

import numpy

import content_files
from make_sounds import menu_music, write_wav
from make_splash import (DUSK, GEMS, GOLD_DARK, GOLD_LIGHT, NIGHT, PARCHMENT, TEAL, blend, gem, paste,
                         radial_glow, ring_arc, skyline, vertical_gradient)

SIZE = (1920, 1080)


def stars(rgb, random, count, height):
    for _ in range(count):
        x, y = int(random.integers(0, SIZE[0])), int(random.integers(0, height))
        rgb[y, x] = blend(rgb[y, x], 0.4 + 0.5 * random.random(), numpy.array(PARCHMENT, dtype=float))


def opaque(rgb):
    return numpy.concatenate([numpy.clip(rgb + 0.5, 0, 255), numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def dusk_wallpaper():
    random = numpy.random.default_rng(36)
    centre = (SIZE[0] // 2, 430)
    rgb = vertical_gradient(SIZE, [(0.0, NIGHT), (0.55, TEAL), (0.85, DUSK), (1.0, DUSK * 0.8)])
    weight, colour = radial_glow(SIZE, centre, 640, GOLD_LIGHT, 0.45)
    rgb = blend(rgb, weight, colour)
    stars(rgb, random, 160, 420)
    mask, windows = skyline(SIZE, random)
    rgb = blend(rgb, mask[:, :, None], numpy.array((10, 22, 40), dtype=float))
    rgb = blend(rgb, windows[:, :, None] * 0.9, numpy.array(GOLD_LIGHT, dtype=float))
    mask, colour = ring_arc(SIZE, centre, 280, 18, GOLD_LIGHT, GOLD_DARK)
    rgb = rgb * (1 - mask) + colour * mask
    for index, (kind, light, body, dark) in enumerate(GEMS):
        angle = -math.pi / 2 + 2 * math.pi * index / len(GEMS)
        paste(rgb, gem(kind, light, body, dark, 52), (centre[0] + 280 * math.cos(angle),
                                                      centre[1] + 280 * math.sin(angle)))
    paste(rgb, gem('diamond', *GEMS[1][1:], 110), centre)
    return opaque(rgb)


def night_wallpaper():
    random = numpy.random.default_rng(360)
    rgb = vertical_gradient(SIZE, [(0.0, NIGHT * 0.5), (0.7, NIGHT), (1.0, TEAL * 0.6)])
    # The moon over the harbour, with its glow.
    weight, colour = radial_glow(SIZE, (1460, 260), 420, (200, 220, 255), 0.35)
    rgb = blend(rgb, weight, colour)
    weight, colour = radial_glow(SIZE, (1460, 260), 70, (250, 248, 235), 4.0)
    rgb = blend(rgb, numpy.clip(weight, 0.0, 1.0), colour)
    stars(rgb, random, 420, 700)
    mask, windows = skyline(SIZE, random)
    rgb = blend(rgb, mask[:, :, None], numpy.array((6, 12, 26), dtype=float))
    rgb = blend(rgb, numpy.clip(windows * 1.6, 0.0, 1.0)[:, :, None], numpy.array(GOLD_LIGHT, dtype=float))
    return opaque(rgb)


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--folder', required=True, choices=('wallpapers', 'soundtracks'),
                        help='which of the two folders to make')
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    if args.folder == 'wallpapers':
        content_files.save_png(outputs.path('marvanta_dusk_1920x1080.png'), dusk_wallpaper())
        content_files.save_png(outputs.path('marvanta_night_1920x1080.png'), night_wallpaper())
    else:
        write_wav(outputs.path('marvanta_menu_theme.wav'), menu_music())
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
