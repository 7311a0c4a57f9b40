#!/usr/bin/env python3
"""The GUI controls' pictures, one family in the game's palette: deep teal and
night blue bodies, gold rims and highlights, parchment glass, light from the
top left.

    make_controls.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]
                     [--sheet FILE]

Two textures:
- Textures/Gui/panels.png: the pieces of the nine-slice panels.  Each panel
  is drawn whole once (its frame without the inside) and Settings/controls.xml
  cuts its corners and short border tiles from it; its glass is a separate
  gradient that the panel stretches under the frame.
- Textures/Gui/controls.png: the sprites of the glyphs, buttons, check box,
  track bar, progress bars, page arrows and indicator icons.  A control with
  states has a strip of four cells: normal, hover, pressed, disabled.

Settings/graphics.xml names the sprites; it must cut each one exactly where
this generator draws it (the run fails with the alias otherwise), so the
script and the pictures cannot drift apart.  --sheet also writes a contact
sheet of everything, with a panel and a few controls put together the way
the engine does, for looking at.

Everything is drawn at four times its size from distance fields and reduced,
so edges are smooth; the output is the same bytes on every run.
"""

import math

import numpy

import content_files

S = 4  # drawn at S times the size, then reduced
FIELD = numpy.float32  # the type of every field drawn with

GRAPHICS = 'Settings/graphics.xml'
PANELS_FILE = 'Textures/Gui/panels.png'
CONTROLS_FILE = 'Textures/Gui/controls.png'
PANELS_SIZE = (256, 256)
CONTROLS_SIZE = (1024, 512)

# The palette.
NIGHT = (12, 24, 44)
NAVY = (22, 44, 74)
TEAL_DARK = (14, 66, 80)
TEAL = (28, 110, 120)
TEAL_LIGHT = (70, 172, 170)
GOLD_LIGHT = (255, 238, 176)
GOLD = (238, 186, 78)
GOLD_DARK = (150, 92, 28)
PARCH_LIGHT = (252, 242, 214)
PARCH = (236, 216, 170)
PARCH_DARK = (206, 178, 124)
RUBY_LIGHT = (246, 112, 104)
RUBY = (196, 38, 52)
RUBY_DARK = (110, 14, 30)
SAPPHIRE = (56, 120, 220)
EMERALD = (40, 170, 110)
SLATE_LIGHT = (150, 158, 164)
SLATE = (96, 106, 116)
SLATE_DARK = (58, 64, 72)
SHADOW = (6, 10, 20)

LIGHT = numpy.array([-0.5, -0.62, 0.6], dtype=FIELD)
LIGHT = LIGHT / numpy.linalg.norm(LIGHT)
HALF = LIGHT + numpy.array([0.0, 0.0, 1.0], dtype=FIELD)
HALF = HALF / numpy.linalg.norm(HALF)

STATES = ('normal', 'hover', 'pressed', 'disabled')


# ---------------------------------------------------------------- drawing --

