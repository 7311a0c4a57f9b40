"""The drawing of Marvanta: the coast it stands on and its constructions, in
one projection (three-quarter view from the front left: the front and the
left side of every building show, depth recedes up and to the left) and one
light (from the top left: roofs and left sides lit, fronts in half light,
contact shadows falling to the bottom right).

A construction is drawn from a list of parts (boxes with roofs, round
towers, walls, arches, piers, trees, sails) in its epoch's materials at an
upgrade level: 0 the scaffold (low walls in timber poles and planks), 1
built, 2 decorated (flags, awnings, flower boxes, banners, gilded tips).
The city generator places them on one coast; the puzzle pictures, cards,
icons and search items draw them larger through the same functions.

    picture, anchor = draw_construction('pier', 2, scale=1.0)

The picture is RGBA (PIL), `anchor` the pixel in it that stands on the
ground at the construction's origin.  Shapes are drawn at SS times the size
and reduced; there is no random source but seeded ones, so the same call
gives the same pixels.
"""

import math

import numpy
from PIL import Image, ImageDraw, ImageFilter

from make_controls import GOLD, GOLD_LIGHT, GOLD_DARK, PARCH, SHADOW, TEAL, TEAL_DARK, bounds

SS = 4
# Screen step of one unit of depth: back and to the left, up.
DEPTH = (-0.55, -0.38)

SKY_TOP = (92, 150, 214)
SKY_LOW = (226, 214, 188)
SEA_FAR = (90, 160, 186)
SEA_NEAR = (30, 96, 134)
HILLS = (120, 150, 160)
GRASS_BACK = (112, 150, 78)
GRASS_FRONT = (132, 162, 86)
SAND = (222, 200, 150)
FOAM = (236, 244, 240)
TIMBER = (128, 84, 48)
PLANK = (176, 132, 84)
GLASS = (44, 58, 82)
GLASS_LIT = (255, 214, 140)
LEAF = (70, 128, 60)
LEAF_LIGHT = (120, 176, 86)
BARK = (96, 64, 40)
WATER = (52, 124, 160)


def shade(colour, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in colour)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


class Epoch:
    """An epoch's materials: walls, roofs, the accent of its decorations and
    the ground its plinths are laid in."""

    def __init__(self, wall, roof, accent, ground, trim=None):
        self.wall, self.roof, self.accent, self.ground = wall, roof, accent, ground
        self.trim = trim or shade(wall, 0.8)


EPOCHS = [
    Epoch(wall=(156, 110, 70), roof=(200, 166, 96), accent=(190, 70, 50), ground=(170, 146, 104)),
    Epoch(wall=(180, 168, 146), roof=(86, 94, 112), accent=(34, 140, 150), ground=(168, 156, 136)),
    Epoch(wall=(164, 158, 146), roof=(172, 74, 54), accent=(56, 96, 190), ground=(160, 152, 138)),
    Epoch(wall=(166, 86, 62), roof=(72, 72, 88), accent=(50, 150, 90), ground=(150, 134, 120), trim=(236, 226, 206)),
    Epoch(wall=(234, 218, 182), roof=(198, 100, 64), accent=GOLD, ground=(206, 190, 160), trim=(206, 178, 124)),
    Epoch(wall=(238, 234, 224), roof=(112, 142, 172), accent=(132, 80, 172), ground=(214, 208, 196), trim=GOLD),
    Epoch(wall=(242, 238, 228), roof=GOLD, accent=TEAL, ground=(220, 214, 200), trim=TEAL_DARK),
]


def project(x, z, up):
    """A point x along the front, z deep and `up` high, on the screen."""
    return (x + DEPTH[0] * z, -up + DEPTH[1] * z)


# ------------------------------------------------------------------ parts --
#
# Each part is a dict: 'kind' and its measures in final pixels.  Boxes stand
# at (x, z) with width w (along the front), depth d and height h.


def box(x, z, w, d, h, roof='gable', rise=None, wall=None, roofc=None, windows=None, door=True, floors=None,
        arches=0, columns=0, chimney=False):
    return dict(kind='box', x=x, z=z, w=w, d=d, h=h, roof=roof, rise=rise if rise is not None else d * 0.45,
                wall=wall, roofc=roofc, windows=windows, door=door, floors=floors, arches=arches,
                columns=columns, chimney=chimney)


def tower(x, z, r, h, top='cone', rise=None, wall=None, roofc=None, windows=True):
    return dict(kind='tower', x=x, z=z, r=r, h=h, top=top, rise=rise if rise is not None else r * 2.2,
                wall=wall, roofc=roofc, windows=windows)


def pier(x, z, w, d, posts=5):
    return dict(kind='pier', x=x, z=z, w=w, d=d, posts=posts)


def tree(x, z, r, trunk=8):
    return dict(kind='tree', x=x, z=z, r=r, trunk=trunk)


def sails(x, z, up, r):
    return dict(kind='sails', x=x, z=z, up=up, r=r)


def crenels(x, z, w, d, h, wall=None):
    """A wall or tower top with battlements."""
    return dict(kind='crenels', x=x, z=z, w=w, d=d, h=h, wall=wall)


def water(x, z, w, d):
    """A strip of water below the ground (a canal, a pool)."""
    return dict(kind='water', x=x, z=z, w=w, d=d)


def footprint(parts):
    xs, zs = [], []
    for p in parts:
        if p['kind'] in ('box', 'pier', 'crenels', 'water'):
            xs += [p['x'], p['x'] + p['w']]
            zs += [p['z'], p['z'] + p['d']]
        elif p['kind'] in ('tower', 'tree'):
            r = p['r']
            xs += [p['x'] - r, p['x'] + r]
            zs += [p['z'] - r, p['z'] + r]
    return min(xs), min(zs), max(xs), max(zs)


# ---------------------------------------------------------------- drawing --

class Pen:
    """Collects the shapes of a picture in final pixels; `render` draws them
    at SS times the size in a picture that just holds them."""

    def __init__(self):
        self.ops = []

    def poly(self, points, colour, alpha=255):
        self.ops.append(('poly', [tuple(p) for p in points], tuple(colour) + (alpha,)))

    def ellipse(self, x0, y0, x1, y1, colour, alpha=255):
        self.ops.append(('ellipse', (x0, y0, x1, y1), tuple(colour) + (alpha,)))

    def line(self, points, width, colour, alpha=255):
        self.ops.append(('line', [tuple(p) for p in points], width, tuple(colour) + (alpha,)))

    def cut(self, points):
        """Makes the shape transparent again (openings: arches, gaps)."""
        self.ops.append(('poly', [tuple(p) for p in points], (0, 0, 0, 0)))

    def bounds(self):
        xs, ys = [], []
        for op in self.ops:
            if op[0] == 'ellipse':
                xs += [op[1][0], op[1][2]]
                ys += [op[1][1], op[1][3]]
            else:
                pad = op[2] / 2.0 if op[0] == 'line' else 0.0
                xs += [p[0] - pad for p in op[1]] + [p[0] + pad for p in op[1]]
                ys += [p[1] - pad for p in op[1]] + [p[1] + pad for p in op[1]]
        return min(xs), min(ys), max(xs), max(ys)

    def render(self, origin, size, scale=1.0):
        """The shapes with `origin` (final pixels) at the top left, in a
        picture of `size`, drawn `scale` times larger."""
        k = SS * scale
        big = Image.new('RGBA', (int(round(size[0] * SS)), int(round(size[1] * SS))), (0, 0, 0, 0))
        draw = ImageDraw.Draw(big)

        def at(p):
            return ((p[0] - origin[0]) * k, (p[1] - origin[1]) * k)

        for op in self.ops:
            if op[0] == 'poly':
                draw.polygon([at(p) for p in op[1]], fill=op[2])
            elif op[0] == 'ellipse':
                a, b = at(op[1][:2]), at(op[1][2:])
                draw.ellipse([a[0], a[1], b[0], b[1]], fill=op[2])
            else:
                points = [at(p) for p in op[1]]
                width = max(1, int(round(op[2] * k)))
                draw.line(points, fill=op[3], width=width)
                for p in (points[0], points[-1]):
                    draw.ellipse([p[0] - width / 2, p[1] - width / 2, p[0] + width / 2, p[1] + width / 2],
                                 fill=op[3])
        return reduce_picture(big, size)


