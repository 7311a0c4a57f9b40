#!/usr/bin/env python3
"""The game scene's pictures and sounds, in the family of the engine's
control looks (make_controls.py's brushes) and the board's emblems
(make_field.py):

- Textures/Game/game_scene.png: the time panel's clock (calm, and with a
  lightning accent for blitz), the glass tube of the level's time with its
  water and the water's glint as progress-bar fills; the bonus panel's slot
  well, each slot empty (its bonus's emblem faint in a dull well, shown
  until the bonus is available), the golden glow behind a ready bonus, the thin gold fill of a bonus
  filling up, and every bonus button (a navy orb with the bonus's gold
  emblem) in its four states and as a dim icon while it fills;
- Textures/Game/Backs/back_N.png (N = 1..7): the board's background for
  each epoch, the coast of Marvanta at that epoch seen calm and blurred at
  dusk, dark enough that the board and its chips stand out (drawn at
  512 x 384 and stretched over the screen);
- Music/game_theme.wav: the levels' music, a calm 24-second loop;
  Sounds/Game/bonus_ready.wav and Sounds/Game/level_complete.wav.

    make_game_scene.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the sprites and is checked against where they
are drawn.  Same bytes on every run.
"""

import math

import numpy
from PIL import Image, ImageFilter

import content_files
import make_controls as draw
import make_field
from make_common_dialogs import EPOCH_ACCENTS, skyline
from make_controls import (GOLD, GOLD_DARK, GOLD_LIGHT, NAVY, NIGHT, SLATE, SLATE_DARK, SLATE_LIGHT, STATES, TEAL,
                           TEAL_DARK, TEAL_LIGHT, Canvas, blur, capsule, check_script, circle, cover, draw_layout,
                           drop_shadow, gold, layout_sprites, lit, polygon, ring, rrect, star, strip, vertical)
from make_sounds import RATE, add_wrapped, note, pad, pluck, write_wav

SCENE_FILE = 'Textures/Game/game_scene.png'
SCENE_SIZE = (1024, 512)
BACK_FILE = 'Textures/Game/Backs/back_%d.png'
BACK_SIZE = (512, 384)
EPOCHS = 7
BUTTON = 64
SLOT = 88
TUBE_W, TUBE_H = 184, 44
FILL_W, FILL_H = 172, 32

WATER = [(0, (150, 220, 250)), (0.35, (60, 150, 220)), (1, (20, 60, 130))]


# ------------------------------------------------------------ time panel --

def clock(blitz):
    s = 64
    c = Canvas(s, s)
    face = circle(c, s / 2, s / 2, s * 0.42)
    drop_shadow(c, face, 1.5, 2.5, 2.0, 0.6)
    gold(c, face, s * 0.08, s * 0.92, bevel=3.0)
    inner = circle(c, s / 2, s / 2, s * 0.34)
    stops = [(0, (250, 200, 170)), (0.5, (220, 90, 70)), (1, (120, 30, 30))] if blitz else \
        [(0, (240, 232, 210)), (0.6, (214, 200, 170)), (1, (150, 130, 100))]
    c.paint(cover(inner), lit(c, vertical(c, s * 0.16, s * 0.84, stops), inner, 4.0, gloss=0.4))
    for k in range(12):
        a = math.radians(k * 30)
        r0, r1 = s * (0.27 if k % 3 == 0 else 0.3), s * 0.32
        tick = capsule(c, s / 2 + math.cos(a) * r0, s / 2 + math.sin(a) * r0, s / 2 + math.cos(a) * r1,
                       s / 2 + math.sin(a) * r1, 0.9)
        c.paint(cover(tick), NIGHT)
    hands = numpy.minimum(capsule(c, s / 2, s / 2, s / 2, s * 0.26, 1.6), capsule(c, s / 2, s / 2, s * 0.68, s / 2, 1.3))
    c.paint(cover(hands), NIGHT)
    c.paint(cover(circle(c, s / 2, s / 2, 2.4)), GOLD_DARK)
    if blitz:
        bolt = polygon(c, [(s * 0.62, s * 0.06), (s * 0.5, s * 0.3), (s * 0.58, s * 0.3), (s * 0.52, s * 0.48),
                           (s * 0.7, s * 0.22), (s * 0.62, s * 0.22)])
        drop_shadow(c, bolt, 0.8, 1.2, 0.8, 0.6)
        gold(c, bolt, s * 0.06, s * 0.48, bevel=1.2)
    return c