class Canvas:
    """A picture of w x h pixels held at S times the size, premultiplied.
    Single precision is plenty for eight-bit output and halves the work."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rgba = numpy.zeros((h * S, w * S, 4), dtype=FIELD)
        ys = ((numpy.arange(h * S) + 0.5) / S).astype(FIELD)
        xs = ((numpy.arange(w * S) + 0.5) / S).astype(FIELD)
        self.y, self.x = numpy.meshgrid(ys, xs, indexing='ij')

    def paint(self, alpha, rgb):
        """Lays colour (a triple or a field of them, 0..255) over the picture
        where alpha (0..1) says."""
        a = numpy.broadcast_to(numpy.clip(alpha, 0.0, 1.0), self.rgba.shape[:2])
        box = bounds(a > 0.0)
        if box is None:
            return
        a = a[box][..., None]
        colour = numpy.asarray(rgb, dtype=FIELD) / FIELD(255.0)
        if colour.ndim == 3:
            colour = colour[box]
        region = self.rgba[box]
        region[..., :3] = colour * a + region[..., :3] * (1.0 - a)
        region[..., 3:] = a + region[..., 3:] * (1.0 - a)

    def pixels(self):
        reduced = self.rgba.reshape(self.h, S, self.w, S, 4).mean(axis=(1, 3))
        alpha = reduced[..., 3:]
        rgb = numpy.where(alpha > 1e-6, reduced[..., :3] / numpy.maximum(alpha, 1e-6), 0.0)
        out = numpy.concatenate([rgb, alpha], axis=2) * 255.0 + 0.5
        return numpy.clip(out, 0, 255).astype(numpy.uint8)


def bounds(mask, margin=0):
    """The smallest box (a pair of slices) holding every true sample of the
    mask, grown by margin samples; None when there is none."""
    rows = numpy.flatnonzero(mask.any(axis=1))
    if not rows.size:
        return None
    cols = numpy.flatnonzero(mask.any(axis=0))
    return (slice(max(rows[0] - margin, 0), rows[-1] + 1 + margin),
            slice(max(cols[0] - margin, 0), cols[-1] + 1 + margin))


def cover(sdf):
    """Coverage of a distance field (pixels, negative inside)."""
    return numpy.clip(0.5 - sdf * S, 0.0, 1.0)


def rrect(c, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    qx = numpy.abs(c.x - cx) - hx
    qy = numpy.abs(c.y - cy) - hy
    return numpy.hypot(numpy.maximum(qx, 0), numpy.maximum(qy, 0)) + numpy.minimum(numpy.maximum(qx, qy), 0) - r


def circle(c, cx, cy, r):
    return numpy.hypot(c.x - cx, c.y - cy) - r


def capsule(c, ax, ay, bx, by, r):
    px, py = c.x - ax, c.y - ay
    ex, ey = bx - ax, by - ay
    t = numpy.clip((px * ex + py * ey) / (ex * ex + ey * ey), 0.0, 1.0)
    return numpy.hypot(px - ex * t, py - ey * t) - r


def polyline(c, points, r):
    return numpy.minimum.reduce([capsule(c, *points[i], *points[i + 1], r) for i in range(len(points) - 1)])


def polygon(c, points):
    """Exact distance to a closed polygon (any winding)."""
    d = (c.x - points[0][0]) ** 2 + (c.y - points[0][1]) ** 2
    sign = numpy.ones_like(d)
    n = len(points)
    for i in range(n):
        (xi, yi), (xj, yj) = points[i], points[i - 1]
        ex, ey = xj - xi, yj - yi
        wx, wy = c.x - xi, c.y - yi
        t = numpy.clip((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
        d = numpy.minimum(d, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
        a, b, k = c.y >= yi, c.y < yj, ex * wy > ey * wx
        flip = (a & b & k) | (~a & ~b & ~k)
        sign = numpy.where(flip, -sign, sign)
    return sign * numpy.sqrt(d)


def star(cx, cy, outer, inner, points=5, turn=-90.0):
    out = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + i * 180.0 / points)
        out.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return out


def blur(field, sigma):
    """Separable Gaussian blur; sigma in pixels of the final picture.  Only
    the box around what is not zero, grown by the kernel, can change."""
    sigma = sigma * S
    radius = max(1, int(math.ceil(sigma * 3)))
    taps = numpy.exp(-0.5 * (numpy.arange(-radius, radius + 1) / sigma) ** 2)
    taps = (taps / taps.sum()).astype(FIELD)
    result = numpy.zeros(field.shape, dtype=FIELD)
    box = bounds(field != 0, radius)
    if box is None:
        return result
    out = field[box].astype(FIELD)
    for axis in (0, 1):
        padded = numpy.pad(out, [(radius, radius) if a == axis else (0, 0) for a in (0, 1)], mode='constant')
        acc = numpy.zeros_like(out)
        length = out.shape[axis]
        for i, weight in enumerate(taps):
            acc += weight * (padded[i:i + length, :] if axis == 0 else padded[:, i:i + length])
        out = acc
    result[box] = out
    return result


def shift(field, dx, dy):
    """The field moved by whole sub-pixels (dx, dy in final pixels); the
    edge values fill what is uncovered."""
    sx, sy = int(round(dx * S)), int(round(dy * S))
    h, w = field.shape
    padded = numpy.pad(field, ((abs(sy), abs(sy)), (abs(sx), abs(sx))), mode='edge')
    return padded[abs(sy) - sy:abs(sy) - sy + h, abs(sx) - sx:abs(sx) - sx + w]


def ramp(t, stops):
    """Colours along t (0..1) through (position, colour) stops."""
    t = numpy.clip(t, 0.0, 1.0)
    positions = [p for p, _ in stops]
    return numpy.stack([numpy.interp(t, positions, [col[i] for _, col in stops]).astype(FIELD)
                        for i in range(3)], axis=-1)


def vertical(c, y0, y1, stops):
    return ramp((c.y - y0) / max(y1 - y0, 1e-6), stops)


def lit(c, rgb, sdf, bevel, depth=1.0, gloss=0.35, ambient=0.55):
    """Shades a colour field as a raised shape whose edge rounds off over
    `bevel` pixels: lit from the top left, with a soft highlight.  Where the
    surface is flat (outside the shape and on its top) it faces the viewer
    and takes one shade; only the rounded edge needs its normals."""
    rgb = numpy.asarray(rgb, dtype=FIELD)
    shaded = numpy.empty(sdf.shape + (3,), dtype=FIELD)
    shaded[...] = rgb + FIELD(255.0 * gloss * HALF[2] ** 24)
    box = bounds(sdf < 0.0, 2)
    if box is not None:
        height = numpy.clip(-sdf[box] / bevel, 0.0, 1.0)
        height = height * height * (3 - 2 * height) * (bevel * depth)
        gy, gx = numpy.gradient(height)
        bent = (gx != 0) | (gy != 0)
        gx, gy = gx[bent] * S, gy[bent] * S
        norm = numpy.sqrt(gx * gx + gy * gy + 1.0)
        nx, ny, nz = -gx / norm, -gy / norm, 1.0 / norm
        diffuse = numpy.maximum(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0.0) / LIGHT[2]
        spec = numpy.maximum(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0.0)
        spec8 = spec * spec
        spec8 *= spec8
        spec8 *= spec8
        spec = spec8 * spec8 * spec8
        colour = rgb[box][bent] if rgb.ndim == 3 else rgb
        region = shaded[box]
        region[bent] = colour * (ambient + (1 - ambient) * diffuse)[..., None] + 255.0 * gloss * spec[..., None]
    return numpy.clip(shaded, 0.0, 255.0, out=shaded)


def drop_shadow(c, sdf, dx=1.5, dy=2.5, sigma=2.0, opacity=0.5):
    c.paint(blur(shift(cover(sdf), dx, dy), sigma) * opacity, SHADOW)


def glow(c, sdf, colour, sigma=3.0, opacity=0.6):
    c.paint(blur(cover(sdf), sigma) * opacity, colour)


def gold(c, sdf, y0, y1, bevel=1.5, light=1.0, across=None):
    """A gold surface over the shape, light at the top (or, given `across`,
    a field from 0 to 1, light where it is 0)."""
    stops = [(0.0, GOLD_LIGHT), (0.45, GOLD), (1.0, GOLD_DARK)]
    rgb = (vertical(c, y0, y1, stops) if across is None else ramp(across, stops)) * light
    c.paint(cover(sdf), lit(c, rgb, sdf, bevel, gloss=0.5))


def depth(sdf, width):
    """0 on a shape's edge to 1 at `width` pixels inside it."""
    return numpy.clip(-sdf / width, 0.0, 1.0)


def facing(sdf):
    """How much a shape's edge faces the bottom right (1) or the top left
    (0): the same all along a straight edge, so nine-slice pieces join."""
    gy, gx = numpy.gradient(sdf)
    norm = numpy.maximum(numpy.hypot(gx, gy), 1e-9)
    return numpy.clip(0.5 + 0.5 * (gx + gy) / norm / math.sqrt(2.0), 0.0, 1.0)


def smooth_union(a, b, k):
    """The union of two fields with the seam rounded over k pixels."""
    h = numpy.clip(0.5 + 0.5 * (b - a) / k, 0.0, 1.0)
    return b * (1 - h) + a * h - k * h * (1 - h)


def ring(outer, inner):
    return numpy.maximum(outer, -inner)


def desaturate(rgb, amount=0.85, dim=0.8):
    grey = numpy.asarray(rgb, dtype=float) @ numpy.array([0.3, 0.59, 0.11])
    return tuple(float((g + (ch - g) * (1 - amount)) * dim) for ch, g in zip(rgb, [grey] * 3))


# ----------------------------------------------------------------- panels --

def frame_master(size, outer_inset, band, radius, body, rim=2.0, shadow=True, gems=None):
    """A panel drawn whole without its inside: shadow, a bevelled band in
    `body` colours between two gold rims, optional corner gems."""
    c = Canvas(size, size)
    o = outer_inset
    outer = rrect(c, o, o, size - o, size - o, radius)
    inner = rrect(c, o + band, o + band, size - o - band, size - o - band, max(radius - band, 2.0))
    if shadow:
        c.paint(blur(shift(cover(outer), 2, 3), 2.5) * 0.55 * (1 - cover(outer)), SHADOW)
    # Colours run across the band, never along it: the border tiles cut
    # from the middle of an edge then match the corners.
    shape = ring(outer, inner)
    c.paint(cover(shape), lit(c, ramp(depth(outer, band), body), shape, band / 2.5, gloss=0.12))
    groove = numpy.abs(outer + band * 0.5) - 0.5
    c.paint(cover(shift(groove, 0.6, 0.6)) * 0.35, (255, 255, 255))
    c.paint(cover(groove) * 0.55, SHADOW)
    gold(c, ring(outer, outer + rim), o, size - o, bevel=rim * 0.7, across=depth(outer, rim))
    gold(c, ring(inner - rim * 0.8, inner), o, size - o, bevel=rim * 0.6, across=1.0 - depth(-inner, rim))
    if gems:
        middle = o + band / 2.0
        for gx, gy in ((middle, middle), (size - middle, middle), (middle, size - middle), (size - middle, size - middle)):
            setting = polygon(c, [(gx, gy - 6.2), (gx + 6.2, gy), (gx, gy + 6.2), (gx - 6.2, gy)])
            drop_shadow(c, setting, 1, 1.5, 1.2, 0.6)
            gold(c, setting, gy - 6, gy + 6, bevel=2.0)
            stone = polygon(c, [(gx, gy - 3.4), (gx + 3.4, gy), (gx, gy + 3.4), (gx - 3.4, gy)])
            c.paint(cover(stone), lit(c, vertical(c, gy - 3, gy + 3, [(0, RUBY_LIGHT), (1, RUBY_DARK)]),
                                      stone, 2.5, gloss=0.9))
    return c


