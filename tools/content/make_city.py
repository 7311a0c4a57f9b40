#!/usr/bin/env python3
"""The city of Marvanta: the coast it stands on, every construction of the
seven epochs (and the monument of the complete city) in its upgrades 0, 1
and 2 with its highlight, the shop's icons of each, each construction's
puzzle picture (faded and in colour, with the jigsaw's pieces and the
circles' rings cut from it),
and the two layouts that place them: the city view and the construction
info window.

    make_city.py --content DIR --out DIR [--stamp FILE] [--depfile FILE] [--sheet FILE]

The constructions come from Settings/Scenes/Shop/epochs.xml (the catalogue
the game reads) and are drawn by city_art; each stands at its place on the
one coast, back rows first, so the city grows from the village on the shore
to the towers on the hill.  --sheet also writes the whole city at upgrade 2
over the coast, to look at.
"""

import math
import os
import sys

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import city_art  # noqa: E402
import content_files  # noqa: E402

WORLD = (1024, 768)
HORIZON = 232
EPOCHS_FILE = 'Settings/Scenes/Shop/epochs.xml'
ICON = 96
ICON_STATES = ('no_plan', 'plan', 'built')
BUILD_SOUND = 'city_build'
# The puzzles' pictures and the jigsaw's square pieces cut from them.
PUZZLE = (420, 280)
JIGSAW_PIECE = 140
# The circles' rings are drawn this many times their size.
RING_SS = 4
SPARKLE_SOUND = 'city_sparkle'

# Where each construction's ground origin stands in the world.
PLACES = {
    'pier': (250, 732), 'net_sheds': (70, 668), 'fish_market': (372, 664), 'chapel': (214, 606),
    'stone_quay': (480, 716), 'tavern': (444, 604), 'watchtower': (72, 598), 'warehouse': (604, 656),
    'town_wall': (128, 536), 'gatehouse': (344, 540), 'guild_hall': (470, 530), 'windmill': (890, 512),
    'canal_bridge': (712, 694), 'customs_house': (810, 646), 'bank': (704, 592), 'merchant_villa': (880, 584),
    'bathhouse': (604, 536), 'theatre': (740, 520), 'lighthouse': (956, 680), 'cathedral': (330, 470),
    'aqueduct': (800, 446), 'grand_market': (470, 462), 'university': (620, 458), 'clock_tower': (196, 462),
    'hanging_gardens': (56, 404), 'observatory': (270, 376), 'palace': (430, 392), 'sky_tower': (680, 366),
    'marvanta_monument': (924, 322),
}


def hills(x):
    return 300.0 - 0.085 * x + 12.0 * math.sin(x / 90.0) + 6.0 * math.sin(x / 37.0)


def shore(x):
    return 694.0 + 16.0 * math.sin(x / 120.0 + 0.6) - 0.03 * x + (30.0 if 200 < x < 560 else 0.0) * \
        math.sin(max(0.0, min(1.0, (x - 200) / 360.0)) * math.pi) * 0.6


def catalogue(content):
    """The construction ids of the catalogue in order, epochs first, each
    one the city can draw and place, and the puzzle element of each that has
    one."""
    root = content.xml(EPOCHS_FILE)
    nodes = [node for epoch in root.findall('Epoch') for node in epoch.findall('Construction')]
    nodes += root.findall('GameComplete/Construction')
    ids = [node.get('id', '') for node in nodes]
    for name in ids:
        if name not in city_art.CONSTRUCTIONS or name not in PLACES:
            raise content_files.ContentError('%s: construction "%s" has no drawing or place in the city'
                                             % (EPOCHS_FILE, name))
    puzzles = {node.get('id'): node.find('PlanAccess/Puzzle') for node in nodes
               if node.find('PlanAccess/Puzzle') is not None}
    return ids, puzzles


def sepia(picture):
    """The faded picture a puzzle is played on: old paper tones, its light
    and dark kept far apart so every piece's shapes still read."""
    a = numpy.asarray(picture, dtype=numpy.float64)
    grey = a[..., :3] @ numpy.array([0.3, 0.59, 0.11])
    tone = numpy.array([1.08, 0.94, 0.72])
    a[..., :3] = numpy.clip(((grey[..., None] - 128.0) * 1.3 + 140.0) * tone, 0, 255)
    return Image.fromarray(a.astype(numpy.uint8), 'RGBA')


