#!/usr/bin/env python3
"""3D meshes for the game: the board's frame (a Wavefront OBJ mesh with its
texture) and a small animated mesh (MD2 key frames) that the engine's tests
play.

    make_meshes.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

The frame is a rectangular ring in world units, centred on the origin and
facing the camera that stands on the -z side: an outer gold bevel, a flat
band of deep teal and night blue, and an inner gold bevel around the board.
It reads the same to a 3D object's camera as to a scroll that measures with
it.  Shading is painted into the texture for light from the top left, so the
frame looks the same whatever the scene's lights do; the normals face the
camera.  The texture is an atlas: the lit gold at the top, the shaded gold
below it, the band in the lower half; the mesh's texture coordinates pick
the region of each face (a scroll over the frame keeps unit = size).

Irrlicht's OBJ reader mirrors x (and reverses the winding with it), so the
file stores -x.  Its MD2 reader takes the file's z as up.
"""

import math
import os
import struct

import numpy
from PIL import Image

import content_files

# Half the outer size, then the rings inward: (half width, half height, z).
OUTER = (320.0, 280.0)
RINGS = [
    (0.0, 0.0),     # outer edge, on the board's plane
    (10.0, -3.0),   # top of the outer bevel
    (34.0, -3.0),   # inner end of the band
    (44.0, 0.0),    # inner edge
]
TEXTURE = 256
SCALE = 4  # drawn at 4x, then reduced

# Atlas regions (v from the top, in texels): lit gold, shaded gold, band.
LIT_GOLD = (4, 60)
DARK_GOLD = (68, 124)
BAND = (132, 252)


def ring(index):
    inset, z = RINGS[index]
    return OUTER[0] - inset, OUTER[1] - inset, z


def frame_texture():
    size = TEXTURE * SCALE
    y, x = numpy.mgrid[0:size, 0:size].astype(numpy.float64) / size
    picture = numpy.zeros((size, size, 4))
    picture[..., 3] = 255

    def fill(rows, top, bottom):
        a, b = rows[0] * SCALE, rows[1] * SCALE
        # Across a bevel (v) the trim has a bright ridge near the middle.
        t = (y[a:b] - rows[0] / TEXTURE) / ((rows[1] - rows[0]) / TEXTURE)
        ridge = numpy.exp(-((t - 0.45) / 0.18) ** 2)
        for channel in range(3):
            picture[a:b, :, channel] = top[channel] + (bottom[channel] - top[channel]) * t + 60 * ridge

    # Gold trim: warm and bright where it faces the light, deeper in shade.
    fill(LIT_GOLD, (236, 196, 104), (176, 128, 52))
    fill(DARK_GOLD, (150, 106, 40), (96, 64, 22))

    # The band: deep teal at the top left to night blue at the bottom right,
    # with a faint diamond lattice.
    a, b = BAND[0] * SCALE, BAND[1] * SCALE
    u = x[a:b]
    v = (y[a:b] - BAND[0] / TEXTURE) / ((BAND[1] - BAND[0]) / TEXTURE)
    light = numpy.clip(1.0 - 0.5 * (u + v), 0.0, 1.0)
    teal = numpy.array([22, 96, 108], dtype=numpy.float64)
    night = numpy.array([14, 30, 70], dtype=numpy.float64)
    lattice = (numpy.abs(numpy.sin((u * 12 + v * 10) * math.pi)) < 0.06) | (
        numpy.abs(numpy.sin((u * 12 - v * 10) * math.pi)) < 0.06)
    for channel in range(3):
        value = night[channel] + (teal[channel] - night[channel]) * light
        picture[a:b, :, channel] = value + numpy.where(lattice, 18.0, 0.0)

    picture = numpy.clip(picture, 0, 255).astype(numpy.uint8)
    reduced = Image.fromarray(picture, 'RGBA').resize((TEXTURE, TEXTURE), Image.BOX)
    return numpy.asarray(reduced)


