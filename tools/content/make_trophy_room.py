#!/usr/bin/env python3
"""The trophy room's pictures, with the brushes of make_controls.py and the
epoch medallions of make_common_dialogs.py:

- one trophy per trophy id of Settings/user_events.xml, earned and not
  earned: a cup, a medal or a star on a plinth, in gold, silver or bronze,
  holding one of the seven gems, so no two look alike.  An earned one
  shines in a warm halo; the not-earned one is the same object, its metal
  and gem kept but dimmed and dulled, so the shelves still tell the
  trophies apart and a glance tells earned from not yet.  Each shape has a highlight (earned and
  not earned) whose opaque texels cover the whole object: they are the
  trophy's shape for the mouse.
- the beam segments that light up one per earned trophy, the sun (lit and
  unlit) at the end of their path, the status medallion of each epoch and
  of the finished city, and the frames of the sending animation.
- the room's background: a night-blue hall with three teal shelves under
  soft lamps, drawn at the world's size.

    make_trophy_room.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Settings/graphics.xml cuts the textures and is checked against where they
are drawn; the trophy controls of Settings/Scenes/Common/trophy_room.xml
must name exactly the trophies of the user-event rules.  Same bytes on
every run.
"""

import math

import numpy

import content_files
from make_common_dialogs import EPOCH, GEMS, epoch_scene, gem_shape
from make_controls import (GOLD, GOLD_DARK, GOLD_LIGHT, NAVY, NIGHT, SLATE_DARK, TEAL_DARK, TEAL_LIGHT, Canvas,
                           blur, capsule, check_script, circle, cover, desaturate, draw_layout, drop_shadow,
                           layout_sprites, lit, polygon, ramp, ring, rrect, smooth_union, star, vertical)

TROPHIES_FILE = 'Textures/TrophyRoom/trophies.png'
TROPHIES_SIZE = (1024, 512)
PARTS_FILE = 'Textures/TrophyRoom/parts.png'
PARTS_SIZE = (1024, 256)
BACK_FILE = 'Textures/TrophyRoom/back.png'
WORLD = (1024, 768)

RULES = 'Settings/user_events.xml'
ROOM = 'Settings/Scenes/Common/trophy_room.xml'

T = 80                  # a trophy cell
COLUMNS = 12
SHAPES = ('cup', 'medal', 'star')
# The three metals stand apart in colour and in light: gold warm and bright,
# silver cool and the lightest, bronze a deep red-brown and the darkest, so
# silver and bronze never pass for each other, earned or dim.
METALS = {
    'gold': [(0, GOLD_LIGHT), (0.45, GOLD), (1, GOLD_DARK)],
    'silver': [(0, (255, 255, 255)), (0.45, (206, 216, 232)), (1, (112, 124, 148))],
    'bronze': [(0, (226, 150, 100)), (0.45, (156, 80, 36)), (1, (72, 30, 10))],
}
# How much of its hue a metal keeps while not earned: enough that a dim
# bronze stays brown and a dim silver grey-blue.
DIM_METAL = (0.3, 0.62)
GEM_KINDS = ('ruby', 'emerald', 'sapphire', 'topaz', 'amethyst', 'pearl', 'amber')

def dull(stops, amount=0.6, dim=0.62):
    """A colour ramp of an object not earned yet: its own hues, muted and
    in shadow."""
    return [(t, desaturate(colour, amount, dim)) for t, colour in stops]


BEAM = (28, 14)
SUN = 112
SPINNER = 40
SPINNER_FRAMES = 8
STATUSES = 8            # the seven epochs and the finished city


def trophy_ids(content):
    """The trophies the rules give, in the order they first appear."""
    ids = []
    for then in content.xml(RULES).iter('Then'):
        if then.get('type') == 'THEN_PLAYER_ADD_TROPHY' and then.get('id') not in ids:
            ids.append(then.get('id'))
    return ids


def check_room(content, ids):
    room = content.xml(ROOM).find('TrophyRoomDialog')
    controls = [] if room is None else [c.get('id') for c in room.findall('Control') if c.get('type') == 'TROPHY']
    if sorted(controls) != sorted(ids):
        raise content_files.ContentError('%s: the TROPHY controls %s are not the trophies of %s: %s'
                                         % (ROOM, sorted(controls), RULES, sorted(ids)))