def rings(picture, fixed):
    """The picture's concentric rings around its centre, largest first, each
    in a square as wide as the picture is high, one per entry of `fixed`.
    They are cut from the picture in colour with its contrast raised (sky
    above, sea below, the building between: what to line up reads at a
    glance), each rimmed by a dark groove with a light lip, so the rings read
    apart while they turn, and each carries a gold pointer at its top: home
    is where the pointers stand in one line.  The rim is the same all round,
    so a turned ring shows no light from a wrong side.  A fixed band never
    turns, so it is drawn as the frame it is: the whole square outside the
    next ring, its corners included, without a rim; its pointer stays, the
    mark of home the others line up with.  Drawn at four times the size and
    scaled down."""
    count = len(fixed)
    if count == 0:
        return []
    size = PUZZLE[1]
    left = (PUZZLE[0] - size) // 2
    big = size * RING_SS
    square = picture.convert('RGBA').crop((left, 0, left + size, size)).resize((big, big), Image.BICUBIC)
    square = numpy.asarray(square, dtype=numpy.float64).copy()
    rgb = square[..., :3]
    mean = rgb.mean(axis=(0, 1))
    square[..., :3] = numpy.clip((rgb - mean) * 1.25 + mean * 1.02, 0, 255)
    yy, xx = (numpy.mgrid[0:big, 0:big] + 0.5) / RING_SS
    distance = numpy.hypot(xx - size / 2.0, yy - size / 2.0)
    step = size / 2.0 / count
    groove = numpy.array([24.0, 30.0, 44.0])
    lip = numpy.array([250.0, 226.0, 150.0])
    out = []
    for index in range(count):
        outer, inner = size / 2.0 - index * step, size / 2.0 - (index + 1) * step
        ring = square.copy()
        depth = outer - distance
        inside = numpy.clip((distance - inner + 1.0) * RING_SS, 0, 1)
        if fixed[index]:
            alpha = inside
        else:
            alpha = numpy.clip(depth * RING_SS, 0, 1) * inside
            dark = numpy.clip(1.0 - numpy.abs(depth - 1.4) / 1.6, 0, 1)
            light = numpy.clip(1.0 - numpy.abs(depth - 3.4) / 0.8, 0, 1) * 0.85
            shade = numpy.clip(1.0 - numpy.abs(depth - 5.5) / 2.5, 0, 1) * 0.25
            ring[..., :3] *= (1.0 - shade)[..., None]
            ring[..., :3] = ring[..., :3] * (1.0 - light[..., None]) + lip * light[..., None]
            ring[..., :3] = ring[..., :3] * (1.0 - dark[..., None]) + groove * dark[..., None]
        # The pointer: a gold wedge hanging from the ring's top edge.
        cx, top = size / 2.0, size / 2.0 - outer + 2.5
        height = min(step * 0.55, 14.0)
        half = height * 0.55
        down = yy - top
        wedge = numpy.minimum(numpy.minimum(down, height - down) * RING_SS,
                              (half * (1.0 - down / height) - numpy.abs(xx - cx)) * RING_SS)
        cover = numpy.clip(wedge + 0.5, 0, 1)
        rim = numpy.clip(wedge + 0.5 + 1.2 * RING_SS, 0, 1)
        ring[..., :3] = ring[..., :3] * (1.0 - rim[..., None]) + groove * rim[..., None]
        metal = numpy.clip(1.0 - down / height, 0, 1)[..., None]
        gold = numpy.array([255.0, 236.0, 160.0]) * metal + numpy.array([196.0, 132.0, 40.0]) * (1.0 - metal)
        ring[..., :3] = ring[..., :3] * (1.0 - cover[..., None]) + gold * cover[..., None]
        ring[..., 3] = 255.0 * alpha
        image = Image.fromarray(numpy.clip(ring + 0.5, 0, 255).astype(numpy.uint8), 'RGBA')
        out.append(image.resize((size, size), Image.LANCZOS))
    return out


