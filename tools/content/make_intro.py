#!/usr/bin/env python3
"""The intro's pictures and sounds: four scenes of the story of Marvanta (the
fishing village at dawn, the storm that takes it, the seven gems the sea
leaves on the shore, the great city that rises from them), the intro's music
and three effects (waves, thunder, the gems' chime).

    make_intro.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Shapes are drawn at four times their size and scaled down, light falls from
the top left, and fixed seeds place waves, rain and windows, so the output is
the same bytes on every run.
"""

import math

import numpy
from PIL import Image, ImageDraw, ImageFilter

import content_files
from make_sounds import RATE, add_wrapped, note, pad, pluck, write_wav
from make_splash import (GEMS, GOLD, SCALE, WORLD, blend, gem, paste, radial_glow, skyline,
                         vertical_gradient)

HORIZON = 470


def shapes_mask(size, draw_shapes, blur=0.0):
    """A float mask of the canvas size from shapes drawn at SCALE by
    `draw_shapes(draw, s)`, where s scales world units to the big canvas."""
    big = Image.new('L', (size[0] * SCALE, size[1] * SCALE), 0)
    draw_shapes(ImageDraw.Draw(big), SCALE)
    if blur > 0:
        big = big.filter(ImageFilter.GaussianBlur(blur * SCALE))
    return numpy.asarray(big.resize(size, Image.LANCZOS), dtype=float)[:, :, None] / 255.0