def inset_master(size, radius):
    """A sunken frame (the well of an edit or a bar): a gold lip, dark at the
    top left and lit at the bottom right, and the shadow it casts into the
    well; transparent inside."""
    c = Canvas(size, size)
    outer = rrect(c, 1, 1, size - 1, size - 1, radius)
    inner = rrect(c, 3, 3, size - 3, size - 3, max(radius - 2, 1.0))
    lip = [(0.0, GOLD_DARK), (0.4, GOLD_DARK), (0.6, GOLD), (1.0, GOLD_LIGHT)]
    c.paint(cover(ring(outer, inner)), ramp(facing(outer), lip))
    c.paint((1 - blur(cover(shift(inner, 1.5, 1.5)), 1.5)) * cover(inner) * 0.7, SHADOW)
    return c


def glass(w, h, stops, highlight=0.0, vignette=0.0):
    """A smooth gradient, optionally with a soft light at the top left and
    darker edges."""
    c = Canvas(w, h)
    rgb = vertical(c, 0, h, stops)
    if highlight:
        spot = numpy.exp(-(((c.x - w * 0.25) / (w * 0.5)) ** 2 + ((c.y - h * 0.15) / (h * 0.45)) ** 2))
        rgb = rgb + (255.0 - rgb) * (spot * highlight)[..., None]
    if vignette:
        edge = numpy.maximum(numpy.abs(c.x / w - 0.5), numpy.abs(c.y / h - 0.5)) * 2
        rgb = rgb * (1 - vignette * edge ** 3)[..., None]
    c.paint(numpy.ones_like(c.x), rgb)
    return c


def button_master(size, radius, body):
    """The raised frame of a panel button: rim and bevel, hollow inside."""
    c = Canvas(size, size)
    outer = rrect(c, 2, 1, size - 2, size - 4, radius)
    c.paint(blur(shift(cover(outer), 0, 2), 1.5) * 0.55 * (1 - cover(outer)), SHADOW)
    inner = rrect(c, 6, 5, size - 6, size - 8, max(radius - 4, 2.0))
    shape = ring(outer, inner)
    c.paint(cover(shape), lit(c, ramp(depth(outer, 5.0), body), outer, 4.0, gloss=0.3))
    gold(c, ring(outer, outer + 1.6), 1, size - 4, bevel=1.2, across=depth(outer, 1.6))
    return c


# ---------------------------------------------------------------- buttons --

BODIES = {
    # Deep enough under the light captions and labels that they read (4.5 : 1
    # at the lightest, under the gloss).
    'teal': [(0.0, (32, 106, 112)), (0.5, (16, 74, 84)), (1.0, (8, 46, 58))],
    'ruby': [(0.0, RUBY_LIGHT), (0.5, RUBY), (1.0, RUBY_DARK)],
    'parch': [(0.0, PARCH_LIGHT), (0.5, PARCH), (1.0, PARCH_DARK)],
    'navy': [(0.0, (44, 74, 110)), (0.5, NAVY), (1.0, NIGHT)],
    # Ember: the main action of a screen (the large button), warm against
    # the teal panels so it is the first thing a player sees.
    'ember': [(0.0, (190, 92, 40)), (0.5, (146, 52, 20)), (1.0, (86, 26, 8))],
    # Unbleached linen: a choice at rest, cooler and duller than the warm
    # parchment of a chosen tab or a choice taken.
    'linen': [(0.0, (214, 210, 198)), (0.5, (178, 172, 158)), (1.0, (132, 126, 114))],
}


def state_body(body, state):
    stops = BODIES[body]
    # A hovered body keeps its tones: lighter, the light caption on it would
    # no longer read (ember fell to 3.7 : 1).  The halo and the brighter rim
    # say the pointer is there.
    if state == 'pressed':
        return [(p, tuple(ch * 0.78 for ch in col)) for p, col in stops]
    if state == 'disabled':
        # A greyed choice keeps the linen's light, so its dark caption still
        # reads beside the word on why it is off.
        dim = 1.0 if body == 'linen' else 0.8
        return [(p, desaturate(col, dim=dim)) for p, col in stops]
    return stops


def raised(c, sdf, y0, y1, body, state, bevel=4.0, rim=1.8, gloss_band=True):
    """A raised button body in a state: shadow, body, gold rim, gloss."""
    pressed = state == 'pressed'
    if state == 'hover':
        glow(c, sdf, GOLD_LIGHT, 2.5, 0.8)
    drop_shadow(c, sdf, 0.0, 0.8 if pressed else 2.2, 1.2 if pressed else 1.8, 0.55)
    rgb = vertical(c, y0, y1, state_body(body, state))
    c.paint(cover(sdf), lit(c, rgb, sdf, bevel, gloss=0.2 if state != 'disabled' else 0.05))
    if pressed:
        # The lip's shadow falls into the pressed face.
        c.paint((1 - blur(cover(shift(sdf, 0.5, 2.0)), 1.5)) * cover(sdf) * 0.45, SHADOW)
    if state == 'disabled':
        rim_sdf = ring(sdf, sdf + rim)
        c.paint(cover(rim_sdf), lit(c, vertical(c, y0, y1, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), rim_sdf, 1.2))
    else:
        gold(c, ring(sdf, sdf + rim), y0, y1, bevel=rim * 0.7, light=1.08 if state == 'hover' else 1.0)
    if gloss_band and state != 'disabled':
        top = numpy.clip((c.y - y0) / max(y1 - y0, 1.0), 0.0, 1.0)
        sheen = numpy.clip(1.0 - top * 2.2, 0.0, 1.0) ** 1.5 * cover(sdf + rim + 1.0)
        c.paint(sheen * (0.1 if pressed else 0.16), (255, 255, 255))


def push(state):
    """How far a state's face sits below the normal one."""
    return 1.5 if state == 'pressed' else 0.0