def puzzle_pictures(outputs, puzzles):
    """Each construction's puzzle picture in its landscape, faded above and
    in colour below, the circles' rings beside them, and the sprites the
    catalogue cuts from them: the picture, the solved picture, the jigsaw
    pieces at their places and the rings."""
    sprites = []
    for name, puzzle in puzzles.items():
        colour = city_art.construction_in_landscape(name, PUZZLE)
        faded = sepia(colour)
        sheet = Image.new('RGBA', (1024, power_of_two(2 * PUZZLE[1])), (0, 0, 0, 0))
        sheet.paste(faded, (0, 0))
        sheet.paste(colour, (0, PUZZLE[1]))
        circles = puzzle.findall('Circles/Item')
        ring_cells = []
        for index, ring in enumerate(rings(colour, [c.get('fixed', '0').lower() in ('1', 'true', 'yes') for c in circles])):
            at = (PUZZLE[0] + (index % 2) * PUZZLE[1], (index // 2) * PUZZLE[1])
            sheet.paste(ring, at)
            ring_cells.append((circles[index].get('sprite'), at + (PUZZLE[1], PUZZLE[1])))
        texture = 'puzzle_city_%s' % name
        content_files.save_png(outputs.path('Textures/Puzzles/City/%s.png' % name), numpy.asarray(sheet))
        cuts = [(puzzle.get('sprite'), (0, 0) + PUZZLE), (puzzle.get('solved_sprite'), (0, PUZZLE[1]) + PUZZLE)]
        for item in puzzle.findall('Items/Item'):
            x, y = (int(float(v)) for v in item.get('dest_pos', '0, 0').split(','))
            if x + JIGSAW_PIECE > PUZZLE[0] or y + JIGSAW_PIECE > PUZZLE[1]:
                raise content_files.ContentError('%s: piece "%s" lies outside the %d x %d picture'
                                                 % (EPOCHS_FILE, item.get('sprite'), PUZZLE[0], PUZZLE[1]))
            cuts.append((item.get('sprite'), (x, PUZZLE[1] + y, JIGSAW_PIECE, JIGSAW_PIECE)))
        if len(ring_cells) > 4:
            raise content_files.ContentError('%s: "%s" has more than four rings' % (EPOCHS_FILE, name))
        cuts += ring_cells
        sprites.append((texture, 'Textures/Puzzles/City/%s.png' % name, [c for c in cuts if c[0]]))
    return sprites


def cells(name):
    """The three levels and the highlight of a construction, one size."""
    levels = [city_art.draw_construction(name, level) for level in (0, 1, 2)]
    pictures = [p for p, _ in levels]
    return pictures + [city_art.highlight(pictures)], levels[0][1]


def icon(picture, state):
    """A shop icon: the built construction fitted into the square; without
    the plan it is a grey shadow of itself, with the plan a blueprint."""
    w, h = picture.size
    k = min((ICON - 8) / w, (ICON - 8) / h)
    small = picture.resize((max(1, int(w * k)), max(1, int(h * k))), Image.LANCZOS)
    a = numpy.asarray(small, dtype=numpy.float64)
    grey = a[..., :3] @ numpy.array([0.3, 0.59, 0.11])
    if state == 'no_plan':
        a[..., :3] = (grey[..., None] * 0.45 + 60)
        a[..., 3] *= 0.8
    elif state == 'plan':
        t = (grey / 255.0)[..., None]
        a[..., :3] = numpy.asarray((34, 84, 160)) * (1 - t) + numpy.asarray((214, 234, 255)) * t
    small = Image.fromarray(numpy.clip(a, 0, 255).astype(numpy.uint8), 'RGBA')
    out = Image.new('RGBA', (ICON, ICON), (0, 0, 0, 0))
    out.alpha_composite(small, ((ICON - small.size[0]) // 2, (ICON - small.size[1]) // 2))
    return out


def power_of_two(n):
    p = 1
    while p < n:
        p *= 2
    return p


def foreground():
    """Boats on the bay and rocks at the shore's ends, over the city."""
    pen = city_art.Pen()
    for bx, by, sail in ((120, 742, (236, 226, 204)), (700, 748, (200, 72, 56)), (890, 736, (236, 226, 204))):
        pen.poly([(bx - 20, by - 6), (bx + 22, by - 6), (bx + 14, by + 2), (bx - 14, by + 2)],
                 city_art.shade(city_art.TIMBER, 0.9))
        pen.poly([(bx - 20, by - 6), (bx + 22, by - 6), (bx + 20, by - 4), (bx - 18, by - 4)],
                 city_art.PLANK)
        pen.line([(bx, by - 6), (bx, by - 40)], 1.4, city_art.shade(city_art.TIMBER, 0.6))
        pen.poly([(bx + 1, by - 38), (bx + 17, by - 10), (bx + 1, by - 10)], sail)
        pen.poly([(bx + 1, by - 38), (bx + 6, by - 12), (bx + 1, by - 10)], city_art.shade(sail, 1.1))
        pen.poly([(bx - 22, by + 2), (bx + 24, by + 2), (bx + 24, by + 4), (bx - 22, by + 4)],
                 city_art.shade(city_art.SEA_NEAR, 0.8), 120)
    for rx, ry, r in ((14, 758, 22), (44, 764, 14), (1008, 744, 26), (980, 760, 16)):
        pen.ellipse(rx - r, ry - r * 0.7, rx + r, ry + r * 0.5, (112, 104, 96))
        pen.ellipse(rx - r * 0.8, ry - r * 0.68, rx + r * 0.2, ry - r * 0.05, (150, 142, 130))
    return cropped(pen.render((0, 0), WORLD))


def cropped(picture):
    """A full-screen layer cut to its drawn part, and where that part stands:
    the transparent rest would only cost blending every frame."""
    left, top, right, bottom = picture.getchannel('A').getbbox()
    return picture.crop((left, top, right, bottom)), (left, top)


def background(names):
    """The coast, and on it the land laid out for the constructions `names`:
    their plots at their places, the road and lanes to them, a stream and
    trees."""
    plots = [[(x + PLACES[name][0], y + PLACES[name][1]) for x, y in city_art.plot(name)] for name in names]
    return city_art.land(city_art.coast(WORLD[0], WORLD[1], HORIZON, shore, hills), plots, shore, hills)


def graphics_script(entries, icons, puzzle_sprites, front_size):
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- Made by tools/content/make_city.py: the city\'s pictures. -->', '<ResourceScript>',
             '    <Texture alias="city_background" file="Textures/City/background.png">',
             '        <Sprite alias="city_background" rect="0, 0, %d, %d"/>' % WORLD, '    </Texture>',
             '    <Texture alias="city_foreground" file="Textures/City/foreground.png">',
             '        <Sprite alias="city_foreground" rect="0, 0, %d, %d"/>' % front_size, '    </Texture>']
    for name, (w, h) in entries:
        lines.append('    <Texture alias="city_%s" file="Textures/City/%s.png">' % (name, name))
        for index, suffix in enumerate(('0', '1', '2', 'highlight')):
            lines.append('        <Sprite alias="city_%s_%s" rect="%d, %d, %d, %d"/>'
                         % (name, suffix, (index % 2) * w, (index // 2) * h, w, h))
        lines.append('    </Texture>')
    lines.append('    <Texture alias="shop_icons" file="Textures/Shop/icons.png">')
    for alias, (x, y) in icons:
        lines.append('        <Sprite alias="%s" rect="%d, %d, %d, %d"/>' % (alias, x, y, ICON, ICON))
    lines.append('    </Texture>')
    lines.append('    <!-- The puzzles\' pictures: faded, in colour, and the jigsaw\'s pieces. -->')
    for texture, file, cuts in puzzle_sprites:
        lines.append('    <Texture alias="%s" file="%s">' % (texture, file))
        for alias, rect in cuts:
            lines.append('        <Sprite alias="%s" rect="%d, %d, %d, %d"/>' % ((alias,) + tuple(rect)))
        lines.append('    </Texture>')
    lines += ['</ResourceScript>', '']
    return '\n'.join(lines)


def view_layout(order, placed, front_at):
    """The city view: the coast, each construction with its three levels,
    its highlight, its appear and acquire effects and a salute, the boats."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- Made by tools/content/make_city.py: the city view over the coast of Marvanta. -->',
             '<City>',
             '    <Background order="0">',
             '        <Layer><Item type="sprite" alias="city_background"/></Layer>',
             '    </Background>',
             '    <Constructions order="1">',
             '        <Common>',
             '            <HighlightTime enter="0.2" leave="0.35"/>',
             '            <LayerAppearTransformation>',
             '                <TransformNode scale="1, 0.2" alpha_factor="0" frames_to_next="10"/>',
             '                <TransformNode scale="1, 1.06" frames_to_next="4"/>',
             '                <TransformNode/>',
             '            </LayerAppearTransformation>',
             '            <HighlightLayerAppear build_sound="%s" emitter_start_time="0.35" emitter_sound="%s"'
             ' salut_start_time="0.8"/>' % (BUILD_SOUND, SPARKLE_SOUND),
             '            <Fireworks>',
             '                <Firework alias="gold" emitter="rocket_gold" expl_alias="burst_gold"'
             ' flight_sound="rocket_flight" explosion_sound="rocket_burst" flight_time="1.1"/>',
             '            </Fireworks>',
             '        </Common>']
    for name in order:
        left, top, w, h = placed[name]
        lines += ['        <Construction id="%s" left="%d" top="%d" width="%d" height="%d">' % (name, left, top, w, h),
                  '            <Upgrades>',
                  '                <Upgrade id="0"/>', '                <Upgrade id="1"/>', '                <Upgrade id="2"/>',
                  '            </Upgrades>']
        for level in (0, 1, 2):
            lines += ['            <Layer upgrade="%d">' % level,
                      '                <Item type="sprite" alias="city_%s_%d"/>' % (name, level),
                      '            </Layer>']
        lines += ['            <Layer type="highlight">',
                  '                <Item type="sprite" alias="city_%s_highlight"/>' % name,
                  '            </Layer>',
                  '            <Layer type="temp" upgrade="0">',
                  '                <Item type="emitter" alias="city_build_dust" offset="%d, %d"/>' % (w // 2, h - 12),
                  '            </Layer>',
                  '            <Layer type="acquire">',
                  '                <Item type="emitter" alias="city_acquire" offset="%d, %d"/>' % (w // 2, h // 2),
                  '            </Layer>',
                  '            <Fireworks size="%d, %d" offset="%d, %d" fireworks_count="5" max_delay="0.6"'
                  ' start_delay="0.1"/>' % (max(w, 160), 160, w // 2 - max(w, 160) // 2, -170),
                  '        </Construction>']
    lines += ['    </Constructions>',
              '    <Foreground order="2">',
              '        <Layer><Item type="sprite" alias="city_foreground" offset="%d, %d"/></Layer>' % front_at,
              '    </Foreground>',
              '</City>', '']
    return '\n'.join(lines)


# The info window's frame: at the right edge, clear of the strip of counters
# and buttons the menu, the game and the shop show along the window's top
# (and of the menu's link under it), so it never lies over a caption.
INFO_FRAME = (648, 144, 360, 200)
# The margin of the frame's parchment, the box of the page's line on the
# construction and of the chip's words beside its picture.
INFO_MARGIN = 36
INFO_BALL = 40


def info_layout(order):
    """The info window: a page per construction, its name and a line on it,
    and the chip kind it brings.  The texts have boxes of their own inside
    the frame: a long one wraps at a space instead of running out of it."""
    left, top, width, height = INFO_FRAME
    inner = width - 2 * INFO_MARGIN
    ball_left, ball_top = left + INFO_MARGIN, top + 120
    words_left = ball_left + INFO_BALL + 14
    frame = 'left="%d" top="%d" width="%d" height="%d"' % INFO_FRAME
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- Made by tools/content/make_city.py: what a rest on a construction tells. -->',
             '<Dialogs>', '<ConstructionsInfo>',
             '    <ConstructionInfoDialog id="city_info" %s order="50">' % frame,
             '        <Transformation center="%d, %d">' % (left + width // 2, top + height // 2),
             '            <TransformNode alpha_factor="0" frames_to_next="8"/>',
             '            <TransformNode/>',
             '        </Transformation>',
             '        <Control type="PANEL" id="frame" kind="scroll" %s/>' % frame,
             '        <Control type="PAGECONTROL" id="ID_PAGES" %s>' % frame]
    for name in order:
        lines += ['            <Page id="%s">' % name,
                  '                <Control type="LABEL" id="title" string="city_%s_title" style="dark_heading"'
                  ' left="%d" top="26"/>' % (name, INFO_MARGIN),
                  '                <Control type="LABEL" id="text" string="city_%s_text" style="dark"'
                  ' left="%d" top="62" width="%d" height="48"/>' % (name, INFO_MARGIN, inner),
                  '            </Page>']
    lines += ['        </Control>',
              '        <Control type="IMAGE" id="ID_BALL_IMG" left="%d" top="%d" width="%d" height="%d"/>'
              % (ball_left, ball_top, INFO_BALL, INFO_BALL),
              '        <Control type="LABEL" id="ID_BALL_RESOURCE" string="city_brings" style="dark"'
              ' left="%d" top="%d" width="%d" height="%d"/>'
              % (words_left, ball_top, left + width - INFO_MARGIN + 8 - words_left, height - 120 - 16),
              '    </ConstructionInfoDialog>', '</ConstructionsInfo>', '</Dialogs>', '']
    return '\n'.join(lines)


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--sheet', help='also writes the whole city at upgrade 2 here')
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    ids, puzzles = catalogue(content)

    placed, entries, drawn = {}, [], {}
    for name in ids:
        pictures, anchor = cells(name)
        w, h = pictures[0].size
        sheet = Image.new('RGBA', (power_of_two(2 * w), power_of_two(2 * h)), (0, 0, 0, 0))
        for index, picture in enumerate(pictures):
            sheet.paste(picture, ((index % 2) * w, (index // 2) * h))
        content_files.save_png(outputs.path('Textures/City/%s.png' % name), numpy.asarray(sheet))
        x, y = PLACES[name]
        placed[name] = (int(round(x - anchor[0])), int(round(y - anchor[1])), w, h)
        entries.append((name, (w, h)))
        drawn[name] = pictures

    # Back rows first: a construction further up the coast is behind.
    order = sorted(ids, key=lambda name: (PLACES[name][1], PLACES[name][0]))

    icons, icon_sheet = [], Image.new('RGBA', (1024, power_of_two(ICON * ((len(ids) * 3 + 9) // 10))), (0, 0, 0, 0))
    for index, (name, state) in enumerate((n, s) for n in ids for s in ICON_STATES):
        x, y = (index % 10) * ICON, (index // 10) * ICON
        icon_sheet.paste(icon(drawn[name][2], state), (x, y))
        icons.append(('shop_%s_%s' % (name, state), (x, y)))
    content_files.save_png(outputs.path('Textures/Shop/icons.png'), numpy.asarray(icon_sheet))

    back = background(ids)
    content_files.save_png(outputs.path('Textures/City/background.png'), numpy.asarray(back))
    front, front_at = foreground()
    content_files.save_png(outputs.path('Textures/City/foreground.png'), numpy.asarray(front))

    puzzle_sprites = puzzle_pictures(outputs, puzzles)
    content_files.write_text(outputs.path('Settings/Scenes/City/city_graphics.xml'),
                             graphics_script(entries, icons, puzzle_sprites, front.size))
    content_files.write_text(outputs.path('Settings/Scenes/City/city_view.xml'), view_layout(order, placed, front_at))
    content_files.write_text(outputs.path('Settings/Scenes/City/city_info_dialog.xml'), info_layout(order))

    if args.sheet:
        city = back.copy()
        for name in order:
            left, top, _, _ = placed[name]
            city.alpha_composite(drawn[name][2], (left, top))
        city.alpha_composite(front, front_at)
        city.convert('RGB').save(args.sheet)
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