def tube():
    """The glass tube: a gold rim round a dark, glassy well; the water's
    bar sits 6 pixels in."""
    c = Canvas(TUBE_W, TUBE_H)
    outer = rrect(c, 1, 1, TUBE_W - 1, TUBE_H - 1, TUBE_H / 2 - 1)
    drop_shadow(c, outer, 1.5, 2.5, 2.0, 0.6)
    gold(c, outer, 1, TUBE_H - 1, bevel=2.0)
    well = rrect(c, 5, 5, TUBE_W - 5, TUBE_H - 5, TUBE_H / 2 - 5)
    c.paint(cover(well), vertical(c, 5, TUBE_H - 5, [(0, (8, 16, 30)), (1, (20, 36, 56))]))
    return c


def water_fill():
    c = Canvas(FILL_W, FILL_H)
    body = rrect(c, 0, 0, FILL_W, FILL_H, FILL_H / 2)
    c.paint(cover(body), lit(c, vertical(c, 0, FILL_H, WATER), body, 5.0, gloss=0.3))
    # small waves along the top
    crest = numpy.abs(c.y - (4.0 + 1.2 * numpy.sin(c.x / 7.0))) - 0.8
    c.paint(cover(numpy.maximum(crest, body)) * 0.6, (210, 240, 255))
    return c


def glint_fill():
    """The glass's glint over the water: a soft white band at the top."""
    c = Canvas(FILL_W, FILL_H)
    band = rrect(c, 8, 4, FILL_W - 8, 11, 3.5)
    c.paint(blur(cover(band), 1.5) * 0.45, (255, 255, 255))
    return c


# ----------------------------------------------------------- bonus panel --

def slot():
    c = Canvas(SLOT, SLOT)
    outer = rrect(c, 2, 2, SLOT - 2, SLOT - 2, 14)
    drop_shadow(c, outer, 1.5, 2.5, 2.0, 0.6)
    gold(c, outer, 2, SLOT - 2, bevel=2.0)
    well = rrect(c, 6, 6, SLOT - 6, SLOT - 6, 10)
    c.paint(cover(well), vertical(c, 6, SLOT - 6, [(0, (10, 22, 40)), (1, (28, 52, 70))]))
    return c


def empty_slot(name):
    """A slot whose bonus the player has not got yet: no raised frame, only
    a shallow, see-through socket ringed by a dashed line, with the bonus's
    emblem traced faintly in its floor, so the panel shows what each slot
    will hold while plainly holding nothing yet (a column of such sockets
    reads as places to fill, not as a wall of grey tiles)."""
    c = Canvas(SLOT, SLOT)
    socket = rrect(c, 7, 7, SLOT - 7, SLOT - 7, 12)
    c.paint(cover(socket) * 0.42, vertical(c, 7, SLOT - 7, [(0, (4, 10, 20)), (1, (14, 28, 44))]))
    # Inner shadow along the top and left: a hollow, lit from the top left.
    c.paint(cover(socket) * numpy.clip(1.0 - (-socket) / 5.0, 0, 1) * 0.35 *
            numpy.clip((SLOT - c.x - c.y) / SLOT, 0, 1), (0, 0, 0))
    angle = numpy.arctan2(c.y - SLOT / 2.0, c.x - SLOT / 2.0)
    dashes = numpy.clip(numpy.sin(angle * 16.0) * 3.0 + 0.8, 0, 1)
    c.paint(cover(numpy.abs(socket) - 1.1) * dashes * 0.75, (150, 128, 88))
    shape = emblem_at(c, name, (SLOT - make_field.CHIP) / 2.0)
    c.paint(cover(numpy.abs(shape) - 0.9) * 0.5, (150, 168, 186))
    c.paint(cover(shape) * 0.12, (150, 168, 186))
    return c