def frame_obj(texture_name):
    """The frame's faces: three strips (outer bevel, band, inner bevel) of
    four sides each."""
    lines = ['# The board frame: outer gold bevel, teal band, inner gold bevel.',
             '# x is stored mirrored.', '', 'vn 0 0 -1', '']
    positions = []
    coords = []
    faces = []

    def vertex(x, y, z, u, v):
        positions.append((-x, y, z))
        coords.append((u, v))
        return len(positions)

    def band_coords(x, y):
        # Planar over the band region; v runs from the top of the frame.
        u = (x + OUTER[0]) / (2 * OUTER[0])
        down = (OUTER[1] - y) / (2 * OUTER[1])
        v = (BAND[0] + down * (BAND[1] - BAND[0])) / TEXTURE
        return u, 1.0 - v

    def gold_coords(along, across, lit):
        rows = LIT_GOLD if lit else DARK_GOLD
        v = (rows[0] + across * (rows[1] - rows[0])) / TEXTURE
        return 0.05 + 0.9 * along, 1.0 - v

    # Corners of a ring in order top left, top right, bottom right, bottom left.
    def corners(index):
        w, h, z = ring(index)
        return [(-w, h, z), (w, h, z), (w, -h, z), (-w, -h, z)]

    # Which sides of a strip face the light (top, right, bottom, left).
    strips = [
        (0, 1, 'gold', (True, False, False, True)),
        (1, 2, 'band', None),
        (2, 3, 'gold', (False, True, True, False)),
    ]
    for outer, inner, kind, lit in strips:
        out_corners = corners(outer)
        in_corners = corners(inner)
        for side in range(4):
            a, b = out_corners[side], out_corners[(side + 1) % 4]
            c, d = in_corners[(side + 1) % 4], in_corners[side]
            quad = []
            for point, along, across in ((a, 0.0, 0.0), (b, 1.0, 0.0), (c, 1.0, 1.0), (d, 0.0, 1.0)):
                if kind == 'band':
                    u, v = band_coords(point[0], point[1])
                else:
                    u, v = gold_coords(along, across, lit[side])
                quad.append(vertex(point[0], point[1], point[2], u, v))
            # Counter-clockwise as the camera sees it before the mirroring,
            # so clockwise (Irrlicht's front) after it.
            faces.append(list(reversed(quad)))

    lines += ['v %.4f %.4f %.4f' % p for p in positions]
    lines.append('')
    lines += ['vt %.6f %.6f' % c for c in coords]
    lines.append('')
    lines.append('g frame')
    for quad in faces:
        lines.append('f ' + ' '.join('%d/%d/1' % (i, i) for i in quad))
    return '# texture: %s\n' % texture_name + '\n'.join(lines) + '\n'


def spinner_md2(frames=8):
    """A gem-like diamond, drawn from both sides, that widens over its
    frames.  MD2 stores z up; vertices are bytes scaled per frame."""
    skin = 64
    # (x, depth, up) of a diamond at full width.
    base = [(0.0, 0.0, 20.0), (20.0, 0.0, 0.0), (0.0, 0.0, -20.0), (-20.0, 0.0, 0.0)]
    tex = [(32, 0), (63, 32), (32, 63), (0, 32)]
    tris = [(0, 1, 2), (0, 2, 3), (0, 2, 1), (0, 3, 2)]
    header_size = 68
    st_size = 4 * len(tex)
    tri_size = 12 * len(tris)
    frame_size = 40 + 4 * len(base)
    ofs_st = header_size
    ofs_tris = ofs_st + st_size
    ofs_frames = ofs_tris + tri_size
    ofs_end = ofs_frames + frame_size * frames
    data = struct.pack('<4s16i', b'IDP2', 8, skin, skin, frame_size, 0, len(base), len(tex), len(tris), 0,
                       frames, header_size, ofs_st, ofs_tris, ofs_frames, ofs_end, ofs_end)
    for s, t in tex:
        data += struct.pack('<2h', s, t)
    for tri in tris:
        data += struct.pack('<6h', *tri, *tri)
    for frame in range(frames):
        width = 0.5 + 0.5 * frame / (frames - 1)
        points = [(x * width, y, z) for x, y, z in base]
        low = [min(p[i] for p in points) for i in range(3)]
        high = [max(p[i] for p in points) for i in range(3)]
        scale = [(high[i] - low[i]) / 255.0 or 1.0 for i in range(3)]
        data += struct.pack('<6f', *scale, *low)
        data += ('grow%02d' % frame).encode('ascii').ljust(16, b'\0')
        for p in points:
            packed = [int(round((p[i] - low[i]) / scale[i])) for i in range(3)]
            data += struct.pack('<4B', *packed, 0)  # normal index: unused by the tests
    assert len(data) == ofs_end
    return data


def main(arguments):
    parser = content_files.arguments(__doc__)
    options = parser.parse_args(arguments)
    outputs = content_files.Outputs(options.out, options.stamp, options.depfile)

    content_files.save_png(outputs.path('Meshes/board_frame.png'), frame_texture())
    content_files.write_text(outputs.path('Meshes/board_frame.obj'), frame_obj('Meshes/board_frame.png'))
    spinner = outputs.path('Meshes/test_spinner.md2')
    os.makedirs(os.path.dirname(spinner), exist_ok=True)
    with open(spinner, 'wb') as file:
        file.write(spinner_md2())

    generator = os.path.dirname(os.path.abspath(__file__))
    outputs.finish([os.path.join(generator, name) for name in ('make_meshes.py', 'content_files.py')])


if __name__ == '__main__':
    content_files.run(main)