def reduce_picture(big, size):
    """Averages SS x SS blocks, weighting colour by coverage so edges do not
    darken."""
    a = numpy.asarray(big, dtype=numpy.float32) / numpy.float32(255.0)
    w, h = int(round(size[0])), int(round(size[1]))
    a = a[:h * SS, :w * SS]
    premul = a[..., :3] * a[..., 3:]
    blocks = numpy.concatenate([premul, a[..., 3:]], axis=2).reshape(h, SS, w, SS, 4).mean(axis=(1, 3))
    alpha = blocks[..., 3:]
    rgb = numpy.where(alpha > 1e-6, blocks[..., :3] / numpy.maximum(alpha, 1e-6), 0.0)
    out = numpy.clip(numpy.concatenate([rgb, alpha], axis=2) * 255.0 + 0.5, 0, 255).astype(numpy.uint8)
    return Image.fromarray(out, 'RGBA')


def face(pen, corners, colour, alpha=255):
    pen.poly([project(*c) for c in corners], colour, alpha)


def draw_box(pen, p, epoch, level):
    x, z, w, d, h = p['x'], p['z'], p['w'], p['d'], p['h']
    wall = p['wall'] or epoch.wall
    roofc = p['roofc'] or epoch.roof
    full = h if level > 0 else max(6.0, h * 0.35)
    left, front = shade(wall, 1.06), shade(wall, 0.86)
    # Walls: the left side lit, the front in half light.
    face(pen, [(x, z, 0), (x, z + d, 0), (x, z + d, full), (x, z, full)], left)
    face(pen, [(x, z, 0), (x + w, z, 0), (x + w, z, full), (x, z, full)], front)
    if p['arches']:
        draw_arches(pen, p, full, level)
    if p['columns'] and level > 0:
        draw_columns(pen, p, epoch)
    if level == 0:
        face(pen, [(x, z, full), (x + w, z, full), (x + w, z + d, full), (x, z + d, full)], shade(wall, 0.7))
        scaffold(pen, x, z, w, d, h)
        return
    # A band under the eaves in the epoch's trim.
    band = min(3.0, h * 0.08)
    face(pen, [(x, z, h - band), (x + w, z, h - band), (x + w, z, h), (x, z, h)], shade(epoch.trim, 0.9))
    face(pen, [(x, z, h - band), (x, z + d, h - band), (x, z + d, h), (x, z, h)], epoch.trim)
    draw_windows(pen, p, epoch, level)
    if p['door']:
        door(pen, x + w / 2.0, z, min(10.0, w * 0.22), min(16.0, h * 0.45), level, epoch)
    draw_roof(pen, p, roofc, wall, epoch, level)
    if p['chimney']:
        cx, cz = x + w * 0.75, z + d * 0.5
        top = h + p['rise'] * 0.8
        face(pen, [(cx, cz, h), (cx + 5, cz, h), (cx + 5, cz, top), (cx, cz, top)], shade(wall, 0.7))
        face(pen, [(cx, cz, h), (cx, cz + 4, h), (cx, cz + 4, top), (cx, cz, top)], shade(wall, 0.85))