def highlight():
    c = Canvas(SLOT, SLOT)
    halo = circle(c, SLOT / 2, SLOT / 2 - 2, 30)
    c.paint(numpy.clip(blur(cover(halo), 6.0) * 1.3, 0, 1) * (1 - cover(halo + 8)) , (255, 214, 110))
    c.paint(cover(ring(halo, halo + 2.0)) * 0.8, GOLD_LIGHT)
    return c


def bonus_fill():
    c = Canvas(64, 8)
    bar = rrect(c, 0, 0, 64, 8, 4)
    c.paint(cover(bar), lit(c, vertical(c, 0, 8, [(0, GOLD_LIGHT), (0.5, GOLD), (1, GOLD_DARK)]), bar, 2.0))
    return c


def emblem_at(c, name, offset):
    """The board's emblem of a bonus, moved from the 48-pixel chip's middle
    by `offset`."""
    c.x, c.y = c.x - offset, c.y - offset
    shape = make_field.symbol(c, name)
    c.x, c.y = c.x + offset, c.y + offset
    return shape


def bonus_button(name, state):
    s = BUTTON
    c = Canvas(s, s)
    r = s * 0.42 if state != 'pressed' else s * 0.4
    body = circle(c, s / 2, s / 2 + (1 if state == 'pressed' else 0), r)
    drop_shadow(c, body, 1.5, 2.5, 2.0, 0.6)
    stops = {'normal': make_field.NAVY_ORB,
             'hover': [(0, (110, 160, 210)), (0.5, (40, 80, 140)), (1, NIGHT)],
             'pressed': [(0, draw.NAVY), (1, NIGHT)],
             'disabled': [(0, SLATE_LIGHT), (1, SLATE_DARK)],
             'dim': [(0, (60, 70, 86)), (1, (20, 26, 36))]}[state]
    c.paint(cover(body), lit(c, vertical(c, s / 2 - r, s / 2 + r, stops), body, r * 0.5, gloss=0.45))
    rim = ring(body, body + 2.0)
    if state in ('disabled', 'dim'):
        c.paint(cover(rim), SLATE)
    else:
        gold(c, rim, s / 2 - r, s / 2 + r, bevel=1.4, light=1.2 if state == 'hover' else 1.0)
    shape = emblem_at(c, name, (s - make_field.CHIP) / 2.0)
    if state in ('disabled', 'dim'):
        c.paint(cover(shape) * 0.8, lit(c, vertical(c, 14, 50, [(0, SLATE_LIGHT), (1, SLATE)]), shape, 1.5))
    else:
        make_field.emblem(c, shape)
    return c


# ----------------------------------------------------------- backgrounds --