def sea(canvas, top, colour_near, colour_far, random, sparkle):
    """Water below `top`: darker toward the viewer, with thin lines of light."""
    height = canvas.shape[0] - top
    water = vertical_gradient((canvas.shape[1], height), [(0.0, colour_far), (1.0, colour_near)])
    lines = numpy.zeros((height, canvas.shape[1]))
    for _ in range(int(height * 1.6)):
        y = int(random.integers(0, height))
        x = int(random.integers(0, canvas.shape[1]))
        length = int(random.integers(8, 50)) * (1 + y // 90)
        lines[y, x:x + length] = random.uniform(0.3, 1.0) * (1.0 - y / height * 0.6)
    water = blend(water, lines[:, :, None] * sparkle, numpy.array((255, 236, 190), dtype=float))
    canvas[top:] = water


def hut(draw, s, x, base, width, height, roof):
    """A fisherman's hut: walls and a pitched roof; `roof` is the roof's rise."""
    draw.rectangle([x * s, (base - height) * s, (x + width) * s, base * s], fill=255)
    draw.polygon([((x - 6) * s, (base - height) * s), ((x + width / 2) * s, (base - height - roof) * s),
                  ((x + width + 6) * s, (base - height) * s)], fill=255)


def boat(draw, s, x, y, length):
    draw.polygon([(x * s, y * s), ((x + length) * s, y * s), ((x + length * 0.85) * s, (y + length * 0.18) * s),
                  ((x + length * 0.15) * s, (y + length * 0.18) * s)], fill=255)
    draw.rectangle([(x + length * 0.48) * s, (y - length * 0.9) * s, (x + length * 0.52) * s, y * s], fill=255)
    draw.polygon([((x + length * 0.55) * s, (y - length * 0.85) * s), ((x + length * 0.55) * s, (y - 4) * s),
                  ((x + length * 0.95) * s, (y - 6) * s)], fill=255)


def village(size, base, broken):
    """The village on the left shore: a few huts and a jetty, as a mask."""
    def draw_shapes(draw, s):
        draw.polygon([(0, (base - 20) * s), (300 * s, (base - 8) * s), (420 * s, base * s),
                      (420 * s, size[1] * s), (0, size[1] * s)], fill=255)
        huts = [(30, 64, 52, 26), (110, 58, 44, 24), (182, 70, 56, 30), (268, 50, 40, 20)]
        for index, (x, width, height, roof) in enumerate(huts):
            if broken and index % 2 == 1:
                draw.polygon([(x * s, (base - 12) * s), ((x + width) * s, (base - 30) * s),
                              ((x + width) * s, base * s), (x * s, base * s)], fill=255)
            else:
                hut(draw, s, x, base - 10 + index % 2 * 3, width, height, roof)
        draw.rectangle([380 * s, (base + 4) * s, 520 * s, (base + 9) * s], fill=255)
        for post in range(390, 520, 26):
            draw.rectangle([post * s, (base + 4) * s, (post + 4) * s, (base + 26) * s], fill=255)
    return shapes_mask(size, draw_shapes)


def dawn_picture():
    random = numpy.random.default_rng(31)
    canvas = vertical_gradient(WORLD, [(0.0, (24, 40, 84)), (0.45, (120, 96, 132)), (0.62, (246, 176, 110))])
    weight, colour = radial_glow(WORLD, (660, HORIZON), 380, (255, 214, 150), 0.9)
    canvas = blend(canvas, weight, colour)
    sun = shapes_mask(WORLD, lambda d, s: d.ellipse([610 * s, (HORIZON - 50) * s, 710 * s, (HORIZON + 50) * s], fill=255))
    canvas = blend(canvas, sun, numpy.array((255, 240, 200), dtype=float))
    sea(canvas, HORIZON, (16, 52, 76), (150, 120, 120), random, 0.55)
    reflection, _ = radial_glow(WORLD, (660, HORIZON + 90), 200, (255, 210, 150), 0.55)
    reflection[:HORIZON] = 0
    canvas = blend(canvas, reflection, numpy.array((255, 210, 150), dtype=float))
    land = village(WORLD, 560, broken=False)
    canvas = blend(canvas, land, numpy.array((34, 30, 44), dtype=float))
    boats = shapes_mask(WORLD, lambda d, s: [boat(d, s, x, y, l) for x, y, l in
                                             ((560, 520, 60), (760, 500, 44), (880, 540, 70))])
    canvas = blend(canvas, boats, numpy.array((40, 32, 46), dtype=float))
    lit = shapes_mask(WORLD, lambda d, s: [d.rectangle([x * s, 518 * s, (x + 6) * s, 526 * s], fill=255)
                                            for x in (52, 134, 208, 284)], blur=1.0)
    return blend(canvas, lit, numpy.array((255, 200, 120), dtype=float))


def storm_picture():
    random = numpy.random.default_rng(47)
    canvas = vertical_gradient(WORLD, [(0.0, (20, 24, 34)), (0.6, (60, 70, 86))])
    def clouds(draw, s):
        for _ in range(40):
            x, y = random.uniform(-100, 1100), random.uniform(-60, 300)
            w, h = random.uniform(120, 320), random.uniform(50, 120)
            draw.ellipse([x * s, y * s, (x + w) * s, (y + h) * s], fill=int(random.integers(120, 255)))
    cloud = shapes_mask(WORLD, clouds, blur=18.0)
    canvas = blend(canvas, cloud * 0.8, numpy.array((14, 16, 24), dtype=float))
    sea(canvas, HORIZON - 20, (10, 30, 40), (46, 60, 70), random, 0.35)
    def waves(draw, s):
        for row in range(6):
            y0 = HORIZON + row * 50
            points = [(x * s, (y0 + 18 * math.sin(x / (60 + row * 10) + row)) * s) for x in range(0, 1030, 8)]
            draw.line(points, fill=255, width=int((2 + row) * s))
    canvas = blend(canvas, shapes_mask(WORLD, waves, blur=2.5) * 0.35, numpy.array((200, 220, 230), dtype=float))
    canvas = blend(canvas, village(WORLD, 600, broken=True), numpy.array((18, 18, 26), dtype=float))
    x, y = 720.0, 0.0
    path = [(x, y)]
    while y < HORIZON - 30:
        x += random.uniform(-40, 40)
        y += random.uniform(30, 60)
        path.append((x, y))

    def bolt(draw, s):
        draw.line([(px * s, py * s) for px, py in path], fill=255, width=3 * s)
    flash = shapes_mask(WORLD, bolt)
    glow = shapes_mask(WORLD, bolt, blur=14.0)
    canvas = blend(canvas, numpy.clip(glow * 2.0, 0, 0.8), numpy.array((180, 200, 255), dtype=float))
    canvas = blend(canvas, flash, numpy.array((250, 250, 255), dtype=float))
    rain = numpy.zeros(canvas.shape[:2])
    for _ in range(1800):
        x, y = int(random.integers(0, WORLD[0])), int(random.integers(0, WORLD[1]))
        for k in range(14):
            if 0 <= y + k < WORLD[1] and 0 <= x - k // 3 < WORLD[0]:
                rain[y + k, x - k // 3] = 0.35
    return blend(canvas, rain[:, :, None], numpy.array((190, 200, 215), dtype=float))


def gems_picture():
    random = numpy.random.default_rng(59)
    canvas = vertical_gradient(WORLD, [(0.0, (10, 20, 46)), (0.55, (28, 60, 96))])
    stars = numpy.zeros(canvas.shape[:2])
    for _ in range(260):
        stars[int(random.integers(0, 360)), int(random.integers(0, WORLD[0]))] = random.uniform(0.4, 1.0)
    canvas = blend(canvas, stars[:, :, None], numpy.array((255, 250, 230), dtype=float))
    sea(canvas, 420, (20, 50, 70), (40, 80, 110), random, 0.4)
    sand = shapes_mask(WORLD, lambda d, s: d.polygon([(0, 560 * s), (300 * s, 530 * s), (700 * s, 540 * s),
                                                      (1024 * s, 575 * s), (1024 * s, 768 * s), (0, 768 * s)],
                                                     fill=255))
    beach = vertical_gradient(WORLD, [(0.68, (196, 170, 120)), (1.0, (110, 84, 56))])
    canvas = canvas * (1 - sand) + beach * sand
    for index, (kind, light, body, dark) in enumerate(GEMS):
        angle = math.pi * (0.15 + 0.7 * index / (len(GEMS) - 1))
        centre = (512 - 300 * math.cos(angle), 700 - 130 * math.sin(angle))
        weight, colour = radial_glow(WORLD, centre, 130, body, 0.8)
        canvas = blend(canvas, weight, colour)
        paste(canvas, gem(kind, light, body, dark, 38), centre)
    return canvas


def city_picture():
    random = numpy.random.default_rng(71)
    canvas = vertical_gradient(WORLD, [(0.0, (22, 34, 72)), (0.4, (86, 74, 120)), (0.62, (238, 160, 96))])
    weight, colour = radial_glow(WORLD, (512, 480), 420, (255, 200, 130), 0.6)
    canvas = blend(canvas, weight, colour)
    band = (WORLD[0], 300)
    mask, windows = skyline(band, random)
    top = 500 - band[1]
    canvas[top:500] = blend(canvas[top:500], mask[:, :, None], numpy.array((26, 30, 52), dtype=float))
    canvas[top:500] = blend(canvas[top:500], windows[:, :, None], numpy.array(GOLD, dtype=float))
    sea(canvas, 500, (14, 40, 70), (120, 96, 110), random, 0.6)
    flipped = numpy.flipud(mask)[:200]
    canvas[500:700] = blend(canvas[500:700], flipped[:, :, None] * 0.35, numpy.array((20, 24, 44), dtype=float))
    return canvas


def intro_music():
    """Twenty-four seconds: a pad that swells under a slow plucked melody."""
    seconds = 24.0
    track = 0.22 * pad([note(-21), note(-14), note(-9)], seconds, 1.0 / 12.0)
    melody = [(0, 0), (2, 3), (4, 7), (6, 5), (8, 3), (10, 0), (12, -2), (14, 0), (16, 3), (18, 7), (20, 12)]
    for at, pitch in melody:
        add_wrapped(track, 0.3 * pluck(note(pitch - 12), 2.5, 0.8), int(at * RATE))
    fade = numpy.clip(numpy.arange(len(track)) / (2.0 * RATE), 0.0, 1.0)
    return track * fade * fade[::-1]


def waves_sound():
    random = numpy.random.default_rng(3)
    t = numpy.arange(int(6.0 * RATE)) / RATE
    noise = numpy.convolve(random.normal(size=len(t)), numpy.ones(40) / 40, mode='same')
    swell = 0.5 - 0.5 * numpy.cos(2 * numpy.pi * t / 3.0)
    return noise * swell


def thunder_sound():
    random = numpy.random.default_rng(5)
    t = numpy.arange(int(3.0 * RATE)) / RATE
    noise = numpy.convolve(random.normal(size=len(t)), numpy.ones(120) / 120, mode='same')
    crack = numpy.exp(-t / 0.08) * random.normal(size=len(t)) * 0.4
    return noise * numpy.exp(-t / 0.9) * numpy.clip(t / 0.02, 0, 1) + crack


def gems_chime():
    tones = [pluck(note(p), 3.0, 1.0) for p in (12, 16, 19, 24, 28, 31, 36)]
    sound = numpy.zeros(len(tones[0]) + int(7 * 0.15 * RATE))
    for index, tone in enumerate(tones):
        at = int(index * 0.15 * RATE)
        sound[at:at + len(tone)] += 0.25 * tone
    return sound


def opaque(rgb):
    return numpy.concatenate([numpy.clip(rgb + 0.5, 0, 255), numpy.full(rgb.shape[:2] + (1,), 255.0)], axis=2)


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    pictures = {'dawn': dawn_picture, 'storm': storm_picture, 'gems': gems_picture, 'city': city_picture}
    for name, make in pictures.items():
        content_files.save_png(outputs.path('Textures/Intro/%s.png' % name), opaque(make()))
    write_wav(outputs.path('Music/intro_theme.wav'), intro_music())
    write_wav(outputs.path('Sounds/Intro/waves.wav'), waves_sound())
    write_wav(outputs.path('Sounds/Intro/thunder.wav'), thunder_sound())
    write_wav(outputs.path('Sounds/Intro/gems.wav'), gems_chime())
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