def long_button(w, h, body, radius, pressed_body=None):
    """A long raised button; pressed_body, when given, is the body of the
    pressed state (a choice that turns warm while it is taken)."""
    def draw(state):
        c = Canvas(w, h)
        p = push(state)
        sdf = rrect(c, 3, 2 + p, w - 3, h - 5 + p, radius)
        face = pressed_body if state == 'pressed' and pressed_body else body
        raised(c, sdf, 2 + p, h - 5 + p, face, state)
        return c
    return draw


def choice_button(w, h, radius):
    """A choice: linen at rest with an empty gold-rimmed box at its left
    end, warm parchment pressed in with a gold tick in the box while it is
    taken; greyed, without a box (it cannot be taken).  The box tells a
    choice taken from one that is only on offer."""
    body = long_button(w, h, 'linen', radius, 'parch')

    def draw(state):
        c = body(state)
        if state == 'disabled':
            return c
        p = push(state)
        size = 20.0
        x0, y0 = 10.0, (h - 3.0 - size) / 2.0 + p
        outer = rrect(c, x0, y0, x0 + size, y0 + size, 4.5)
        gold(c, outer, y0, y0 + size, bevel=1.5, light=1.1 if state == 'hover' else 1.0)
        well = rrect(c, x0 + 2.5, y0 + 2.5, x0 + size - 2.5, y0 + size - 2.5, 2.5)
        c.paint(cover(well), vertical(c, y0, y0 + size, [(0, NIGHT), (1, NAVY)]))
        c.paint((1 - blur(cover(shift(well, 0.8, 1.0)), 1.0)) * cover(well) * 0.7, SHADOW)
        if state == 'pressed':
            points = [(x0 + size * 0.22, y0 + size * 0.5), (x0 + size * 0.44, y0 + size * 0.74),
                      (x0 + size * 0.86, y0 + size * 0.12)]
            mark = polyline(c, points, size * 0.09)
            drop_shadow(c, mark, 0.6, 1.0, 0.8, 0.7)
            gold(c, mark, y0 + size * 0.1, y0 + size * 0.75, bevel=1.4, light=1.15)
        return c
    return draw


def back_button(w, h, radius):
    """The way back: a navy button with a gold chevron pointing left at
    its left end, unlike the teal buttons that go on."""
    body = long_button(w, h, 'navy', radius)

    def draw(state):
        c = body(state)
        p = push(state)
        cx, cy = 20.0, (h - 3) / 2.0 + p
        chevron = polyline(c, [(cx + 4, cy - 7), (cx - 3, cy), (cx + 4, cy + 7)], 1.8)
        if state == 'disabled':
            c.paint(cover(chevron), SLATE_LIGHT)
        else:
            gold(c, chevron, cy - 7, cy + 7, bevel=0.8)
        return c
    return draw


def round_button(size, body, symbol):
    def draw(state):
        c = Canvas(size, size)
        p = push(state)
        r = size / 2.0 - 3.0
        cx, cy = size / 2.0, size / 2.0 - 1.0 + p
        sdf = circle(c, cx, cy, r)
        raised(c, sdf, cy - r, cy + r, body, state, bevel=r * 0.45)
        mark = symbol(c, cx, cy, r)
        colour = [(0, PARCH_LIGHT), (1, PARCH_DARK)] if state != 'disabled' else [(0, SLATE_LIGHT), (1, SLATE)]
        drop_shadow(c, mark, 0.6, 1.0, 0.8, 0.7)
        c.paint(cover(mark), lit(c, vertical(c, cy - r, cy + r, colour), mark, 1.2, gloss=0.4))
        return c
    return draw


def symbol_close(c, cx, cy, r):
    k = r * 0.42
    return numpy.minimum(capsule(c, cx - k, cy - k, cx + k, cy + k, r * 0.13),
                         capsule(c, cx - k, cy + k, cx + k, cy - k, r * 0.13))


def symbol_ok(c, cx, cy, r):
    k = r * 0.45
    return polyline(c, [(cx - k, cy + k * 0.05), (cx - k * 0.25, cy + k * 0.75), (cx + k, cy - k * 0.7)], r * 0.13)


def symbol_plus(c, cx, cy, r):
    k = r * 0.48
    return numpy.minimum(capsule(c, cx - k, cy, cx + k, cy, r * 0.13), capsule(c, cx, cy - k, cx, cy + k, r * 0.13))


def symbol_minus(c, cx, cy, r):
    k = r * 0.48
    return capsule(c, cx - k, cy, cx + k, cy, r * 0.13)


def page_arrow(w, h, facing):
    """A gold arrow head with a teal gem, pointing left (-1) or right (1)."""
    def draw(state):
        c = Canvas(w, h)
        p = push(state)
        tip, back = (3.0, w - 5.0) if facing < 0 else (w - 3.0, 5.0)
        cy = h / 2.0 - 1 + p
        head = polygon(c, [(tip, cy), (back, 4.0 + p), (back, h - 6.0 + p)])
        if state == 'hover':
            glow(c, head, GOLD_LIGHT, 2.5, 0.7)
        drop_shadow(c, head, 1.0, 0.8 if p else 2.0, 1.5, 0.55)
        if state == 'disabled':
            c.paint(cover(head), lit(c, vertical(c, 4, h - 6, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), head, 3.0))
        else:
            gold(c, head, 4 + p, h - 6 + p, bevel=3.5, light=1.1 if state == 'hover' else (0.85 if p else 1.0))
        gx = (tip + 2 * back) / 3.0
        gem = polygon(c, [(gx + facing * 5.5, cy), (gx, cy - 6.5), (gx - facing * 4.0, cy), (gx, cy + 6.5)])
        colours = BODIES['teal'] if state != 'disabled' else [(0, SLATE), (1, SLATE_DARK)]
        c.paint(cover(gem), lit(c, vertical(c, cy - 6, cy + 6, colours), gem, 2.5, gloss=0.9))
        return c
    return draw


# -------------------------------------------------------------- check box --

def check_box(size, hover):
    c = Canvas(size, size)
    outer = rrect(c, 3, 3, size - 3, size - 3, 6.0)
    if hover:
        glow(c, outer, GOLD_LIGHT, 2.0, 0.6)
    drop_shadow(c, outer, 1.0, 1.5, 1.2, 0.5)
    gold(c, outer, 3, size - 3, bevel=2.0, light=1.1 if hover else 1.0)
    well = rrect(c, 6, 6, size - 6, size - 6, 3.5)
    c.paint(cover(well), vertical(c, 6, size - 6, [(0, NIGHT), (1, NAVY if not hover else TEAL_DARK)]))
    c.paint((1 - blur(cover(shift(well, 1.2, 1.5)), 1.2)) * cover(well) * 0.8, SHADOW)
    return c


def check_tick(size):
    c = Canvas(size, size)
    points = [(size * 0.26, size * 0.5), (size * 0.45, size * 0.7), (size * 0.84, size * 0.16)]
    mark = polyline(c, points, size * 0.075)
    drop_shadow(c, mark, 1.0, 1.5, 1.0, 0.75)
    c.paint(cover(mark - 1.2), (40, 22, 8))
    gold(c, mark, size * 0.16, size * 0.7, bevel=1.8, light=1.08)
    return c