def background(n):
    """The coast at epoch n at dusk, dark and soft: sky, sea, the town in
    the epoch's accent, mist; blurred, with the middle right (the board)
    darkest."""
    w, h = 256, 192
    c = Canvas(w, h)
    k = 118.0 / w
    c.x, c.y = c.x * k, c.y * k + 4.0
    accent = EPOCH_ACCENTS[n]
    sky = vertical(c, 0, 74, [(0, (22, 30, 58)), (0.55, (60, 64, 96)), (0.85, (150, 104, 96)), (1, (190, 130, 96))])
    c.paint(numpy.ones_like(c.x), sky)
    sea = 74.0 - c.y
    c.paint(cover(sea), vertical(c, 74, 90, [(0, (40, 70, 96)), (1, (10, 20, 40))]))
    town = skyline(c, n)
    c.paint(cover(town), vertical(c, 10, 80, [(0, tuple(v // 2 for v in accent)), (1, tuple(v // 4 for v in accent))]))
    glow = numpy.maximum(town + 1.0, 60.0 - c.y)
    c.paint(cover(glow) * 0.25, (255, 200, 120))
    pixels = c.pixels()
    image = Image.fromarray(pixels, 'RGBA').resize(BACK_SIZE, Image.BICUBIC).filter(ImageFilter.GaussianBlur(3.0))
    out = numpy.asarray(image).astype(float)
    ys, xs = numpy.mgrid[0:BACK_SIZE[1], 0:BACK_SIZE[0]]
    # Darker where the board stands (centre 600, 400 of 1024 x 768).
    d = numpy.hypot((xs - 300.0) / 200.0, (ys - 200.0) / 170.0)
    shade = 0.45 + 0.35 * numpy.clip(d, 0.0, 1.0)
    out[..., :3] *= shade[..., None]
    out[..., 3] = 255.0
    return numpy.clip(out + 0.5, 0, 255).astype(numpy.uint8)


# ---------------------------------------------------------------- sounds --

def game_theme():
    """A calm loop: a slow pad, a bass walking the chords and a few bell
    notes."""
    seconds = 24.0
    track = numpy.zeros(int(seconds * RATE))
    chords = [(-9, -5, 0, 3), (-14, -10, -5, -2), (-16, -12, -9, -4), (-11, -7, -4, 1)]
    for bar, chord in enumerate(chords):
        start = bar * 6.0
        add_wrapped(track, 0.35 * pluck(note(chord[0] - 12), 6.0, 2.0), int(start * RATE))
        for step, pitch in enumerate((chord[2] + 12, chord[3] + 12, chord[1] + 12)):
            add_wrapped(track, 0.12 * pluck(note(pitch), 3.0, 1.0), int((start + 1.0 + step * 1.5) * RATE))
    track += 0.2 * pad([note(-21), note(-9), note(-2)], seconds, 1.0 / seconds)
    return track


def bonus_ready():
    sound = numpy.zeros(int(0.9 * RATE))
    for index, pitch in enumerate((10, 15, 22)):
        tone = pluck(note(pitch), 0.7, 0.25)
        at = int(index * 0.06 * RATE)
        sound[at:at + len(tone)] += 0.3 * tone
    return sound


def level_complete():
    sound = numpy.zeros(int(2.6 * RATE))
    for index, pitch in enumerate((3, 7, 10, 15, 10, 15, 19)):
        tone = pluck(note(pitch), 1.4, 0.5 if index < 6 else 0.9)
        at = int((index * 0.12 + (0.1 if index >= 4 else 0)) * RATE)
        sound[at:at + len(tone)] += 0.28 * tone
    return sound


# ---------------------------------------------------------------- layouts --

BONUS_NAMES = make_field.BONUSES


def scene_layout():
    out = [
        ('time_clock', (0, 0, 64, 64), lambda: clock(False)),
        ('time_clock_blitz', (64, 0, 64, 64), lambda: clock(True)),
        ('time_tube', (128, 0, TUBE_W, TUBE_H), tube),
        ('time_water_fill', (320, 0, FILL_W, FILL_H), water_fill),
        ('time_glint_fill', (496, 0, FILL_W, FILL_H), glint_fill),
        ('bonus_fill', (672, 0, 64, 8), bonus_fill),
        ('bonus_slot', (744, 0, SLOT, SLOT), slot),
        ('bonus_highlight', (840, 0, SLOT, SLOT), highlight),
    ]
    for i, name in enumerate(BONUS_NAMES):
        x = (i % 3) * 5 * BUTTON
        y = 96 + (i // 3) * BUTTON
        out += strip('bonus_%d' % (i + 1), x, y, BUTTON, BUTTON, lambda state, name=name: bonus_button(name, state))
        out.append(('bonus_%d_dim' % (i + 1), (x + 4 * BUTTON, y, BUTTON, BUTTON),
                    lambda name=name: bonus_button(name, 'dim')))
    for i, name in enumerate(BONUS_NAMES):
        out.append(('bonus_%d_empty' % (i + 1), (i * (SLOT + 8), 296, SLOT, SLOT), lambda name=name: empty_slot(name)))
    return out


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    layout = scene_layout()
    check_script(content, layout_sprites(layout, SCENE_SIZE, SCENE_FILE), SCENE_FILE)
    content_files.save_png(outputs.path(SCENE_FILE), draw_layout(layout, SCENE_SIZE))
    for n in range(EPOCHS):
        name = BACK_FILE % (n + 1)
        check_script(content, {'game_back_%d' % (n + 1): ((0, 0) + BACK_SIZE, 1)}, name)
        content_files.save_png(outputs.path(name), background(n))
    write_wav(outputs.path('Music/game_theme.wav'), game_theme())
    write_wav(outputs.path('Sounds/Game/bonus_ready.wav'), bonus_ready())
    write_wav(outputs.path('Sounds/Game/level_complete.wav'), level_complete())
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
