#!/usr/bin/env python3
"""The mouse cursor pictures: a gold arrow with a glint that runs along its
edge (four frames, one 32 x 32 cell each) and a pointing hand, drawn in the
colours of the cursor's particle trail, on one texture
(Textures/Cursor/cursors.png).  Content/Settings/graphics.xml cuts the
sprites from it and content/Settings/cursors.xml names the cursors.

    make_cursors.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

The pictures are drawn at four times their size and scaled down, so their
edges are smooth; the output is the same bytes on every run.
"""


import numpy
from PIL import Image, ImageDraw, ImageFilter

import content_files

CELL = 32
SCALE = 4
TEXTURE = 'Textures/Cursor/cursors.png'

OUTLINE = (74, 38, 12, 255)
GOLD_LIGHT = (255, 233, 168, 255)
GOLD = (242, 193, 78, 255)
GOLD_DARK = (201, 123, 30, 255)

# The arrow, tip at (2, 2) of its cell.
ARROW = [(2, 2), (2, 25), (8, 19.5), (12, 29), (16, 27.5), (12.2, 18.2), (20, 18.2)]
# The hand, index finger up, tip near (11, 1).
HAND = [(9, 3), (10, 1), (12, 1), (13, 3), (13, 12), (16, 11), (19, 12), (22, 13), (25, 14.5), (26, 17),
        (25.5, 23), (23, 28), (21, 30), (12, 30), (9, 27), (4, 19), (3.5, 16), (5.5, 15), (9, 18)]


def scaled(points, dx=0.0, dy=0.0):
    return [((x + dx) * SCALE, (y + dy) * SCALE) for x, y in points]


def shaded(points, glint=None):
    """One cell: the outlined shape filled with a top-light gold gradient,
    with an optional bright glint at a point of the cell."""
    size = CELL * SCALE
    shape = Image.new('L', (size, size), 0)
    ImageDraw.Draw(shape).polygon(scaled(points), fill=255)
    outline = shape.filter(ImageFilter.MaxFilter(2 * SCALE + 1))

    rows = numpy.linspace(0.0, 1.0, size)[:, None, None]
    light, mid, dark = (numpy.array(c[:3], dtype=float) for c in (GOLD_LIGHT, GOLD, GOLD_DARK))
    gradient = numpy.where(rows < 0.5, light + (mid - light) * rows * 2, mid + (dark - mid) * (rows - 0.5) * 2)
    fill = numpy.broadcast_to(gradient, (size, size, 3))

    inside = numpy.asarray(shape, dtype=float)[:, :, None] / 255.0
    edge = numpy.asarray(outline, dtype=float)[:, :, None] / 255.0
    rgb = numpy.array(OUTLINE[:3], dtype=float) * (1 - inside) + fill * inside
    if glint is not None:
        yy, xx = numpy.mgrid[0:size, 0:size]
        gx, gy = glint[0] * SCALE, glint[1] * SCALE
        shine = numpy.clip(1.0 - numpy.hypot(xx - gx, yy - gy) / (3.5 * SCALE), 0.0, 1.0)[:, :, None]
        rgb = rgb + (255.0 - rgb) * shine * inside
    rgba = numpy.concatenate([rgb, edge * 255.0], axis=2)
    picture = Image.fromarray(numpy.clip(rgba + 0.5, 0, 255).astype(numpy.uint8), 'RGBA')
    return numpy.asarray(picture.resize((CELL, CELL), Image.LANCZOS))


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)

    texture = numpy.zeros((2 * CELL, 4 * CELL, 4), dtype=numpy.uint8)
    # The glint runs down the arrow's long edge: frame 0 is the plain arrow.
    glints = [None, (4, 7), (4, 14), (4, 21)]
    for frame, glint in enumerate(glints):
        texture[0:CELL, frame * CELL:(frame + 1) * CELL] = shaded(ARROW, glint)
    texture[CELL:2 * CELL, 0:CELL] = shaded(HAND)
    content_files.save_png(outputs.path(TEXTURE), texture)
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