# -------------------------------------------------------------- track bar --

def groove(w, h, rounded):
    """The channel a thumb runs in: dark, sunk, lit on its lower lip.  A tile
    (not rounded) looks the same at both ends, so tiles join."""
    c = Canvas(w, h)
    if rounded:
        sdf = rrect(c, 1, 1, w - 1, h - 1, h / 2.0 - 1)
    else:
        sdf = numpy.maximum(numpy.abs(c.y - h / 2.0) - (h / 2.0 - 1), -numpy.ones_like(c.x) * 10)
    c.paint(cover(sdf), vertical(c, 1, h - 1, [(0, SHADOW), (0.5, NIGHT), (0.85, NAVY), (1.0, GOLD_DARK)]))
    lip = numpy.clip(1 - numpy.abs(c.y - (h - 1.6)) / 0.9, 0, 1) * cover(sdf)
    c.paint(lip * 0.75, GOLD)
    top = numpy.clip(1 - numpy.abs(c.y - 1.6) / 1.2, 0, 1) * cover(sdf)
    c.paint(top * 0.6, SHADOW)
    return c


def thumb(w, h):
    def draw(state):
        c = Canvas(w, h)
        p = push(state) * 0.5
        sdf = rrect(c, 3, 2 + p, w - 3, h - 4 + p, 5.0)
        if state == 'hover':
            glow(c, sdf, GOLD_LIGHT, 2.2, 0.7)
        drop_shadow(c, sdf, 1.0, 2.0, 1.4, 0.55)
        if state == 'disabled':
            c.paint(cover(sdf), lit(c, vertical(c, 2, h - 4, [(0, SLATE_LIGHT), (1, SLATE_DARK)]), sdf, 3.0))
        else:
            gold(c, sdf, 2 + p, h - 4 + p, bevel=3.0, light=1.1 if state == 'hover' else (0.85 if p else 1.0))
        cx, cy = w / 2.0, h / 2.0 - 1 + p
        gem = polygon(c, [(cx, cy - 6.5), (cx + 4.2, cy), (cx, cy + 6.5), (cx - 4.2, cy)])
        colours = state_body('teal', state) if state != 'disabled' else [(0, SLATE), (1, SLATE_DARK)]
        c.paint(cover(gem), lit(c, vertical(c, cy - 6, cy + 6, colours), gem, 2.5, gloss=0.9))
        return c
    return draw


class Transposed:
    """A picture mirrored over its diagonal: a horizontal part stood
    upright.  The light from the top left stays where it was."""

    def __init__(self, canvas):
        self.w, self.h = canvas.h, canvas.w
        self.canvas = canvas

    def pixels(self):
        return numpy.ascontiguousarray(self.canvas.pixels().transpose(1, 0, 2))


def upright(draw):
    return lambda state: Transposed(draw(state))


# ----------------------------------------------------------- progress bar --

def fill_bar(w, h, stops, stripes=True, vertical_bar=False):
    """The filled part of a bar: a glossy liquid with slanted stripes, round
    at the start (the bar is cropped at the other end, where the crest rides)."""
    c = Canvas(w, h)
    short_side = w if vertical_bar else h
    r = short_side / 2.0 - 1
    if vertical_bar:
        sdf = rrect(c, 1, 1, w - 1, h + short_side, r)
        across = (c.x - 1) / (w - 2)
        along = c.y
    else:
        sdf = rrect(c, 1, 1, w + short_side, h - 1, r)
        across = (c.y - 1) / (h - 2)
        along = c.x
    rgb = ramp(across, stops)
    if stripes:
        band = ((along + (c.y if not vertical_bar else c.x)) / (short_side * 1.4)) % 1.0
        rgb = rgb * (1.0 - 0.12 * (band < 0.5))[..., None]
    c.paint(cover(sdf), lit(c, rgb, sdf, r * 0.8, gloss=0.3))
    sheen = numpy.clip(1 - numpy.abs(across - 0.28) / 0.16, 0, 1) ** 1.5 * cover(sdf + 1.5)
    c.paint(sheen * 0.45, (255, 255, 255))
    return c


def crest(size, frame, frames):
    """A spark on the filled end: a soft glow with a turning four-point star."""
    c = Canvas(size, size)
    cx = cy = size / 2.0
    d = numpy.hypot(c.x - cx, c.y - cy)
    c.paint(numpy.exp(-(d / (size * 0.22)) ** 2) * 0.8, GOLD_LIGHT)
    angle = frame * (math.pi / 2) / frames
    for turn, length, width in ((0.0, 0.46, 0.055), (math.pi / 4, 0.28, 0.04)):
        for k in range(2):
            a = angle + turn + k * math.pi / 2
            dx, dy = math.cos(a) * size * length, math.sin(a) * size * length
            ray = capsule(c, cx - dx, cy - dy, cx + dx, cy + dy, size * width * (0.6 + 0.4 * math.cos(frame * 0.8)))
            c.paint(blur(cover(ray), 0.6) * 0.9, (255, 250, 225))
    c.paint(numpy.exp(-(d / (size * 0.08)) ** 2), (255, 255, 255))
    return c


def stars(w, h, lit_count, total=3, hover=False):
    c = Canvas(w, h)
    step = w / total
    for i in range(total):
        cx, cy = step * (i + 0.5), h / 2.0
        shape = polygon(c, star(cx, cy, h * 0.46, h * 0.2))
        if hover:
            glow(c, shape, GOLD_LIGHT, 2.5, 0.7)
        drop_shadow(c, shape, 1.0, 1.8, 1.4, 0.55)
        if i < lit_count:
            gold(c, shape, cy - h * 0.46, cy + h * 0.46, bevel=3.5, light=1.05)
        else:
            c.paint(cover(shape), lit(c, vertical(c, cy - h * 0.46, cy + h * 0.46, [(0, NAVY), (1, NIGHT)]), shape, 3.0))
            gold(c, ring(shape, shape + 1.2), cy - h * 0.46, cy + h * 0.46, bevel=0.8, light=0.7)
    return c


# ------------------------------------------------------------------ icons --

def icon_gem(size):
    c = Canvas(size, size)
    s = size
    outline = [(s * 0.5, s * 0.9), (s * 0.08, s * 0.38), (s * 0.26, s * 0.14), (s * 0.74, s * 0.14), (s * 0.92, s * 0.38)]
    shape = polygon(c, outline)
    drop_shadow(c, shape, 1, 1.5, 1.2, 0.6)
    c.paint(cover(shape), lit(c, vertical(c, s * 0.14, s * 0.9, [(0, (150, 200, 255)), (0.4, SAPPHIRE), (1, (18, 40, 110))]),
                              shape, 3.0, gloss=0.8))
    table = polygon(c, [(s * 0.26, s * 0.14), (s * 0.74, s * 0.14), (s * 0.62, s * 0.38), (s * 0.38, s * 0.38)])
    c.paint(cover(table) * 0.35, (255, 255, 255))
    facet = polygon(c, [(s * 0.38, s * 0.38), (s * 0.62, s * 0.38), (s * 0.5, s * 0.9)])
    c.paint(cover(facet) * 0.25, (200, 230, 255))
    return c


