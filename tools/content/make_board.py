#!/usr/bin/env python3
"""The board's highlights, one 56 x 56 cell each, on one texture
(Textures/Game/board.png): the selected cell (a gold frame with a warm glow
inside), the cell under the cursor (a soft parchment light) and the cells a
held bonus would hit (an accent-red frame).  Content/Settings/graphics.xml
cuts the sprites from it.

    make_board.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

Drawn at four times their size and scaled down; the output is the same
bytes on every run.
"""

import numpy
from PIL import Image

import content_files

CELL = 56
SCALE = 4
TEXTURE = 'Textures/Game/board.png'

GOLD_LIGHT = numpy.array((255, 233, 168), dtype=float)
GOLD = numpy.array((242, 193, 78), dtype=float)
GOLD_DARK = numpy.array((201, 123, 30), dtype=float)
PARCHMENT = numpy.array((255, 244, 214), dtype=float)
ACCENT = numpy.array((232, 64, 52), dtype=float)


def box_distance(inset, radius):
    """Signed distance (in cell pixels) to a rounded square inset from the
    cell's edge; negative inside."""
    size = CELL * SCALE
    coords = (numpy.arange(size) + 0.5) / SCALE - CELL / 2.0
    x = numpy.abs(coords)[None, :]
    y = numpy.abs(coords)[:, None]
    half = CELL / 2.0 - inset - radius
    qx = numpy.maximum(x - half, 0.0)
    qy = numpy.maximum(y - half, 0.0)
    return numpy.hypot(qx, qy) + numpy.minimum(numpy.maximum(x - half, y - half), 0.0) - radius


def reduce(rgb, alpha):
    rgba = numpy.concatenate([rgb, alpha[:, :, None] * 255.0], axis=2)
    picture = Image.fromarray(numpy.clip(rgba + 0.5, 0, 255).astype(numpy.uint8), 'RGBA')
    return numpy.asarray(picture.resize((CELL, CELL), Image.LANCZOS))


def frame(body, light, dark, glow):
    """A bevelled frame along the cell's edge with a glow falling inwards."""
    d = box_distance(3.0, 8.0)
    band = numpy.clip(1.0 - numpy.abs(d + 1.5) / 2.2, 0.0, 1.0)
    inner = numpy.clip(-d / 14.0, 0.0, 1.0)
    halo = glow * numpy.clip(1.0 - inner, 0.0, 1.0) * (d < 0)
    size = CELL * SCALE
    rows = numpy.linspace(0.0, 1.0, size)[:, None, None]
    shade = numpy.where(rows < 0.5, light + (body - light) * rows * 2, body + (dark - body) * (rows - 0.5) * 2)
    rgb = numpy.broadcast_to(shade, (size, size, 3))
    alpha = numpy.maximum(band, halo * 0.45)
    return reduce(rgb, alpha)


def light_spot():
    """A soft light over the cell, brightest in the middle."""
    d = box_distance(4.0, 12.0)
    alpha = numpy.clip(-d / 18.0, 0.0, 1.0) * 0.38 + numpy.clip(1.0 - numpy.abs(d + 1.0) / 2.0, 0.0, 1.0) * 0.5
    size = CELL * SCALE
    rgb = numpy.broadcast_to(PARCHMENT, (size, size, 3))
    return reduce(rgb, alpha)


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)

    texture = numpy.zeros((64, 256, 4), dtype=numpy.uint8)
    pictures = [frame(GOLD, GOLD_LIGHT, GOLD_DARK, 1.0), light_spot(),
                frame(ACCENT, numpy.array((255, 170, 150), dtype=float), numpy.array((130, 20, 16), dtype=float), 0.6)]
    for i, picture in enumerate(pictures):
        x = i * (CELL + 2)
        texture[0:CELL, x:x + CELL] = picture
    content_files.save_png(outputs.path(TEXTURE), texture)
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