def draw_roof(pen, p, roofc, wall, epoch, level):
    x, z, w, d, h, rise = p['x'], p['z'], p['w'], p['d'], p['h'], p['rise']
    kind = p['roof']
    lit, half, dark = shade(roofc, 1.12), shade(roofc, 0.92), shade(roofc, 0.7)
    o = 2.0  # eaves overhang
    if kind == 'gable':
        mid = z + d / 2.0
        face(pen, [(x - o, mid, h + rise), (x + w + o, mid, h + rise), (x + w + o, z + d + o, h - 1),
                   (x - o, z + d + o, h - 1)], dark)
        face(pen, [(x, z, h), (x, z + d, h), (x, mid, h + rise)], shade(wall, 1.06))
        face(pen, [(x - o, z - o, h - 1), (x + w + o, z - o, h - 1), (x + w + o, mid, h + rise),
                   (x - o, mid, h + rise)], half)
        pen.line([project(x - o, mid, h + rise), project(x + w + o, mid, h + rise)], 1.2, lit)
        pen.line([project(x - o, z - o, h - 1), project(x - o, mid, h + rise)], 1.4, shade(roofc, 1.25))
    elif kind == 'front':
        mid = x + w / 2.0
        face(pen, [(mid, z, h + rise), (x + w + o, z - o, h - 1), (x + w + o, z + d + o, h - 1),
                   (mid, z + d + o, h + rise)], dark)
        face(pen, [(x, z, h), (x + w, z, h), (mid, z, h + rise)], shade(wall, 0.86))
        face(pen, [(x - o, z - o, h - 1), (mid, z - o, h + rise), (mid, z + d + o, h + rise),
                   (x - o, z + d + o, h - 1)], lit)
        pen.line([project(x - o, z - o, h - 1), project(mid, z - o, h + rise), project(x + w + o, z - o, h - 1)],
                 1.4, shade(roofc, 0.6))
        if epoch is EPOCHS[3] or level == 2:
            # A round window in the gable.
            cx, cy = project(mid, z, h + rise * 0.38)
            r = min(3.5, w * 0.08)
            pen.ellipse(cx - r, cy - r, cx + r, cy + r, GLASS_LIT if level == 2 else GLASS)
    elif kind in ('hip', 'pyramid'):
        # The ridge's ends (one apex for a pyramid), set in from the sides.
        reach = w / 2.0 - min(w, d) * 0.3 if kind == 'hip' else 0.0
        a, b = (x + w / 2.0 - reach, z + d / 2.0), (x + w / 2.0 + reach, z + d / 2.0)
        face(pen, [(x - o, z + d + o, h - 1), (a[0], a[1], h + rise), (b[0], b[1], h + rise),
                   (x + w + o, z + d + o, h - 1)], dark)
        face(pen, [(x - o, z - o, h - 1), (x - o, z + d + o, h - 1), (a[0], a[1], h + rise)], lit)
        face(pen, [(x - o, z - o, h - 1), (x + w + o, z - o, h - 1), (b[0], b[1], h + rise),
                   (a[0], a[1], h + rise)], half)
        if level == 2:
            finial(pen, *project(a[0], a[1], h + rise), epoch)
    elif kind == 'dome':
        cx, cz = x + w / 2.0, z + d / 2.0
        drum = min(w, d) * 0.18
        face(pen, [(x, z, h), (x + w, z, h), (x + w, z + d, h), (x, z + d, h)], shade(wall, 1.1))
        dome(pen, cx, cz, min(w, d) * 0.42, h, drum, roofc, wall, epoch, level)
    elif kind == 'flat':
        face(pen, [(x, z, h), (x + w, z, h), (x + w, z + d, h), (x, z + d, h)], shade(wall, 1.14))
        face(pen, [(x, z, h), (x + w, z, h), (x + w, z, h + 3), (x, z, h + 3)], shade(epoch.trim, 0.9))
        face(pen, [(x, z, h), (x, z + d, h), (x, z + d, h + 3), (x, z, h + 3)], epoch.trim)
    elif kind == 'garden':
        face(pen, [(x, z, h), (x + w, z, h), (x + w, z + d, h), (x, z + d, h)], LEAF)
        for i in range(int(w // 12) + 1):
            for j in range(max(1, int(d // 12))):
                bush(pen, x + 6 + i * 12, z + 6 + j * 12, h, 6.0, level)
        face(pen, [(x, z, h), (x + w, z, h), (x + w, z, h + 2), (x, z, h + 2)], shade(epoch.trim, 0.9))


def dome(pen, cx, cz, r, base, drum, roofc, wall, epoch, level):
    bx, by = project(cx, cz, base)
    # The drum, then the dome as the upper half of an ellipse, lit top left.
    pen.poly([(bx - r, by), (bx - r, by - drum), (bx + r, by - drum), (bx + r, by)], shade(wall, 0.9))
    pen.poly([(bx - r, by), (bx - r, by - drum), (bx - r * 0.2, by - drum), (bx - r * 0.2, by)], shade(wall, 1.05))
    top = by - drum
    pen.ellipse(bx - r, top - r * 1.05, bx + r, top + r * 0.3, shade(roofc, 0.78))
    pen.ellipse(bx - r * 0.92, top - r * 1.0, bx + r * 0.55, top + r * 0.1, roofc)
    pen.ellipse(bx - r * 0.7, top - r * 0.9, bx - r * 0.05, top - r * 0.35, shade(roofc, 1.25))
    pen.poly([(bx - r - 1, top), (bx + r + 1, top), (bx + r + 1, top + r * 0.32), (bx - r - 1, top + r * 0.32)],
             shade(wall, 0.9))
    pen.line([(bx - r - 1, top), (bx + r + 1, top)], 1.5, epoch.trim)
    lantern_y = top - r * 1.05
    pen.poly([(bx - 2.5, lantern_y + 1), (bx - 2.5, lantern_y - 5), (bx + 2.5, lantern_y - 5), (bx + 2.5, lantern_y + 1)],
             shade(wall, 0.95))
    if level == 2:
        finial(pen, bx, lantern_y - 5, epoch)


def finial(pen, x, y, epoch):
    pen.line([(x, y), (x, y - 7)], 1.2, GOLD_DARK)
    pen.ellipse(x - 2.2, y - 10, x + 2.2, y - 5.6, GOLD)
    pen.ellipse(x - 1.2, y - 9.4, x + 0.4, y - 7.8, GOLD_LIGHT)


def door(pen, cx, z, w, h, level, epoch):
    x0, x1 = cx - w / 2.0, cx + w / 2.0
    pts = [project(x0, z, 0), project(x0, z, h - w / 2.0)]
    for i in range(9):
        a = math.pi - math.pi * i / 8.0
        pts.append(project(cx + math.cos(a) * w / 2.0, z, h - w / 2.0 + math.sin(a) * w / 2.0))
    pts += [project(x1, z, 0)]
    pen.poly(pts, shade(TIMBER, 0.6))
    if level == 2:
        # An awning over the door in the epoch's colour.
        ax0, ax1 = x0 - 3, x1 + 3
        y = h + 1
        pen.poly([project(ax0, z, y + 3), project(ax1, z, y + 3), project(ax1 + 1, z - 5, y - 2),
                  project(ax0 - 1, z - 5, y - 2)], epoch.accent)
        for i in range(4):
            sx = ax0 + (ax1 - ax0) * (i + 0.5) / 4.0
            pen.line([project(sx, z - 1, y + 2), project(sx, z - 5, y - 2)], 1.0, shade(epoch.accent, 1.3))


def draw_windows(pen, p, epoch, level):
    x, z, w, d, h = p['x'], p['z'], p['w'], p['d'], p['h']
    if p['windows'] is False:
        return
    floors = p['floors'] or max(1, int((h - 8) // 18))
    ww, wh = 5.0, 8.0
    glass = GLASS_LIT if level == 2 else GLASS
    for f in range(floors):
        y0 = 8 + f * (h - 10) / floors + ((h - 10) / floors - wh) * 0.55
        if p['door'] and f == 0:
            columns = [c for c in window_columns(w, ww) if abs(c + ww / 2 - w / 2) > 9]
        else:
            columns = window_columns(w, ww)
        for cx in columns if not p['columns'] else []:
            window(pen, [(x + cx, z, y0), (x + cx + ww, z, y0), (x + cx + ww, z, y0 + wh), (x + cx, z, y0 + wh)],
                   glass, epoch, level and f == 0)
        for cz in window_columns(d, ww * 0.8):
            window(pen, [(x, z + cz, y0), (x, z + cz + ww * 0.8, y0), (x, z + cz + ww * 0.8, y0 + wh),
                         (x, z + cz, y0 + wh)], glass, epoch, False)


def window_columns(length, size):
    count = max(1, int((length - 6) // 13))
    step = length / (count + 1.0)
    return [step * (i + 1) - size / 2.0 for i in range(count)]


def window(pen, corners, glass, epoch, flower_box):
    pts = [project(*c) for c in corners]
    pen.poly([(px + 0.8, py + 0.8) for px, py in pts], shade(SHADOW, 1.0), 90)
    pen.poly(pts, glass)
    top = [pts[2], pts[3]]
    pen.line(top, 1.0, shade(epoch.trim, 1.1))
    if flower_box == 2:
        (ax, ay), (bx, by) = pts[0], pts[1]
        pen.poly([(ax - 1, ay + 0.5), (bx + 1, by + 0.5), (bx + 1, by + 2.5), (ax - 1, ay + 2.5)], shade(TIMBER, 0.9))
        for i in range(3):
            fx = ax + (bx - ax) * (i + 0.5) / 3.0
            pen.ellipse(fx - 1.2, ay - 1.0, fx + 1.2, ay + 1.4, epoch.accent if i % 2 == 0 else LEAF_LIGHT)


def draw_arches(pen, p, full, level):
    """Arched openings through the front of a box (a bridge, an aqueduct, a
    loggia); the scaffold shows them as the piers' feet."""
    x, z, w, h, n = p['x'], p['z'], p['w'], p['h'], p['arches']
    span = w / n
    pier_w = span * 0.22
    open_h = min(h * 0.72, full) if level > 0 else full
    for i in range(n):
        a0, a1 = x + i * span + pier_w / 2.0, x + (i + 1) * span - pier_w / 2.0
        r = (a1 - a0) / 2.0
        spring = min(open_h - r, h * 0.72 - r)
        pts = [project(a0, z, 0)]
        if spring > 0:
            pts.append(project(a0, z, spring))
            for k in range(11):
                ang = math.pi - math.pi * k / 10.0
                pts.append(project(a0 + r + math.cos(ang) * r, z, spring + math.sin(ang) * r))
        else:
            pts.append(project(a0, z, open_h))
            pts.append(project(a1, z, open_h))
        pts.append(project(a1, z, 0))
        pen.cut(pts)
        # The inside of the arch: the left pier's side in shadow.
        pen.poly([pts[0], pts[1], (pts[1][0] + 2.5, pts[1][1] - 1), (pts[0][0] + 2.5, pts[0][1])],
                 shade(p['wall'] or (150, 140, 130), 0.55), 200)


def draw_columns(pen, p, epoch):
    x, z, w, h, n = p['x'], p['z'], p['w'], p['h'], p['columns']
    wall = p['wall'] or epoch.wall
    # A portico: the front wall set back in shadow, columns and a pediment.
    face(pen, [(x, z, 0), (x + w, z, 0), (x + w, z, h), (x, z, h)], shade(wall, 0.62))
    step = w / n
    for i in range(n):
        cx = x + step * (i + 0.5)
        r = min(3.2, step * 0.22)
        x0, y0 = project(cx - r, z, 0)
        x1, y1 = project(cx + r, z, h - 2)
        pen.poly([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], shade(wall, 0.95))
        pen.poly([(x0, y0), (x0, y1), (x0 + r * 0.9, y1), (x0 + r * 0.9, y0)], shade(wall, 1.12))
        pen.poly([(x0 - 1, y1), (x1 + 1, y1), (x1 + 1, y1 + 2), (x0 - 1, y1 + 2)], shade(wall, 1.05))


def scaffold(pen, x, z, w, d, h):
    """Timber poles at the corners and along the walls, planks at each
    storey, a ladder."""
    for px, pz in ((x, z), (x + w, z), (x, z + d)) + tuple((x + w * t, z) for t in (0.33, 0.66)):
        pen.line([project(px, pz, 0), project(px, pz, h + 4)], 1.6, TIMBER)
    pen.line([project(x, z + d * 0.5, 0), project(x, z + d * 0.5, h + 4)], 1.4, shade(TIMBER, 1.1))
    level = 12.0
    while level < h + 2:
        pen.line([project(x - 1, z - 1, level), project(x + w + 1, z - 1, level)], 2.2, PLANK)
        pen.line([project(x - 1, z - 1, level), project(x - 1, z + d, level)], 2.0, shade(PLANK, 1.1))
        level += 16.0
    # Braces across the front.
    pen.line([project(x, z, 2), project(x + w * 0.33, z, min(h, 28))], 1.0, TIMBER)
    pen.line([project(x + w * 0.66, z, 2), project(x + w, z, min(h, 28))], 1.0, TIMBER)
    # Building stones and a crate at the foot.
    bx, by = project(x + w + 4, z - 6, 0)
    pen.poly([(bx, by), (bx + 8, by), (bx + 8, by - 6), (bx, by - 6)], shade(PLANK, 0.8))
    pen.poly([(bx - 3, by - 6), (bx + 5, by - 6), (bx + 8, by - 6), (bx, by - 6)], PLANK)
    pen.ellipse(bx - 10, by - 5, bx - 2, by + 1, (170, 164, 150))


def draw_tower(pen, p, epoch, level):
    wall = p['wall'] or epoch.wall
    roofc = p['roofc'] or epoch.roof
    cx, cy = project(p['x'], p['z'], 0)
    r, h = p['r'], p['h']
    full = h if level > 0 else max(8.0, h * 0.3)
    e = r * 0.36
    pen.ellipse(cx - r, cy - e, cx + r, cy + e, shade(wall, 0.8))
    pen.poly([(cx - r, cy), (cx - r, cy - full), (cx + r, cy - full), (cx + r, cy)], shade(wall, 0.82))
    pen.poly([(cx - r, cy), (cx - r, cy - full), (cx - r * 0.1, cy - full), (cx - r * 0.1, cy)], shade(wall, 1.04))
    pen.ellipse(cx - r, cy - e, cx - r * 0.1, cy + e, shade(wall, 1.04))
    pen.poly([(cx - r * 0.1, cy), (cx - r * 0.1, cy - full), (cx + r * 0.35, cy - full), (cx + r * 0.35, cy)],
             shade(wall, 0.94))
    if level == 0:
        pen.ellipse(cx - r, cy - full - e, cx + r, cy - full + e, shade(wall, 0.7))
        for t in (-1.0, -0.3, 0.4, 1.0):
            pen.line([(cx + r * t, cy + 1), (cx + r * t, cy - h - 4)], 1.6, TIMBER)
        y = cy - 12
        while y > cy - h:
            pen.line([(cx - r - 2, y), (cx + r + 2, y)], 2.2, PLANK)
            y -= 16
        return
    if p['windows']:
        y = cy - 14
        while y > cy - h + 10:
            for t in (-0.45, 0.15):
                wx = cx + r * t
                pen.poly([(wx, y), (wx + 4, y), (wx + 4, y - 7), (wx, y - 7)], GLASS_LIT if level == 2 else GLASS)
            y -= 20
    top = cy - h
    pen.ellipse(cx - r - 1.5, top - e - 1, cx + r + 1.5, top + e + 1, shade(epoch.trim, 1.0))
    kind, rise = p['top'], p['rise']
    if kind == 'cone':
        pen.poly([(cx - r - 2, top), (cx, top - rise), (cx + r + 2, top)], shade(roofc, 0.8))
        pen.poly([(cx - r - 2, top), (cx, top - rise), (cx - r * 0.15, top)], shade(roofc, 1.12))
        pen.ellipse(cx - r - 2, top - 2, cx + r + 2, top + e * 0.8, shade(roofc, 0.72))
        if level == 2:
            flag(pen, cx, top - rise, epoch)
    elif kind == 'dome':
        dome(pen, p['x'], p['z'], r, h, 0.0, roofc, wall, epoch, level)
    elif kind == 'crenels':
        pen.ellipse(cx - r, top - e, cx + r, top + e, shade(wall, 0.6))
        for t in (-0.85, -0.45, -0.05, 0.35, 0.75):
            bx = cx + r * t
            pen.poly([(bx, top + 1), (bx, top - 5), (bx + r * 0.22, top - 5), (bx + r * 0.22, top + 1)],
                     shade(wall, 1.0 if t < 0 else 0.85))
        if level == 2:
            flag(pen, cx, top - 5, epoch)
    elif kind == 'lamp':
        pen.poly([(cx - r * 0.6, top), (cx - r * 0.6, top - 12), (cx + r * 0.6, top - 12), (cx + r * 0.6, top)],
                 GLASS_LIT)
        pen.poly([(cx - r * 0.8, top - 12), (cx, top - 12 - r), (cx + r * 0.8, top - 12)], shade(roofc, 0.9))
        if level == 2:
            glow_ring(pen, cx, top - 6, r * 1.8)
            finial(pen, cx, top - 12 - r, epoch)


def glow_ring(pen, cx, cy, r):
    for k, a in ((1.0, 50), (0.7, 80), (0.45, 120)):
        pen.ellipse(cx - r * k, cy - r * k * 0.7, cx + r * k, cy + r * k * 0.7, GLASS_LIT, a)


def flag(pen, x, y, epoch):
    pen.line([(x, y + 1), (x, y - 14)], 1.2, shade(TIMBER, 0.7))
    pen.poly([(x + 0.5, y - 14), (x + 11, y - 11), (x + 0.5, y - 8)], epoch.accent)
    pen.poly([(x + 0.5, y - 14), (x + 11, y - 11), (x + 0.5, y - 12)], shade(epoch.accent, 1.3))


def bush(pen, x, z, up, r, level):
    cx, cy = project(x, z, up)
    pen.ellipse(cx - r, cy - r * 1.6, cx + r, cy + r * 0.2, LEAF)
    pen.ellipse(cx - r * 0.8, cy - r * 1.55, cx + r * 0.2, cy - r * 0.6, LEAF_LIGHT)
    if level == 2:
        pen.ellipse(cx + r * 0.1, cy - r * 0.9, cx + r * 0.6, cy - r * 0.4, (236, 120, 150))


def draw_tree(pen, p, level):
    cx, cy = project(p['x'], p['z'], 0)
    r = p['r'] if level > 0 else p['r'] * 0.5
    trunk = p['trunk'] if level > 0 else p['trunk'] * 0.6
    pen.line([(cx, cy), (cx, cy - trunk - r * 0.5)], 2.4, BARK)
    top = cy - trunk - r
    pen.ellipse(cx - r, top - r, cx + r, top + r, LEAF)
    pen.ellipse(cx - r * 0.85, top - r * 0.95, cx + r * 0.3, top + r * 0.1, LEAF_LIGHT)
    if level == 2:
        for a in (0.3, 1.9, 3.6, 5.0):
            fx, fy = cx + math.cos(a) * r * 0.6, top + math.sin(a) * r * 0.6
            pen.ellipse(fx - 1.5, fy - 1.5, fx + 1.5, fy + 1.5, (246, 206, 96))


def draw_pier(pen, p, epoch, level):
    x, z, w, d = p['x'], p['z'], p['w'], p['d']
    deck = 6.0
    posts = p['posts'] if level > 0 else max(2, p['posts'] // 2)
    for i in range(posts):
        px = x + 2 + (w - 4) * i / max(1, posts - 1)
        for pz in (z, z + d):
            a, b = project(px, pz, -6), project(px, pz, deck + (4 if level == 2 else 0))
            pen.line([a, b], 2.2, shade(TIMBER, 0.8))
    length = w if level > 0 else w * 0.5
    face(pen, [(x, z, deck), (x + length, z, deck), (x + length, z + d, deck), (x, z + d, deck)], PLANK)
    for i in range(int(length // 5)):
        px = x + i * 5
        pen.line([project(px, z, deck), project(px, z + d, deck)], 0.6, shade(PLANK, 0.78))
    face(pen, [(x, z, deck - 2), (x + length, z, deck - 2), (x + length, z, deck), (x, z, deck)], shade(PLANK, 0.7))
    if level == 2:
        for i in range(posts):
            px = x + 2 + (w - 4) * i / max(1, posts - 1)
            lx, ly = project(px, z, deck + 4)
            pen.ellipse(lx - 1.6, ly - 2.5, lx + 1.6, ly + 0.5, GLASS_LIT)
        pen.line([project(x + 2, z, deck + 3), project(x + w - 2, z, deck + 3)], 0.8, shade(TIMBER, 0.6))


def draw_crenels(pen, p, epoch, level):
    x, z, w, d, h = p['x'], p['z'], p['w'], p['d'], p['h']
    wall = p['wall'] or epoch.wall
    full = h if level > 0 else h * 0.4
    face(pen, [(x, z, 0), (x, z + d, 0), (x, z + d, full), (x, z, full)], shade(wall, 1.06))
    face(pen, [(x, z, 0), (x + w, z, 0), (x + w, z, full), (x, z, full)], shade(wall, 0.86))
    face(pen, [(x, z, full), (x + w, z, full), (x + w, z + d, full), (x, z + d, full)], shade(wall, 0.72))
    if level == 0:
        scaffold(pen, x, z, w, d, h)
        return
    # Stone courses, then the merlons along the front.
    for k in range(1, int(h // 8)):
        pen.line([project(x, z, k * 8), project(x + w, z, k * 8)], 0.6, shade(wall, 0.74))
    n = max(2, int(w // 9))
    for i in range(n):
        mx = x + i * w / n
        face(pen, [(mx, z, h), (mx + w / n * 0.55, z, h), (mx + w / n * 0.55, z, h + 5), (mx, z, h + 5)],
             shade(wall, 0.92))
        face(pen, [(mx, z, h + 5), (mx + w / n * 0.55, z, h + 5), (mx + w / n * 0.55, z + 2, h + 5), (mx, z + 2, h + 5)],
             shade(wall, 1.14))
    if level == 2:
        for i in range(1, n, 3):
            mx = x + (i + 0.3) * w / n
            bx, by = project(mx, z, h - 3)
            pen.poly([(bx, by), (bx + 5, by), (bx + 5, by + 12), (bx + 2.5, by + 9), (bx, by + 12)], epoch.accent)


def draw_sails(pen, p, level):
    if level == 0:
        return
    cx, cy = project(p['x'], p['z'], p['up'])
    r = p['r']
    for k in range(4):
        a = math.radians(35 + 90 * k)
        ex, ey = cx + math.cos(a) * r, cy + math.sin(a) * r
        nx, ny = -math.sin(a) * r * 0.16, math.cos(a) * r * 0.16
        pen.line([(cx, cy), (ex, ey)], 1.6, shade(TIMBER, 0.8))
        sail = (240, 232, 212) if level == 1 else (244, 236, 216)
        pen.poly([(cx + (ex - cx) * 0.25, cy + (ey - cy) * 0.25), (ex, ey), (ex + nx, ey + ny),
                  (cx + (ex - cx) * 0.25 + nx, cy + (ey - cy) * 0.25 + ny)], sail)
    pen.ellipse(cx - 2.5, cy - 2.5, cx + 2.5, cy + 2.5, shade(TIMBER, 0.6))


def draw_water(pen, p):
    x, z, w, d = p['x'], p['z'], p['w'], p['d']
    face(pen, [(x, z, 0), (x + w, z, 0), (x + w, z + d, 0), (x, z + d, 0)], WATER)
    face(pen, [(x, z, 0), (x, z + d, 0), (x, z + d, -4), (x, z, -4)], shade(WATER, 0.7))
    for k in range(2):
        zz = z + d * (0.3 + 0.4 * k)
        pen.line([project(x + w * 0.2, zz, 0), project(x + w * 0.6, zz, 0)], 0.8, shade(WATER, 1.4))


DRAWERS = {
    'box': draw_box,
    'tower': draw_tower,
    'pier': draw_pier,
    'crenels': draw_crenels,
}


def decorate(pen, parts, epoch):
    """Upgrade 2's banner on the largest front and bushes at the corners."""
    boxes = [p for p in parts if p['kind'] == 'box' and not p['columns'] and not p['arches']]
    if boxes:
        big = max(boxes, key=lambda p: p['w'] * p['h'])
        if big['h'] >= 36:
            bx = big['x'] + big['w'] * 0.2
            y0 = big['h'] - 6
            pen.poly([project(bx, big['z'], y0), project(bx + 6, big['z'], y0), project(bx + 6, big['z'], y0 - 18),
                      project(bx + 3, big['z'], y0 - 14), project(bx, big['z'], y0 - 18)], epoch.accent)
            pen.line([project(bx, big['z'], y0 - 2), project(bx + 6, big['z'], y0 - 2)], 1.0, GOLD)
        for p in boxes:
            if p['roof'] == 'gable':
                flag(pen, *project(p['x'] + p['w'] * 0.85, p['z'] + p['d'] / 2.0, p['h'] + p['rise']), epoch)
                break
            if p['roof'] == 'front':
                flag(pen, *project(p['x'] + p['w'] / 2.0, p['z'], p['h'] + p['rise']), epoch)
                break
    x0, z0, x1, z1 = footprint(parts)
    bush(pen, x1 + 3, z0 - 3, 0, 4.5, 2)
    bush(pen, x0 - 3, z0 - 2, 0, 4.0, 2)


def ground_plinth(pen, parts, epoch):
    x0, z0, x1, z1 = footprint(parts)
    m = 5.0
    face(pen, [(x0 - m, z0 - m, 0), (x1 + m, z0 - m, 0), (x1 + m, z1 + m, 0), (x0 - m, z1 + m, 0)],
         epoch.ground, 235)
    face(pen, [(x0 - m, z0 - m, 0), (x1 + m, z0 - m, 0), (x1 + m, z0 - m, -2), (x0 - m, z0 - m, -2)],
         shade(epoch.ground, 0.7), 235)


def construction_pen(parts, epoch, level, plinth=True):
    pen = Pen()
    if plinth:
        ground_plinth(pen, parts, epoch)
    for p in parts:
        if p['kind'] == 'water':
            draw_water(pen, p)
    # Back to front: parts further back (larger z) first, then by height.
    order = sorted((p for p in parts if p['kind'] not in ('water', 'sails', 'tree')),
                   key=lambda p: (-(p['z'] + p.get('d', p.get('r', 0)) * 0.5), p['x']))
    for p in order:
        DRAWERS[p['kind']](pen, p, epoch, level)
    for p in parts:
        if p['kind'] == 'sails':
            draw_sails(pen, p, level)
        elif p['kind'] == 'tree':
            draw_tree(pen, p, level)
    if level == 2:
        decorate(pen, parts, epoch)
    return pen


def contact_shadow(picture, strength=0.35):
    """A soft shadow of the shape's lower part, thrown to the bottom right,
    under the picture."""
    alpha = picture.getchannel('A')
    w, h = picture.size
    mask = Image.new('L', (w, h), 0)
    mask.paste(alpha, (5, 3))
    mask = mask.filter(ImageFilter.GaussianBlur(2.5))
    shadow = Image.new('RGBA', (w, h), SHADOW + (0,))
    shadow.putalpha(mask.point(lambda v: int(v * strength)))
    return Image.alpha_composite(shadow, picture)


def vertical_light(picture):
    """Gentle gradient over the picture: lighter at the top, a breath of
    shade at the foot."""
    a = numpy.asarray(picture, dtype=numpy.float64)
    h = a.shape[0]
    t = numpy.linspace(1.06, 0.9, h)[:, None, None]
    a[..., :3] = numpy.clip(a[..., :3] * t, 0, 255)
    return Image.fromarray(a.astype(numpy.uint8), 'RGBA')


def draw_parts(parts, epoch, level, scale=1.0, margin=8, plinth=True, bounds=None):
    """The parts drawn at `level`, and the ground origin's pixel in the
    picture.  `bounds` (final pixels around the origin) fixes the picture's
    extent, so several levels line up."""
    pen = construction_pen(parts, epoch, level, plinth)
    x0, y0, x1, y1 = bounds or pen.bounds()
    origin = (x0 - margin, y0 - margin)
    size = ((x1 - x0 + 2 * margin) * scale, (y1 - y0 + 2 * margin) * scale)
    size = (int(math.ceil(size[0])), int(math.ceil(size[1])))
    picture = pen.render(origin, size, scale)
    picture = contact_shadow(vertical_light(picture))
    anchor = (-origin[0] * scale, -origin[1] * scale)
    return picture, anchor


def construction_bounds(parts, epoch):
    """The extent every level of the parts fits in."""
    boxes = [construction_pen(parts, epoch, level).bounds() for level in (0, 1, 2)]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def highlight(pictures, rim=3):
    """The construction's outline glowing: the union of its levels' shapes,
    widened, washed in warm light with a bright rim."""
    alpha = numpy.max([numpy.asarray(p.getchannel('A'), dtype=numpy.float64) for p in pictures], axis=0)
    solid = Image.fromarray(numpy.where(alpha > 100, 255, 0).astype(numpy.uint8), 'L')
    wide = solid.filter(ImageFilter.MaxFilter(2 * rim + 1))
    glow_ = numpy.asarray(wide.filter(ImageFilter.GaussianBlur(rim * 0.8)), dtype=numpy.float64) / 255.0
    inside = numpy.asarray(solid.filter(ImageFilter.GaussianBlur(0.8)), dtype=numpy.float64) / 255.0
    edge = numpy.clip(glow_ - inside * 0.85, 0.0, 1.0)
    a = numpy.clip(edge * 1.6 + inside * 0.22, 0.0, 1.0)
    colour = numpy.empty(alpha.shape + (3,))
    t = numpy.clip(edge * 1.4, 0, 1)[..., None]
    colour[:] = numpy.asarray(GOLD_LIGHT, dtype=numpy.float64) * t + numpy.asarray(PARCH, dtype=numpy.float64) * (1 - t)
    out = numpy.concatenate([colour, a[..., None] * 255.0], axis=2)
    return Image.fromarray(numpy.clip(out + 0.5, 0, 255).astype(numpy.uint8), 'RGBA')


# ------------------------------------------------------------ the coast --

def coast(w, h, horizon, shore, hills, seed=7):
    """Sky, the far sea, the hills and the land of the headland, its beach
    and the near bay.  `shore(x)` is the coastline's y, `hills(x)` the
    land's top edge; returns an RGB picture."""
    rng = numpy.random.RandomState(seed)
    ys = numpy.arange(h)[:, None].astype(numpy.float64)
    xs = numpy.arange(w)[None, :].astype(numpy.float64)
    out = numpy.zeros((h, w, 3))

    def blend(mask, colour):
        m = numpy.broadcast_to(numpy.clip(mask, 0, 1), out.shape[:2])
        box = bounds(m > 0)
        if box is None:
            return
        m = m[box][..., None]
        region = out[box]
        region[...] = region * (1 - m) + numpy.asarray(colour, dtype=numpy.float64) * m

    def gradient(y0, y1, c0, c1):
        t = numpy.clip((ys - y0) / max(1.0, y1 - y0), 0, 1)[..., None]
        return numpy.asarray(c0, dtype=numpy.float64) * (1 - t) + numpy.asarray(c1, dtype=numpy.float64) * t

    out[:] = gradient(0, horizon, SKY_TOP, SKY_LOW) * numpy.ones((1, w, 1))
    # Soft clouds, lit from the left.
    for k in range(7):
        cx, cy = rng.uniform(0, w), rng.uniform(horizon * 0.15, horizon * 0.6)
        rx, ry = rng.uniform(60, 140) * w / 1024.0, rng.uniform(10, 22) * max(0.5, w / 1024.0)
        d = ((xs - cx) / rx) ** 2 + ((ys - cy) / ry) ** 2
        blend(numpy.clip(1.3 - d, 0, 1) * 0.55, (250, 246, 236))
        blend(numpy.clip(1.0 - (((xs - cx - rx * 0.3) / rx) ** 2 + ((ys - cy - ry * 0.5) / ry) ** 2), 0, 1) * 0.25,
              (200, 206, 218))
    sea = ys >= horizon
    blend(sea * 1.0, (0, 0, 0))
    out[:] = numpy.where(sea[..., None], gradient(horizon, h, SEA_FAR, SEA_NEAR), out)
    # Glints on the water, longer nearer.
    glints = Image.new('L', (w, h), 0)
    draw = ImageDraw.Draw(glints)
    for k in range(260):
        gx, gy = rng.uniform(0, w), rng.uniform(horizon + 2, h)
        length = 4 + (gy - horizon) / h * 18
        draw.line([(gx - length, gy), (gx + length, gy)], fill=90, width=1)
    blend(numpy.asarray(glints, dtype=numpy.float64) / 255.0 * sea, FOAM)
    # Far hills, then the land between its top edge and the shore.
    far = numpy.array([hills(x) - 26 - 12 * math.sin(x / 57.0) for x in range(w)])[None, :]
    blend(numpy.clip((ys - far) * 0.5, 0, 1) * (ys < horizon + 30), mix(HILLS, SKY_LOW, 0.25))
    top = numpy.array([hills(x) for x in range(w)])[None, :]
    line = numpy.array([shore(x) for x in range(w)])[None, :]
    land = numpy.clip(ys - top + 0.5, 0, 1) * numpy.clip(line - ys + 0.5, 0, 1)
    grass = gradient(top.min(), line.max(), GRASS_BACK, GRASS_FRONT)
    texture = 1.0 + (rng.uniform(-1, 1, (h, w)) * 0.035)[..., None]
    # Meadow: soft patches of lighter and darker grass, never stripes.
    patches = numpy.asarray(Image.fromarray((rng.uniform(0, 255, (h // 24 + 2, w // 24 + 2))).astype(numpy.uint8))
                            .resize((w, h), Image.BICUBIC).filter(ImageFilter.GaussianBlur(6)), dtype=numpy.float64)
    fields = 1.0 + (patches / 255.0 - 0.5)[..., None] * 0.12
    m = land[..., None]
    out[:] = out * (1 - m) + numpy.clip(grass * texture * fields, 0, 255) * m
    # The hills' lit ridge and the beach.
    blend(numpy.clip(1 - numpy.abs(ys - top - 2) / 3.0, 0, 1) * 0.5 * (land > 0), (170, 196, 120))
    beach = numpy.clip(1 - (line - ys) / 14.0, 0, 1) * land
    blend(beach, SAND)
    foam = numpy.clip(1 - numpy.abs(ys - line - 2) / 2.5, 0, 1) * (ys > line)
    blend(foam * 0.8, FOAM)
    wet = numpy.clip(1 - (ys - line) / 18.0, 0, 1) * (ys > line)
    blend(wet * 0.35, (120, 180, 190))
    return Image.fromarray(numpy.clip(out + 0.5, 0, 255).astype(numpy.uint8), 'RGB')


def plot(name):
    """The ground a construction will stand on, as four screen points around
    its ground origin (its plinth's outline, a little larger)."""
    x0, z0, x1, z1 = footprint(CONSTRUCTIONS[name][1])
    m = 8.0
    return [project(x, z, 0) for x, z in ((x0 - m, z0 - m), (x1 + m, z0 - m), (x1 + m, z1 + m), (x0 - m, z1 + m))]


PATH = (206, 186, 138)
PATH_EDGE = (150, 132, 92)
EARTH = (178, 150, 108)
KERB = (214, 204, 182)


def land(picture, plots, shore, hills, seed=11):
    """The headland as land to build on, over the coast picture: a stream
    running down to the bay, a road winding up from the beach with lanes to
    every plot, the plots of packed earth in stone kerbs where the
    constructions will stand, and trees on the ground left free.  `plots`
    are lists of screen points (see `plot`); returns an RGBA picture."""
    rng = numpy.random.RandomState(seed)
    w, h = picture.size
    k = 2
    layer = Image.new('RGBA', (w * k, h * k), (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    free = Image.new('L', (w, h), 255)
    taken = ImageDraw.Draw(free)

    def at(points):
        return [(x * k, y * k) for x, y in points]

    def curve(points, steps=16):
        """A smooth line through `points` (Catmull-Rom)."""
        out = []
        p = [points[0]] + list(points) + [points[-1]]
        for i in range(1, len(p) - 2):
            for t in numpy.linspace(0, 1, steps, endpoint=False):
                t2, t3 = t * t, t * t * t
                out.append(tuple(0.5 * (2 * p[i][j] + (-p[i - 1][j] + p[i + 1][j]) * t +
                                        (2 * p[i - 1][j] - 5 * p[i][j] + 4 * p[i + 1][j] - p[i + 2][j]) * t2 +
                                        (-p[i - 1][j] + 3 * p[i][j] - 3 * p[i + 1][j] + p[i + 2][j]) * t3)
                                 for j in (0, 1)))
        return out + [points[-1]]

    # The stream, from a spring under the hills' ridge to the bay.
    stream = curve([(560, hills(560) + 12), (575, 380), (548, 440), (566, 500), (540, 560), (552, 620),
                    (530, shore(530) + 6)])
    for width, colour in ((9, shade(WATER, 0.7)), (6, WATER), (2, mix(WATER, FOAM, 0.5))):
        draw.line(at(stream), fill=colour + (255,), width=width * k, joint='curve')
    taken.line(stream, fill=0, width=26)
    # The road up from the beach, and a lane to each plot's front.
    road = curve([(300, shore(300) - 6), (320, 640), (380, 590), (420, 520), (520, 470), (640, 430), (760, 390),
                  (880, 360), (990, hills(990) + 30)])
    # Along the shore and under the ridge, roads the main one joins.
    coast_road = curve([(x, shore(x) - 40 + 6 * math.sin(x / 70.0)) for x in range(10, w, 60)])
    ridge_road = curve([(x, hills(x) + 64 + 5 * math.sin(x / 50.0)) for x in range(10, w, 60)])
    roads = [road, coast_road, ridge_road]
    # Plots on the water (piers, quays) are not laid on the land.
    plots = [q for q in plots if sum(y for _, y in q) / 4.0 < shore(sum(x for x, _ in q) / 4.0) - 4]
    centres = [(sum(x for x, _ in q) / 4.0, max(y for _, y in q)) for q in plots]
    lanes = []
    for cx, cy in centres:
        nearest = min((p for r in roads for p in r), key=lambda p: (p[0] - cx) ** 2 + (p[1] - cy) ** 2)
        if (nearest[0] - cx) ** 2 + (nearest[1] - cy) ** 2 < 70 ** 2:
            lanes.append([(cx, cy - 2), nearest])
    for width, colour in ((12, PATH_EDGE), (9, PATH)):
        for r in roads:
            draw.line(at(r), fill=colour + (255,), width=(width if r is road else width - 2) * k, joint='curve')
        for lane in lanes:
            draw.line(at(lane), fill=colour + (255,), width=(width - 5) * k)
    # Cobbles on the roads: a few darker dots.
    for x, y in [p for r in roads for p in r[::2]]:
        for _ in range(2):
            dx, dy = rng.uniform(-3.5, 3.5, 2)
            draw.ellipse([(x + dx - 1) * k, (y + dy - 0.7) * k, (x + dx + 1) * k, (y + dy + 0.7) * k],
                         fill=PATH_EDGE + (160,))
    for r in roads:
        taken.line(r, fill=0, width=30)
    for lane in lanes:
        taken.line(lane, fill=0, width=18)
    # The plots: packed earth in a light stone kerb, a darker front edge.
    for q in plots:
        draw.polygon(at(q), fill=KERB + (255,))
        cx, cy = sum(x for x, _ in q) / 4.0, sum(y for _, y in q) / 4.0
        inner = [(cx + (x - cx) * 0.86, cy + (y - cy) * 0.86) for x, y in q]
        draw.polygon(at(inner), fill=EARTH + (255,))
        draw.line(at([q[0], q[1]]), fill=shade(KERB, 0.7) + (255,), width=2 * k)
        grown = [(cx + (x - cx) * 1.6, cy + (y - cy) * 1.6) for x, y in q]
        taken.polygon(grown, fill=0)
    # Keep trees off the beach, the ridge and the sky.
    for x in range(w):
        taken.line([(x, 0), (x, hills(x) + 10)], fill=0)
        taken.line([(x, shore(x) - 24), (x, h)], fill=0)
    mask = numpy.asarray(free)
    trees = []
    for _ in range(900):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        if mask[int(y), int(x)] and all((x - a) ** 2 + (y - b) ** 2 > 110 for a, b, _ in trees):
            trees.append((x, y, rng.uniform(6, 10)))
        if len(trees) >= 70:
            break
    for x, y, r in sorted(trees, key=lambda t: t[1]):
        draw.ellipse(at([(x - r * 0.6, y - r * 0.1), (x + r * 1.3, y + r * 0.45)]), fill=(30, 50, 20, 90))
        draw.rectangle(at([(x - 1.2, y - r * 0.6), (x + 1.2, y + 1)]), fill=BARK + (255,))
        draw.ellipse(at([(x - r, y - r * 2.1), (x + r, y - r * 0.4)]), fill=LEAF + (255,))
        draw.ellipse(at([(x - r * 0.8, y - r * 2.0), (x + r * 0.3, y - r * 1.1)]), fill=LEAF_LIGHT + (255,))
    layer = layer.resize((w, h), Image.LANCZOS)
    out = picture.convert('RGBA')
    out.alpha_composite(layer)
    return out


# ------------------------------------------------------ the constructions --
#
# Every construction of Marvanta: its epoch (0 to 6, 7 for the monument of
# the complete city) and its parts around its ground origin.

E = EPOCHS
THATCH_WALL = (196, 176, 140)
STONE = (188, 176, 156)
WHITE = (244, 240, 230)


def _constructions():
    c = {}
    # 1. The fishing village: timber and thatch.
    c['pier'] = (0, [pier(0, 0, 96, 14, posts=6), box(70, 2, 18, 10, 16, roof='gable', rise=7, windows=False,
                                                          door=False)])
    c['net_sheds'] = (0, [box(0, 0, 38, 22, 24, roof='gable', rise=12, floors=1, chimney=True),
                          box(42, 6, 30, 20, 20, roof='gable', rise=10, floors=1, wall=THATCH_WALL),
                          tree(84, 8, 9)])
    c['fish_market'] = (0, [box(0, 0, 62, 24, 20, roof='gable', rise=12, floors=1, arches=3),
                            box(8, 26, 30, 18, 28, roof='front', rise=12, floors=1)])
    c['chapel'] = (0, [box(0, 0, 34, 40, 34, roof='front', rise=20, floors=1),
                       box(8, 40, 18, 16, 46, roof='pyramid', rise=22, floors=2, door=False)])
    # 2. The harbour town: stone and slate.
    c['stone_quay'] = (1, [box(0, 0, 110, 16, 10, roof='flat', windows=False, door=False),
                           box(8, 4, 14, 10, 26, roof='hip', rise=8, windows=False, door=False),
                           box(80, 2, 20, 12, 18, roof='gable', rise=8, floors=1, door=False)])
    c['tavern'] = (1, [box(0, 0, 56, 28, 38, roof='gable', rise=16, floors=2, chimney=True),
                       box(58, 6, 24, 22, 26, roof='front', rise=12, floors=1, door=False)])
    c['watchtower'] = (1, [tower(14, 14, 13, 86, top='crenels'), box(-20, 4, 20, 18, 22, roof='gable', rise=9,
                                                                     floors=1)])
    c['warehouse'] = (1, [box(0, 0, 78, 34, 44, roof='gable', rise=16, floors=2, arches=2)])
    # 3. The walled town: grey stone and red tiles.
    c['town_wall'] = (2, [crenels(0, 0, 150, 10, 34), tower(0, 5, 12, 52, top='cone', rise=24),
                          tower(150, 5, 12, 52, top='cone', rise=24)])
    c['gatehouse'] = (2, [box(0, 0, 54, 26, 52, roof='flat', arches=1, windows=False, door=False),
                          crenels(0, 0, 54, 26, 52), tower(-4, 12, 11, 70, top='cone', rise=26),
                          tower(58, 12, 11, 70, top='cone', rise=26)])
    c['guild_hall'] = (2, [box(0, 0, 74, 30, 52, roof='gable', rise=20, floors=2),
                           box(20, -8, 30, 8, 60, roof='front', rise=18, floors=3, door=True)])
    c['windmill'] = (2, [tower(18, 14, 15, 62, top='cone', rise=26, wall=STONE), sails(18, 0, 60, 42),
                         box(38, 6, 24, 16, 18, roof='gable', rise=8, floors=1, wall=E[0].wall, roofc=E[0].roof)])
    # 4. The canal town: brick, stepped fronts.
    c['canal_bridge'] = (3, [water(0, 0, 96, 24), box(0, 8, 96, 12, 22, roof='flat', arches=3, windows=False,
                                                      door=False)])
    c['customs_house'] = (3, [box(0, 0, 36, 30, 58, roof='front', rise=22, floors=3),
                              box(38, 0, 36, 30, 52, roof='front', rise=20, floors=3, door=False)])
    c['bank'] = (3, [box(0, 0, 70, 34, 50, roof='hip', rise=16, floors=2, columns=4, wall=(200, 190, 176))])
    c['merchant_villa'] = (3, [box(0, 0, 56, 32, 46, roof='hip', rise=18, floors=2),
                               tree(-12, 4, 10, trunk=10), tree(70, 10, 9, trunk=9)])
    # 5. The renaissance city: cream stucco, terracotta and domes.
    c['bathhouse'] = (4, [box(0, 0, 80, 36, 34, roof='dome', floors=1, arches=4),
                          water(-8, -16, 96, 12)])
    c['theatre'] = (4, [tower(40, 30, 40, 40, top='crenels', windows=False), box(10, 0, 60, 14, 44,
                                                                                roof='front', rise=16, columns=5)])
    c['lighthouse'] = (4, [tower(14, 14, 14, 118, top='lamp', wall=WHITE, roofc=(196, 52, 44)),
                           box(-22, 2, 26, 20, 22, roof='gable', rise=10, floors=1)])
    c['cathedral'] = (4, [box(0, 0, 60, 70, 58, roof='front', rise=28, floors=2),
                          box(-6, 34, 72, 22, 48, roof='dome', floors=1, door=False),
                          tower(74, 10, 10, 110, top='cone', rise=40)])
    # 6. The classical city: marble, columns and blue domes.
    c['aqueduct'] = (5, [box(0, 0, 170, 10, 62, roof='flat', arches=6, windows=False, door=False),
                         box(0, 0, 170, 10, 82, roof='flat', arches=11, windows=False, door=False)])
    c['grand_market'] = (5, [box(0, 0, 96, 40, 36, roof='gable', rise=16, columns=8, floors=1),
                             box(30, 40, 36, 30, 44, roof='dome', floors=1, door=False)])
    c['university'] = (5, [box(0, 0, 100, 34, 56, roof='hip', rise=14, floors=3),
                           box(36, -10, 28, 10, 52, roof='front', rise=14, columns=4),
                           box(38, 10, 24, 24, 60, roof='dome', floors=1, door=False)])
    c['clock_tower'] = (5, [box(0, 0, 26, 26, 128, roof='pyramid', rise=34, floors=6),
                            box(30, 4, 34, 22, 40, roof='gable', rise=12, floors=2)])
    # 7. The great city of towers and gardens.
    c['hanging_gardens'] = (6, [box(0, 0, 100, 60, 26, roof='garden', floors=1, arches=5),
                                box(14, 14, 72, 36, 52, roof='garden', floors=2, door=False, arches=4),
                                box(30, 26, 40, 20, 76, roof='garden', floors=3, door=False)])
    c['observatory'] = (6, [tower(30, 24, 30, 56, top='dome', roofc=(196, 204, 212)),
                            box(-20, 4, 30, 24, 30, roof='flat', floors=1)])
    c['palace'] = (6, [box(0, 0, 150, 50, 64, roof='flat', floors=3, columns=10),
                       box(50, 10, 50, 36, 86, roof='dome', floors=4, door=False),
                       tower(-6, 16, 12, 100, top='cone', rise=34), tower(156, 16, 12, 100, top='cone', rise=34)])
    c['sky_tower'] = (6, [box(0, 0, 40, 40, 200, roof='pyramid', rise=50, floors=11, wall=(216, 232, 232)),
                          box(-16, 10, 18, 24, 90, roof='flat', floors=5)])
    # The monument of the complete city.
    c['marvanta_monument'] = (6, [box(0, 0, 60, 60, 24, roof='flat', windows=False, door=False, arches=3),
                                  tower(30, 30, 10, 110, top='lamp', wall=(248, 232, 180), roofc=GOLD)])
    return c


CONSTRUCTIONS = _constructions()


def draw_construction(name, level, scale=1.0, plinth=True):
    """The construction at upgrade `level` (0, 1, 2), drawn `scale` times its
    size in the city, in a picture that holds every level alike; returns it
    and the pixel of its ground origin."""
    epoch_index, parts = CONSTRUCTIONS[name]
    epoch = EPOCHS[epoch_index]
    return draw_parts(parts, epoch, level, scale, plinth=plinth, bounds=construction_bounds(parts, epoch))


def landmarks(picture, horizon, shore):
    """Things of the coast round the building, one in each corner and side
    of the picture, so that no piece of a puzzle cut from it is only sky or
    grass: the sun, a kite and the gulls above, a windmill on the far hills,
    a tree and a haystack on the meadow, a rowing boat, a sailing boat and
    rocks by the shore.
    Drawn at four times the size and reduced."""
    w, h = picture.size
    k = 4
    layer = Image.new('RGBA', (w * k, h * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)

    def at(x, y):
        return x * w * k, y * h * k

    def disc(cx, cy, r, fill, outline=None, width=0):
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=fill, outline=outline, width=width)

    unit = h * k / 280.0
    # The sun, top left, with its rays.
    sx, sy = at(0.11, 0.14)
    for ray in range(12):
        angle = ray * math.pi / 6
        d.line([(sx + math.cos(angle) * 30 * unit, sy + math.sin(angle) * 30 * unit),
                (sx + math.cos(angle) * 44 * unit, sy + math.sin(angle) * 44 * unit)], fill=(255, 214, 90, 255),
               width=int(5 * unit))
    disc(sx, sy, 24 * unit, (255, 226, 110, 255), (236, 160, 40, 255), int(4 * unit))
    # Gulls, top right: three dark wings of different sizes.
    for gx, gy, span in ((0.80, 0.10, 16), (0.90, 0.17, 12), (0.72, 0.20, 10)):
        x, y = at(gx, gy)
        s = span * unit
        for side in (-1, 1):
            d.line([(x + side * s, y - s * 0.4), (x + side * s * 0.45, y - s * 0.55), (x, y)], fill=(40, 48, 60, 255),
                   width=int(3 * unit))
    # A kite over the meadow, its tail in bows.
    kx, ky = at(0.36, 0.13)
    d.polygon([(kx, ky - 18 * unit), (kx + 13 * unit, ky), (kx, ky + 20 * unit), (kx - 13 * unit, ky)],
              fill=(214, 70, 50, 255), outline=(120, 30, 20, 255))
    d.line([(kx, ky - 18 * unit), (kx, ky + 20 * unit)], fill=(250, 230, 190, 255), width=int(2 * unit))
    tail = [(kx + dx * unit, ky + (20 + dy) * unit) for dx, dy in ((0, 0), (-8, 12), (4, 24), (-6, 36), (2, 48))]
    d.line(tail, fill=(60, 50, 40, 255), width=int(2 * unit))
    for x, y in tail[1:]:
        d.polygon([(x - 5 * unit, y - 3 * unit), (x + 5 * unit, y + 3 * unit), (x + 5 * unit, y - 3 * unit),
                   (x - 5 * unit, y + 3 * unit)], fill=(250, 210, 80, 255))
    # A sailing boat in the near bay, before the headland.
    bx, by = 0.31 * w * k, (shore + 0.5 * (h - shore)) * k
    u = unit * 0.7
    d.polygon([(bx - 24 * u, by), (bx + 26 * u, by), (bx + 16 * u, by + 10 * u), (bx - 16 * u, by + 10 * u)],
              fill=(120, 60, 30, 255))
    d.line([(bx, by), (bx, by - 52 * u)], fill=(70, 40, 20, 255), width=int(3 * u))
    d.polygon([(bx + 2 * u, by - 50 * u), (bx + 2 * u, by - 6 * u), (bx + 30 * u, by - 6 * u)],
              fill=(250, 244, 226, 255), outline=(150, 140, 120, 255))
    d.polygon([(bx - 2 * u, by - 44 * u), (bx - 2 * u, by - 6 * u), (bx - 22 * u, by - 6 * u)],
              fill=(214, 70, 50, 255))
    # A windmill on the far hills, right of the middle.
    mx, my = at(0.64, 0.40)
    d.polygon([(mx - 7 * unit, my + 22 * unit), (mx + 7 * unit, my + 22 * unit), (mx + 4 * unit, my - 4 * unit),
               (mx - 4 * unit, my - 4 * unit)], fill=(236, 226, 204, 255), outline=(120, 110, 96, 255))
    for blade in range(4):
        angle = math.pi / 4 + blade * math.pi / 2
        d.line([(mx, my - 4 * unit), (mx + math.cos(angle) * 18 * unit, my - 4 * unit + math.sin(angle) * 18 * unit)],
               fill=(80, 60, 44, 255), width=int(3 * unit))
    # A round tree on the meadow, left.
    tx, ty = at(0.08, 0.56)
    d.rectangle([tx - 4 * unit, ty, tx + 4 * unit, ty + 30 * unit], fill=(96, 62, 32, 255))
    for ox, oy, r in ((0, -14, 22), (-14, -2, 16), (14, -2, 16)):
        disc(tx + ox * unit, ty + oy * unit, r * unit, (52, 110, 48, 255))
    disc(tx - 8 * unit, ty - 20 * unit, 8 * unit, (96, 160, 70, 255))
    # A haystack with a pitchfork, right.
    hx, hy = at(0.90, 0.60)
    d.pieslice([hx - 26 * unit, hy - 30 * unit, hx + 26 * unit, hy + 26 * unit], 180, 360, fill=(226, 186, 80, 255),
               outline=(160, 116, 40, 255), width=int(2 * unit))
    d.rectangle([hx - 26 * unit, hy - 3 * unit, hx + 26 * unit, hy + 4 * unit], fill=(200, 156, 60, 255))
    d.line([(hx + 18 * unit, hy - 40 * unit), (hx + 30 * unit, hy + 2 * unit)], fill=(90, 60, 30, 255),
           width=int(3 * unit))
    # A rowing boat on the near water, bottom left.
    rx, ry = 0.10 * w * k, (shore + 0.6 * (h - shore)) * k
    d.polygon([(rx - 30 * unit, ry - 6 * unit), (rx + 30 * unit, ry - 6 * unit), (rx + 20 * unit, ry + 6 * unit),
               (rx - 22 * unit, ry + 6 * unit)], fill=(176, 58, 40, 255), outline=(90, 30, 20, 255))
    d.line([(rx - 8 * unit, ry - 16 * unit), (rx + 18 * unit, ry + 4 * unit)], fill=(220, 190, 120, 255),
           width=int(3 * unit))
    # Rocks by the shore, bottom right.
    for ox, oy, r, shade in ((0.90, 0.93, 16, 112), (0.96, 0.95, 11, 92), (0.85, 0.96, 9, 130)):
        x, y = at(ox, oy)
        d.ellipse([x - r * unit * 1.3, y - r * unit, x + r * unit * 1.3, y + r * unit * 0.6],
                  fill=(shade, shade - 6, shade - 14, 255), outline=(60, 56, 52, 255), width=int(2 * unit))
    picture.alpha_composite(layer.resize((w, h), Image.LANCZOS))
    return picture


def construction_in_landscape(name, size=(400, 300), level=2):
    """The construction on its stretch of the coast, drawn large (the
    mini-puzzles' pictures): sky, sea, the headland and the building standing
    on it, as wide as the picture allows, with the coast's landmarks round
    it so that every piece of a puzzle shows something of its own."""
    w, h = size
    picture = coast(w, h, int(h * 0.36), lambda x: h * 0.9 + 6.0 * math.sin(x / 40.0),
                    lambda x: h * 0.44 - 0.04 * x + 5.0 * math.sin(x / 33.0)).convert('RGBA')
    picture = landmarks(picture, int(h * 0.36), h * 0.9)
    small, _ = draw_construction(name, level)
    scale = min(w * 0.8 / small.size[0], h * 0.62 / small.size[1])
    building, anchor = draw_construction(name, level, scale=scale)
    x = int(round((w - building.size[0]) / 2.0))
    y = int(round(h * 0.86 - building.size[1] + (building.size[1] - anchor[1]) * 0.5))
    picture.alpha_composite(building, (x, max(0, y)))
    return picture