def icon_coin(size):
    c = Canvas(size, size)
    s = size
    disc = circle(c, s / 2, s / 2 - 1, s * 0.4)
    drop_shadow(c, disc, 1, 1.5, 1.2, 0.6)
    gold(c, disc, s * 0.1, s * 0.9, bevel=3.0)
    face = circle(c, s / 2, s / 2 - 1, s * 0.28)
    c.paint(cover(ring(face, face + 1.0)) * 0.6, GOLD_DARK)
    mark = polygon(c, star(s / 2, s / 2 - 1, s * 0.17, s * 0.07))
    c.paint(cover(mark), lit(c, vertical(c, s * 0.3, s * 0.7, [(0, GOLD_DARK), (1, GOLD)]), -mark, 1.0))
    return c


def icon_heart(size):
    c = Canvas(size, size)
    s = size
    lobes = numpy.minimum(circle(c, s * 0.34, s * 0.36, s * 0.2), circle(c, s * 0.66, s * 0.36, s * 0.2))
    point = polygon(c, [(s * 0.15, s * 0.42), (s * 0.85, s * 0.42), (s * 0.5, s * 0.86)])
    shape = smooth_union(lobes, point, 3.0)
    drop_shadow(c, shape, 1, 1.5, 1.2, 0.6)
    c.paint(cover(shape), lit(c, vertical(c, s * 0.18, s * 0.88, BODIES['ruby']), shape, 4.0, gloss=0.7))
    gold(c, ring(shape, shape + 1.2), s * 0.18, s * 0.88, bevel=0.8)
    return c


def icon_hourglass(size):
    c = Canvas(size, size)
    s = size
    glass_shape = numpy.minimum(polygon(c, [(s * 0.28, s * 0.2), (s * 0.72, s * 0.2), (s * 0.52, s * 0.5), (s * 0.48, s * 0.5)]),
                                polygon(c, [(s * 0.48, s * 0.5), (s * 0.52, s * 0.5), (s * 0.72, s * 0.8), (s * 0.28, s * 0.8)])) - 1.0
    drop_shadow(c, glass_shape, 1, 1.5, 1.2, 0.5)
    c.paint(cover(glass_shape), lit(c, vertical(c, s * 0.2, s * 0.8, [(0, (200, 236, 240)), (1, (120, 170, 180))]),
                                    glass_shape, 2.0, gloss=0.8))
    sand = numpy.maximum(glass_shape + 1.5, -(c.y - s * 0.62))
    sand = numpy.minimum(sand, numpy.maximum(glass_shape + 1.5, numpy.maximum(c.y - s * 0.4, s * 0.3 - c.y)))
    c.paint(cover(sand), vertical(c, s * 0.3, s * 0.8, [(0, GOLD_LIGHT), (1, GOLD)]))
    for y in (s * 0.14, s * 0.86):
        bar = rrect(c, s * 0.2, y - 2.5, s * 0.8, y + 2.5, 2.0)
        gold(c, bar, y - 2.5, y + 2.5, bevel=1.5)
    return c


def medallion(size):
    """A picture for image controls: a gold medallion holding a ruby."""
    c = Canvas(size, size)
    s = size
    disc = circle(c, s / 2, s / 2, s * 0.44)
    drop_shadow(c, disc, 2, 3, 2.5, 0.6)
    gold(c, disc, s * 0.06, s * 0.94, bevel=5.0)
    inner = circle(c, s / 2, s / 2, s * 0.34)
    c.paint(cover(inner), lit(c, vertical(c, s * 0.16, s * 0.84, [(0, TEAL), (1, NIGHT)]), -inner - 6, 4.0, gloss=0.1))
    rays = numpy.minimum.reduce([capsule(c, s / 2, s / 2, s / 2 + math.cos(a) * s * 0.3, s / 2 + math.sin(a) * s * 0.3, 1.0)
                                 for a in numpy.arange(12) * math.pi / 6])
    c.paint(cover(rays) * 0.35, GOLD)
    gem = polygon(c, star(s / 2, s / 2, s * 0.2, s * 0.12, points=8, turn=-90 + 22.5))
    drop_shadow(c, gem, 1, 2, 1.5, 0.6)
    c.paint(cover(gem), lit(c, vertical(c, s * 0.3, s * 0.7, BODIES['ruby']), gem, 5.0, gloss=0.9))
    return c


# ----------------------------------------------------------------- layout --

def strip(alias, x, y, w, h, draw):
    """Four state cells side by side: alias_normal, _hover, _pressed,
    _disabled, and alias, the grid of the four as frames."""
    cells = [('%s_%s' % (alias, state), (x + i * w, y, w, h), (lambda s=state: draw(s)))
             for i, state in enumerate(STATES)]
    return cells + [(alias, (x, y, w, h), len(STATES))]