def look(index):
    """Shape, metal and gem of the trophy at `index`: each pair of shape and
    metal comes back every nine trophies, with another gem."""
    return SHAPES[index % 3], list(METALS)[(index // 3) % 3], GEM_KINDS[index % len(GEM_KINDS)]


def trophy_shape(c, shape):
    """The object's silhouette, standing on a small plinth."""
    s = T
    plinth = numpy.minimum(rrect(c, s * 0.3, s * 0.8, s * 0.7, s * 0.88, 2.5),
                           rrect(c, s * 0.22, s * 0.86, s * 0.78, s * 0.94, 2.5))
    if shape == 'cup':
        bowl = polygon(c, [(s * 0.24, s * 0.1), (s * 0.76, s * 0.1), (s * 0.72, s * 0.34), (s * 0.6, s * 0.52),
                           (s * 0.4, s * 0.52), (s * 0.28, s * 0.34)])
        bowl = smooth_union(bowl, circle(c, s * 0.5, s * 0.38, s * 0.15), 3.0)
        handles = numpy.minimum(ring(circle(c, s * 0.24, s * 0.26, s * 0.11), circle(c, s * 0.24, s * 0.26, s * 0.06)),
                                ring(circle(c, s * 0.76, s * 0.26, s * 0.11), circle(c, s * 0.76, s * 0.26, s * 0.06)))
        body = numpy.minimum.reduce([bowl, handles, rrect(c, s * 0.45, s * 0.5, s * 0.55, s * 0.82, 2.0)])
        return numpy.minimum(body, plinth), (s * 0.5, s * 0.3)
    if shape == 'medal':
        ribbon = numpy.minimum(polygon(c, [(s * 0.3, s * 0.04), (s * 0.44, s * 0.04), (s * 0.56, s * 0.36),
                                           (s * 0.44, s * 0.4)]),
                               polygon(c, [(s * 0.56, s * 0.04), (s * 0.7, s * 0.04), (s * 0.56, s * 0.4),
                                           (s * 0.44, s * 0.36)]))
        disc = circle(c, s * 0.5, s * 0.52, s * 0.25)
        return numpy.minimum.reduce([ribbon, disc, plinth]), (s * 0.5, s * 0.52)
    body = polygon(c, star(s * 0.5, s * 0.42, s * 0.36, s * 0.17))
    stem = rrect(c, s * 0.45, s * 0.6, s * 0.55, s * 0.82, 2.0)
    return numpy.minimum.reduce([body, stem, plinth]), (s * 0.5, s * 0.42)


def trophy(index, earned):
    shape_name, metal, gem_kind = look(index)
    c = Canvas(T, T)
    shape, (gx, gy) = trophy_shape(c, shape_name)
    if earned:
        c.paint(numpy.clip(blur(cover(shape - 3.0), 4.0) * 0.75, 0, 0.6), (255, 214, 130))
    drop_shadow(c, shape, 2.0, 3.0, 2.5, 0.55)
    stops = METALS[metal] if earned else dull(METALS[metal], *DIM_METAL)
    c.paint(cover(shape), lit(c, vertical(c, T * 0.05, T * 0.95, stops), shape, 3.5, gloss=0.7 if earned else 0.15))
    if shape_name == 'medal':
        inner = circle(c, gx, gy, T * 0.18)
        c.paint(cover(ring(circle(c, gx, gy, T * 0.2), inner)) * 0.5, NIGHT if earned else SLATE_DARK)
    stone = gem_shape(c, gem_kind, gx, gy, T * 0.09)
    drop_shadow(c, stone, 0.8, 1.2, 0.8, 0.5)
    colours = GEMS[gem_kind] if earned else dull(GEMS[gem_kind], 0.35, 0.7)
    c.paint(cover(stone), lit(c, vertical(c, gy - T * 0.1, gy + T * 0.1, colours), stone, 2.0,
                              gloss=0.9 if earned else 0.2))
    return c


def trophy_glow(shape_name, earned):
    """A halo round the outline and a faint sheen over the object; never
    clear over it, so the mouse finds all of it."""
    c = Canvas(T, T)
    shape, _ = trophy_shape(c, shape_name)
    inside = cover(shape)
    halo = blur(inside, 3.0) * (1.0 - inside)
    c.paint(numpy.clip(halo * 1.7, 0.0, 0.95), (255, 236, 170) if earned else (170, 220, 230))
    c.paint(inside * 0.25, GOLD_LIGHT if earned else TEAL_LIGHT)
    return c


def beam_segment():
    w, h = BEAM
    c = Canvas(w, h)
    rod = rrect(c, 1, h * 0.3, w - 1, h * 0.7, h * 0.2)
    c.paint(blur(cover(rod), 1.5) * 0.8, GOLD)
    c.paint(cover(rod), ramp(numpy.abs(c.y - h / 2.0) / (h * 0.2), [(0, (255, 252, 230)), (1, GOLD)]))
    return c


def sun(lit_up):
    """A disc with twelve rays: gold and glowing when every trophy is
    earned, a dark slate outline before."""
    c = Canvas(SUN, SUN)
    s = SUN
    rays = numpy.minimum.reduce([polygon(c, [(s / 2 + math.cos(a - 0.12) * s * 0.24, s / 2 + math.sin(a - 0.12) * s * 0.24),
                                             (s / 2 + math.cos(a) * s * 0.46, s / 2 + math.sin(a) * s * 0.46),
                                             (s / 2 + math.cos(a + 0.12) * s * 0.24, s / 2 + math.sin(a + 0.12) * s * 0.24)])
                                 for a in numpy.arange(12) * math.pi / 6])
    disc = circle(c, s / 2, s / 2, s * 0.26)
    body = numpy.minimum(rays, disc)
    if lit_up:
        c.paint(numpy.clip(blur(cover(body + 4.0), 5.0) * 1.2, 0, 0.85), (255, 214, 120))
        c.paint(cover(body), lit(c, vertical(c, s * 0.05, s * 0.95, METALS['gold']), body, 4.0, gloss=0.8))
        c.paint(cover(circle(c, s / 2, s / 2, s * 0.18)), vertical(c, s * 0.3, s * 0.7, [(0, (255, 250, 220)),
                                                                                         (1, (255, 196, 90))]))
    else:
        # Not lit yet: the same sun in muted brass under a thin gold rim, so
        # it reads as the sun the path leads to.
        c.paint(numpy.clip(blur(cover(body + 2.0), 3.0) * 0.5, 0, 0.35), (120, 110, 90))
        c.paint(cover(body), lit(c, vertical(c, s * 0.05, s * 0.95, dull(METALS['gold'], 0.5, 0.55)), body, 3.0,
                                 gloss=0.15))
        c.paint(cover(numpy.abs(body + 1.0) - 1.0) * 0.8, GOLD_DARK)
        c.paint(cover(circle(c, s / 2, s / 2, s * 0.18)) * 0.6, (96, 88, 72))
    return c


def status(n):
    """The medallion of epoch n; the finished city's is the last epoch's
    under a gold crown of rays."""
    if n < STATUSES - 1:
        return epoch_scene(n)
    c = Canvas(EPOCH, EPOCH)
    s = EPOCH
    rays = numpy.minimum.reduce([capsule(c, s / 2, s / 2, s / 2 + math.cos(a) * s * 0.49, s / 2 + math.sin(a) * s * 0.49, 2.0)
                                 for a in numpy.arange(16) * math.pi / 8])
    c.paint(cover(rays) * 0.8, GOLD_LIGHT)
    scene = epoch_scene(STATUSES - 2)
    a = scene.rgba[..., 3:]
    c.rgba = scene.rgba + c.rgba * (1.0 - a)
    return c


def spinner(frame):
    """Eight gold beads round a ring, the brightest one moving on a step a
    frame."""
    c = Canvas(SPINNER, SPINNER)
    s = SPINNER
    for i in range(SPINNER_FRAMES):
        a = (i / SPINNER_FRAMES) * 2 * math.pi - math.pi / 2
        age = (frame - i) % SPINNER_FRAMES
        bead = circle(c, s / 2 + math.cos(a) * s * 0.34, s / 2 + math.sin(a) * s * 0.34, s * (0.1 - age * 0.007))
        c.paint(cover(bead) * (1.0 - age * 0.1), GOLD_LIGHT if age == 0 else GOLD)
    return c


def trophies_layout(ids):
    out = []
    for i, name in enumerate(ids):
        for k, earned in enumerate((True, False)):
            cell = i + k * len(ids)
            out.append(('trophy_%s%s' % (name.lower(), '' if earned else '_off'),
                        ((cell % COLUMNS) * T, (cell // COLUMNS) * T, T, T),
                        lambda i=i, earned=earned: trophy(i, earned)))
    first = 2 * len(ids)
    for j, (shape_name, earned) in enumerate((s, e) for s in SHAPES for e in (True, False)):
        cell = first + j
        out.append(('trophy_room_%s%s_glow' % (shape_name, '' if earned else '_off'),
                    ((cell % COLUMNS) * T, (cell // COLUMNS) * T, T, T),
                    lambda shape_name=shape_name, earned=earned: trophy_glow(shape_name, earned)))
    return out


def parts_layout():
    out = [('trophy_room_status_%d' % n, (n * EPOCH, 0, EPOCH, EPOCH), lambda n=n: status(n))
           for n in range(STATUSES)]
    out.append(('trophy_room_sun', (0, EPOCH, SUN, SUN), lambda: sun(True)))
    out.append(('trophy_room_sun_off', (SUN, EPOCH, SUN, SUN), lambda: sun(False)))
    out.append(('trophy_room_beam', (2 * SUN, EPOCH, BEAM[0], BEAM[1]), beam_segment))
    x0 = 2 * SUN + 32
    for f in range(SPINNER_FRAMES):
        out.append(('', (x0 + f * SPINNER, EPOCH, SPINNER, SPINNER), lambda f=f: spinner(f)))
    out.append(('trophy_room_sending', (x0, EPOCH, SPINNER, SPINNER), SPINNER_FRAMES))
    return out


def background():
    """The hall, drawn at the world's size without the brushes' 4x canvas
    (its shapes are soft): a night-blue wall, teal arches, three shelves
    under lamps, a floor band for the beams and a well for the status."""
    w, h = WORLD
    y, x = numpy.mgrid[0:h, 0:w].astype(float) + 0.5
    wall = ramp(y / h, [(0, (10, 20, 40)), (0.55, NAVY), (1, (8, 16, 32))])
    picture = numpy.array(wall, dtype=float)

    def lay(alpha, colour):
        a = numpy.clip(alpha, 0, 1)[..., None]
        picture[...] = picture * (1 - a) + numpy.asarray(colour, dtype=float) * a

    for cx in numpy.arange(9) * 104.0 + 112.0:
        arch = numpy.hypot((x - cx) / 46.0, numpy.maximum(0.0, 130.0 - y) / 60.0)
        column = (numpy.abs(x - cx) < 46) & (y > 130) & (y < 430)
        inside = numpy.where(column, 1.0, numpy.clip((1.0 - arch) * 20.0, 0, 1) * (y > 70) * (y < 130))
        lay(inside * 0.35, TEAL_DARK)
    for top in (196.0, 306.0, 416.0):
        lamp = numpy.exp(-((y - top + 60.0) / 70.0) ** 2) * 0.18
        lay(lamp, (255, 226, 170))
        shelf = numpy.clip(1.0 - numpy.abs(y - top) / 5.0, 0, 1) * ((x > 44) & (x < 980))
        lay(shelf, GOLD_DARK)
        lay(numpy.clip(1.0 - numpy.abs(y - top + 3.0) / 1.5, 0, 1) * ((x > 44) & (x < 980)) * 0.8, GOLD)
        lay(numpy.clip((y - top - 5.0) / 12.0, 0, 1) * numpy.clip((top + 20.0 - y) / 12.0, 0, 1) * 0.4, NIGHT)
    band = numpy.clip(1.0 - numpy.abs(y - 470.0) / 20.0, 0, 1) * ((x > 60) & (x < 964))
    lay(band * 0.5, NIGHT)
    # The path the beams light, one step a trophy, up to the sun: an empty
    # groove until then, so the row reads as a track to fill.
    track = numpy.minimum.reduce([x - 88.0, 912.0 - x, y - 463.5, 476.5 - y])
    lay(numpy.clip(track + 0.5, 0, 1) * 0.85, (6, 12, 24))
    lay(numpy.clip(1.0 - numpy.abs(track) / 0.9, 0, 1) * 0.9, GOLD_DARK)
    for k in range(1, 27):
        notch = numpy.clip(1.0 - numpy.abs(x - (91.0 + 30.0 * k)) / 0.8, 0, 1) * (numpy.abs(y - 470.0) < 5.5)
        lay(notch * 0.45, GOLD_DARK)
    well = numpy.clip(numpy.minimum.reduce([x - 220.0, 804.0 - x, y - 508.0, 676.0 - y]) / 6.0, 0, 1)
    lay(well * 0.55, NIGHT)
    lay(numpy.clip(1.0 - numpy.abs(numpy.minimum.reduce([x - 220.0, 804.0 - x, y - 508.0, 676.0 - y])) / 1.5, 0, 1),
        GOLD_DARK)
    vignette = numpy.hypot((x - w / 2) / (w * 0.7), (y - h / 2) / (h * 0.7))
    lay(numpy.clip(vignette - 0.5, 0, 1) * 0.8, (4, 8, 16))
    rgba = numpy.concatenate([picture, numpy.full((h, w, 1), 255.0)], axis=2)
    return numpy.clip(rgba + 0.5, 0, 255).astype(numpy.uint8)


def main(argv):
    args = content_files.arguments(__doc__).parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    ids = trophy_ids(content)
    check_room(content, ids)
    for layout, size, texture in ((trophies_layout(ids), TROPHIES_SIZE, TROPHIES_FILE),
                                  (parts_layout(), PARTS_SIZE, PARTS_FILE)):
        check_script(content, layout_sprites(layout, size, texture), texture)
        content_files.save_png(outputs.path(texture), draw_layout(layout, size))
    check_script(content, {'trophy_room_back': ((0, 0) + WORLD, 1)}, BACK_FILE)
    content_files.save_png(outputs.path(BACK_FILE), background())
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