def controls_layout():
    """(alias, (x, y, w, h), painter) of every picture cell on controls.png,
    and (alias, (x, y, w, h) of the first cell, frame count) of every grid
    of frames cut from a row of cells."""
    out = []
    out += strip('button_large', 0, 0, 208, 56, long_button(208, 56, 'ember', 13.0))
    out += strip('button_back', 256, 352, 144, 40, back_button(144, 40, 10.0))
    out += strip('button_small', 0, 56, 144, 40, long_button(144, 40, 'teal', 10.0))
    out += strip('button_tab', 0, 96, 176, 40, long_button(176, 40, 'navy', 8.0))
    out += strip('button_choice', 0, 136, 176, 40, choice_button(176, 40, 8.0))
    # A chosen tab stands up in parchment.
    out += [('button_tab_selected', (704, 96, 176, 40), lambda: long_button(176, 40, 'parch', 8.0)('normal'))]
    out += strip('glyph_close', 0, 176, 40, 40, round_button(40, 'ruby', symbol_close))
    out += strip('glyph_ok', 160, 176, 40, 40, round_button(40, 'teal', symbol_ok))
    out += strip('glyph_plus', 320, 176, 40, 40, round_button(40, 'teal', symbol_plus))
    out += strip('glyph_minus', 480, 176, 40, 40, round_button(40, 'teal', symbol_minus))
    out += strip('arrow_left', 0, 216, 36, 52, page_arrow(36, 52, -1))
    out += strip('arrow_right', 144, 216, 36, 52, page_arrow(36, 52, 1))
    out += strip('track_minus', 288, 216, 28, 28, round_button(28, 'teal', symbol_minus))
    out += strip('track_plus', 400, 216, 28, 28, round_button(28, 'teal', symbol_plus))
    out += strip('track_thumb', 512, 216, 24, 32, thumb(24, 32))
    out += strip('track_thumb_vertical', 16, 392, 32, 24, upright(thumb(24, 32)))
    out += [
        ('track_back_tile', (608, 216, 16, 12), lambda: groove(16, 12, False)),
        ('track_back', (628, 216, 240, 12), lambda: groove(240, 12, True)),
        ('track_back_tile_vertical', (0, 392, 12, 16), lambda: Transposed(groove(16, 12, False))),
        ('indicator_groove', (0, 424, 168, 22), lambda: groove(168, 22, True)),
        ('check_box', (608, 232, 32, 32), lambda: check_box(32, False)),
        ('check_box_hover', (640, 232, 32, 32), lambda: check_box(32, True)),
        ('check_tick', (672, 232, 32, 32), lambda: check_tick(32)),
        ('check_box_ticked', (704, 232, 32, 32), lambda: overlay(check_box(32, False), check_tick(32))),
        ('progress_fill', (0, 272, 300, 20), lambda: fill_bar(300, 20, [(0, (255, 236, 160)), (0.5, GOLD), (1, GOLD_DARK)])),
        ('progress_fill_small', (304, 272, 160, 14),
         lambda: fill_bar(160, 14, [(0, (180, 240, 230)), (0.5, TEAL_LIGHT), (1, TEAL_DARK)])),
        ('progress_fill_light', (0, 292, 300, 20),
         lambda: fill_bar(300, 20, [(0, (255, 255, 255)), (0.5, (224, 224, 224)), (1, (150, 150, 150))])),
        ('progress_fill_vertical', (1000, 0, 20, 160),
         lambda: fill_bar(20, 160, [(0, TEAL_LIGHT), (0.5, (60, 200, 170)), (1, TEAL_DARK)], vertical_bar=True)),
        ('stars_empty', (0, 312, 120, 40), lambda: stars(120, 40, 0)),
        ('stars_1', (120, 312, 120, 40), lambda: stars(120, 40, 1)),
        ('stars_2', (240, 312, 120, 40), lambda: stars(120, 40, 2)),
        ('stars_3', (360, 312, 120, 40), lambda: stars(120, 40, 3)),
        ('icon_gem', (480, 312, 32, 32), lambda: icon_gem(32)),
        ('icon_coin', (512, 312, 32, 32), lambda: icon_coin(32)),
        ('icon_heart', (544, 312, 32, 32), lambda: icon_heart(32)),
        ('icon_hourglass', (576, 312, 32, 32), lambda: icon_hourglass(32)),
        ('star_off', (608, 312, 40, 40), lambda: stars(40, 40, 0, total=1)),
        ('star_hover', (648, 312, 40, 40), lambda: stars(40, 40, 0, total=1, hover=True)),
        ('star_on', (688, 312, 40, 40), lambda: stars(40, 40, 1, total=1)),
        ('medallion', (880, 160, 96, 96), lambda: medallion(96)),
    ]
    # The crest's eight frames, a grid from its first cell.
    out += [(None, (i * 32, 352, 32, 32), (lambda i=i: crest(32, i, 8))) for i in range(8)]
    out += [('progress_crest', (0, 352, 32, 32), 8)]
    return out


# Panel masters on panels.png: (name, (x, y, size), painter).
def panels_layout():
    return [
        ('dialog', (0, 0, 96), lambda: frame_master(96, 5, 18, 15.0,
                                                    [(0, (40, 116, 126)), (0.5, TEAL_DARK), (1, (10, 40, 56))],
                                                    rim=2.2, gems=True)),
        ('button', (100, 0, 48), lambda: button_master(48, 11.0, [(0, TEAL_LIGHT), (1, TEAL)])),
        ('well', (152, 0, 32), lambda: inset_master(32, 7.0)),
        ('hint', (188, 0, 32), lambda: frame_master(32, 2, 6, 7.0, BODIES['navy'], rim=1.4, shadow=False)),
        ('glass_dialog', (0, 100, 64), lambda: glass(64, 64, [(0, (30, 66, 96)), (0.55, NAVY), (1, NIGHT)],
                                                     highlight=0.12, vignette=0.25)),
        ('glass_scroll', (68, 100, 64), lambda: glass(64, 64, [(0, PARCH_LIGHT), (0.6, PARCH), (1, PARCH_DARK)],
                                                      highlight=0.25, vignette=0.2)),
        ('glass_button', (136, 100, 32), lambda: glass(32, 32, BODIES['teal'], highlight=0.1)),
        ('glass_well', (172, 100, 16), lambda: glass(16, 16, [(0, (6, 14, 28)), (1, (20, 38, 60))])),
        ('glass_hint', (192, 100, 16), lambda: glass(16, 16, [(0, (30, 56, 84)), (1, NIGHT)])),
    ]


def overlay(below, above):
    below.paint(above.rgba[..., 3], above.rgba[..., :3] / numpy.maximum(above.rgba[..., 3:], 1e-6) * 255.0)
    return below


def paste(texture, canvas, x, y):
    texture[y:y + canvas.h, x:x + canvas.w] = canvas.pixels()


def controls_sprites():
    """Alias -> ((x, y, w, h), frames) of every sprite kind on controls.png."""
    return layout_sprites(controls_layout(), CONTROLS_SIZE, CONTROLS_FILE)


def layout_sprites(layout, size, texture_file):
    """Alias -> ((x, y, w, h), frames) of every sprite kind of a layout,
    after making sure that no two cells share a pixel and all lie on the
    texture."""
    cells = [rect for _, rect, draw in layout if callable(draw)]
    for i, (x, y, w, h) in enumerate(cells):
        if x < 0 or y < 0 or x + w > size[0] or y + h > size[1]:
            raise content_files.ContentError('cell %s lies off %s' % ((x, y, w, h), texture_file))
        for (x2, y2, w2, h2) in cells[:i]:
            if x < x2 + w2 and x2 < x + w and y < y2 + h2 and y2 < y + h:
                raise content_files.ContentError('cells %s and %s overlap' % ((x, y, w, h), (x2, y2, w2, h2)))
    return {alias: (rect, draw if isinstance(draw, int) else 1) for alias, rect, draw in layout if alias}


def draw_controls():
    return draw_layout(controls_layout(), CONTROLS_SIZE)


def draw_layout(layout, size):
    width, height = size
    texture = numpy.zeros((height, width, 4), dtype=numpy.uint8)
    for _, (x, y, w, h), draw in layout:
        if callable(draw):
            paste(texture, draw(), x, y)
    return texture


def draw_panels():
    width, height = PANELS_SIZE
    texture = numpy.zeros((height, width, 4), dtype=numpy.uint8)
    regions = {}
    for name, (x, y, size), draw in panels_layout():
        paste(texture, draw(), x, y)
        regions[name] = (x, y, size, size)
    return texture, regions


def check_script(content, sprites, texture_file=CONTROLS_FILE):
    """Every sprite the script cuts from the texture must be one drawn here
    and cut where it was drawn; every one drawn must be named."""
    root = content.xml(GRAPHICS)
    named = {}
    for texture in root.findall('Texture'):
        if content_files.engine_name(texture.get('file', '')) != content_files.engine_name(texture_file):
            continue
        for sprite in texture.findall('Sprite'):
            alias = sprite.get('alias', '')
            try:
                rect = tuple(int(float(v)) for v in sprite.get('rect', '').split(','))
                frames = int(sprite.get('frames', '1'))
            except ValueError:
                raise content_files.ContentError('%s: sprite "%s" has a bad rect or frame count'
                                                 % (GRAPHICS, alias)) from None
            named[alias] = (rect, frames)
    for alias, cut in sorted(named.items()):
        if alias not in sprites:
            raise content_files.ContentError('%s: sprite "%s" is not drawn on %s' % (GRAPHICS, alias, texture_file))
        if cut != sprites[alias]:
            raise content_files.ContentError('%s: sprite "%s" is cut at %s (frames %d) but drawn at %s (frames %d)'
                                             % ((GRAPHICS, alias) + cut + sprites[alias]))
    missing = sorted(set(sprites) - set(named))
    if missing:
        raise content_files.ContentError('%s names no sprite for %s' % (GRAPHICS, ', '.join(missing)))


# ---------------------------------------------------------- contact sheet --

def contact_sheet(controls, panels, sprites, regions):
    """Both textures over a dark cloth, then a dialog put together from the
    panel pieces the way the engine lays them, with controls on it."""
    from PIL import Image

    def image(rgba):
        return Image.fromarray(numpy.ascontiguousarray(rgba), 'RGBA')

    def cut(texture, x, y, w, h):
        return image(texture[y:y + h, x:x + w])

    def panel(target, master, glass_name, corner, glass_margin, x, y, w, h):
        """The nine-slice: stretched glass, 4-pixel border tiles, corners."""
        mx, my, size, _ = regions[master]
        gx, gy, gs, _ = regions[glass_name]
        inner = cut(panels, gx + 1, gy + 1, gs - 2, gs - 2).resize((w - 2 * glass_margin, h - 2 * glass_margin),
                                                                   Image.BILINEAR)
        target.alpha_composite(inner, (x + glass_margin, y + glass_margin))
        mid = size // 2 - 2
        for i in range((w - 2 * corner) // 4):
            target.alpha_composite(cut(panels, mx + mid, my, 4, corner), (x + corner + 4 * i, y))
            target.alpha_composite(cut(panels, mx + mid, my + size - corner, 4, corner), (x + corner + 4 * i, y + h - corner))
        for i in range((h - 2 * corner) // 4):
            target.alpha_composite(cut(panels, mx, my + mid, corner, 4), (x, y + corner + 4 * i))
            target.alpha_composite(cut(panels, mx + size - corner, my + mid, corner, 4), (x + w - corner, y + corner + 4 * i))
        for cx, cy in ((0, 0), (size - corner, 0), (0, size - corner), (size - corner, size - corner)):
            target.alpha_composite(cut(panels, mx + cx, my + cy, corner, corner),
                                   (x + (0 if cx == 0 else w - corner), y + (0 if cy == 0 else h - corner)))

    def sprite(target, alias, x, y):
        sx, sy, w, h = sprites[alias][0]
        target.alpha_composite(cut(controls, sx, sy, w, h), (x, y))

    cloth = (70, 96, 110, 255)
    sheet = Image.new('RGBA', (1040, 1400), cloth)
    # A soft daylight backdrop, like the board's, under the textures.
    back = numpy.zeros((1400, 1040, 4), dtype=numpy.uint8)
    back[..., 0] = numpy.linspace(120, 60, 1400)[:, None]
    back[..., 1] = numpy.linspace(160, 90, 1400)[:, None]
    back[..., 2] = numpy.linspace(190, 120, 1400)[:, None]
    back[..., 3] = 255
    sheet = image(back)
    sheet.alpha_composite(image(controls), (8, 8))
    sheet.alpha_composite(image(panels), (8, 528))
    panel(sheet, 'dialog', 'glass_dialog', 32, 20, 280, 528, 720, 520)
    panel(sheet, 'well', 'glass_well', 12, 3, 320, 600, 308, 28)
    sx, sy, w, h = sprites['progress_fill'][0]
    sheet.alpha_composite(cut(controls, sx, sy, 190, h), (324, 604))
    sprite(sheet, 'progress_crest', 324 + 190 - 16, 604 - 6)
    for i, state in enumerate(STATES):
        sprite(sheet, 'button_large_' + state, 320 + (i % 2) * 220, 660 + (i // 2) * 64)
        sprite(sheet, 'glyph_close_' + state, 780 + i * 48, 600)
    for i in range((300 - 28) // 16):
        sprite(sheet, 'track_back_tile', 354 + 16 * i, 820)
    sprite(sheet, 'track_minus_normal', 320, 812)
    sprite(sheet, 'track_plus_normal', 320 + 320 - 28, 812)
    sprite(sheet, 'track_thumb_hover', 440, 810)
    for i in range((200 - 28) // 16):
        sprite(sheet, 'track_back_tile_vertical', 950, 654 + 16 * i)
    sprite(sheet, 'track_minus_normal', 942, 640)
    sprite(sheet, 'track_plus_normal', 942, 640 + 200 - 28)
    sprite(sheet, 'track_thumb_vertical_pressed', 940, 700)
    sprite(sheet, 'check_box', 320, 870)
    sprite(sheet, 'check_box_hover', 370, 870)
    sprite(sheet, 'check_tick', 370, 870)
    sprite(sheet, 'stars_2', 440, 866)
    sprite(sheet, 'arrow_left_normal', 700, 960)
    sprite(sheet, 'arrow_right_hover', 940, 960)
    sprite(sheet, 'medallion', 820, 700)
    for i, name in enumerate(('icon_gem', 'icon_coin', 'icon_heart', 'icon_hourglass')):
        sprite(sheet, name, 320 + 40 * i, 930)
    panel(sheet, 'dialog', 'glass_scroll', 32, 20, 8, 1060, 400, 300)
    panel(sheet, 'button', 'glass_button', 16, 5, 440, 1080, 192, 48)
    panel(sheet, 'hint', 'glass_hint', 12, 4, 660, 1080, 220, 64)
    for i, state in enumerate(STATES):
        sprite(sheet, 'button_tab_' + state, 440 + (i % 2) * 190, 1160 + (i // 2) * 48)
        sprite(sheet, 'button_choice_' + state, 440 + (i % 2) * 190, 1260 + (i // 2) * 48)
    return sheet


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--sheet', help='also writes a contact sheet of the pictures there')
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)

    sprites = controls_sprites()
    check_script(content, sprites)
    controls = draw_controls()
    panels, regions = draw_panels()
    content_files.save_png(outputs.path(CONTROLS_FILE), controls)
    content_files.save_png(outputs.path(PANELS_FILE), panels)
    if args.sheet:
        import os
        os.makedirs(os.path.dirname(os.path.abspath(args.sheet)), exist_ok=True)
        contact_sheet(controls, panels, sprites, regions).save(args.sheet)
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
