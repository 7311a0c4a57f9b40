#!/usr/bin/env python3
"""3D meshes for the game: the board's frame (a Wavefront OBJ mesh with its
texture), the scroll that the board unrolls from when a level opens and
rolls up into when it closes (MD3 key frames, with the flat plane it is
measured by and the box its camera frames), the parchment behind the
board's shape on the scroll and the border pieces around it, and a small
animated mesh (MD2 key frames) that the engine's tests play.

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

The scroll is a sheet of paper SHEET units square, hanging from its top
edge; the rest of it is wound on a roll in front of it (on the camera's
side).  Frame 0 is the sheet wound up at the top, the last frame the sheet
flat.  Two surfaces carry the board's two pictures: surface 0 the tiles,
a hair in front of the paper's face, surface 1 the paper itself (the
board's shape on parchment), on both sides, so the outside of the roll
shows the parchment.  Texture coordinates run over the sheet from its top
left (v = 0 at the top, as render targets hold their pictures); the scroll
scales them to the board's part of its targets.  The game opens with
SCROLL_OPEN_FRAMES and closes with SCROLL_CLOSE_FRAMES, both 30 a second.

Irrlicht's OBJ reader mirrors x (and reverses the winding with it), so the
file stores -x.  Its MD2 reader takes the file's z as up, and so does its
MD3 reader (file x, y, z are Irrlicht's x, z, y).  Irrlicht's front faces
turn clockwise as the camera sees them.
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


# ---- the scroll ----

SHEET = 900.0          # the sheet's width and length, in mesh units
SHEET_ROWS = 150       # segments along the sheet
ROLL_CORE = 14.0       # radius of the roll's empty core
PAPER = 3.2            # growth of the roll's radius per turn
FACE_LIFT = 0.5        # the tiles' surface in front of the paper
SCROLL_OPEN_FRAMES = 40
UNROLL_SPAN = 0.75     # the part of the animation the roll moves in
SCROLL_CLOSE_FRAMES = 30
# The box the scroll's camera frames: the world (1024 x 768) in mesh units,
# deep enough for the roll in front of the sheet.
SCROLL_BOX = ((-512.0, -384.0, -90.0), (512.0, 384.0, 10.0))
BACK_TEXTURE = 448       # eight cells: a cell-sized piece never crosses its edge


def unrolled(t):
    """How much of the sheet hangs flat at time t (0..1) of the animation:
    the roll runs down at an even pace, easing in and out, and lies flat
    for the last quarter (the board's chips grow row by row behind it at an
    even pace too)."""
    x = min(1.0, t / UNROLL_SPAN)
    return x - math.sin(2.0 * math.pi * x) / (2.0 * math.pi) * 0.25


def roll_angles(length):
    """For arc lengths along a roll of `length` paper (from where it leaves
    the flat part inward): (arc, angle, radius) samples.  The roll's outer
    radius holds the paper wound around the core; the radius shrinks by one
    paper's thickness per turn going in."""
    outer = math.sqrt(ROLL_CORE ** 2 + length * PAPER / math.pi)
    samples = [(0.0, 0.0, outer)]
    arc, angle, radius = 0.0, 0.0, outer
    step = 0.02
    while arc < length:
        radius = max(ROLL_CORE * 0.5, outer - PAPER * angle / (2.0 * math.pi))
        angle += step
        arc += radius * step
        samples.append((arc, angle, radius))
    return outer, samples


def sheet_frame(t):
    """Points along the sheet at time t: for each row, the position (y, z)
    of the paper and the normal (ny, nz) of its face."""
    flat = SHEET * unrolled(t)
    rest = SHEET - flat
    top = SHEET / 2.0
    outer, samples = roll_angles(rest)
    index = 0
    rows = []
    for row in range(SHEET_ROWS + 1):
        s = SHEET * row / SHEET_ROWS
        if s <= flat or rest <= 0.0:
            rows.append(((top - s, 0.0), (0.0, -1.0)))
            continue
        arc = s - flat
        while index + 1 < len(samples) and samples[index + 1][0] < arc:
            index += 1
        a0, th0, r0 = samples[index]
        a1, th1, r1 = samples[min(index + 1, len(samples) - 1)]
        k = 0.0 if a1 == a0 else min(1.0, (arc - a0) / (a1 - a0))
        theta = th0 + (th1 - th0) * k
        radius = r0 + (r1 - r0) * k
        # The roll hangs from the end of the flat part towards the camera
        # (-z); the paper's face looks into the roll.
        y = top - flat - radius * math.sin(theta)
        z = -outer + radius * math.cos(theta)
        rows.append(((y, z), (math.sin(theta), -math.cos(theta))))
    return rows


def md3_normal(nx, ny, nz):
    """An Irrlicht normal as MD3's two bytes (longitude, latitude) of the
    file's axes (x, z, y)."""
    fx, fy, fz = nx, nz, ny
    lng = math.acos(max(-1.0, min(1.0, fz)))
    lat = math.atan2(fy, fx) % (2.0 * math.pi)
    return (int(round(lng * 255.0 / (2.0 * math.pi))) % 256, int(round(lat * 255.0 / (2.0 * math.pi))) % 256)


def md3_surface(name, frames, triangles, coords):
    """One MD3 surface: `frames` lists each frame's vertices as
    ((x, y, z), (nx, ny, nz)) in Irrlicht's axes."""
    count = len(coords)
    header = 108
    shaders = header
    tris = shaders + 68
    st = tris + 12 * len(triangles)
    verts = st + 8 * count
    end = verts + 8 * count * len(frames)
    data = struct.pack('<4s68s9i', b'IDP3', name.encode('ascii'), len(frames), 1, count, len(triangles),
                       tris, shaders, st, verts, end)
    # No shader: the game gives the surface its texture.
    data += struct.pack('<64si', b'', 0)
    for tri in triangles:
        data += struct.pack('<3i', *tri)
    for u, v in coords:
        data += struct.pack('<2f', u, v)
    for frame in frames:
        for (x, y, z), normal in frame:
            # MD3 keeps x, z, y in 1/64 units.
            data += struct.pack('<3h2B', int(round(x * 64)), int(round(z * 64)), int(round(y * 64)),
                                *md3_normal(*normal))
    assert len(data) == end
    return data


def scroll_md3(frame_count):
    """The scroll's key frames: frame 0 wound up, the last flat."""
    half = SHEET / 2.0
    poses = [sheet_frame(f / (frame_count - 1)) for f in range(frame_count)]
    columns = (-half, half)

    def grid(lift, flip):
        frames = []
        for rows in poses:
            vertices = []
            for (y, z), (ny, nz) in rows:
                for x in columns:
                    normal = (0.0, -ny, -nz) if flip else (0.0, ny, nz)
                    vertices.append(((x, y + lift * ny, z + lift * nz), normal))
            frames.append(vertices)
        return frames

    coords = []
    for row in range(SHEET_ROWS + 1):
        for x in columns:
            coords.append(((x + half) / SHEET, row / SHEET_ROWS))
    front = []
    for row in range(SHEET_ROWS):
        a, b = 2 * row, 2 * row + 1
        c, d = a + 2, b + 2
        # Clockwise on the face's side: top left, top right, bottom right.
        front += [(a, b, d), (a, d, c)]
    back_offset = len(coords)
    back = [(i + back_offset, k + back_offset, j + back_offset) for i, j, k in front]

    tiles = grid(FACE_LIFT, False)
    face = grid(0.0, False)
    rear = grid(0.0, True)
    paper = [f + r for f, r in zip(face, rear)]
    surfaces = [md3_surface('board', tiles, front, coords),
                md3_surface('paper', paper, front + back, coords + coords)]

    header = 108
    frames_at = header
    tags_at = frames_at + 56 * frame_count
    body_at = tags_at
    total = body_at + sum(len(surface) for surface in surfaces)
    data = struct.pack('<4si68s8i', b'IDP3', 15, b'board_scroll', frame_count, 0, len(surfaces), 0,
                       frames_at, tags_at, body_at, total)
    low, high = SCROLL_BOX
    for f in range(frame_count):
        radius = math.sqrt(sum(max(abs(low[i]), abs(high[i])) ** 2 for i in range(3)))
        data += struct.pack('<10f16s', low[0], low[2], low[1], high[0], high[2], high[1], 0.0, 0.0, 0.0,
                            radius, ('frame%02d' % f).encode('ascii'))
    for surface in surfaces:
        data += surface
    assert len(data) == total
    return data


def plane_obj():
    """The flat sheet the scroll is measured by: it covers the board."""
    half = SHEET / 2.0
    return ('# The scroll\'s sheet when flat; x is stored mirrored.\n'
            'v %.1f %.1f 0\nv %.1f %.1f 0\nv %.1f %.1f 0\nv %.1f %.1f 0\n'
            'f 1 2 3\nf 1 3 4\n' % (half, half, -half, half, -half, -half, half, -half))


def bounds_obj():
    """The box the scroll's camera frames (its corners are enough)."""
    low, high = SCROLL_BOX
    return ('# The box the scroll\'s camera frames: the world, with room for the roll.\n'
            'v %.1f %.1f %.1f\nv %.1f %.1f %.1f\nv %.1f %.1f %.1f\nf 1 2 3\n'
            % (low + high + (high[0], low[1], high[2])))


def parchment():
    """The parchment behind the board's shape on the scroll: warm paper
    with soft fibres and clouds, tiling seamlessly."""
    size = BACK_TEXTURE
    y, x = numpy.mgrid[0:size, 0:size].astype(numpy.float64) / size
    two_pi = 2.0 * math.pi
    fibre = (numpy.sin(two_pi * (3 * x + 7 * y)) * 0.3 + numpy.sin(two_pi * (11 * x - 5 * y)) * 0.25 +
             numpy.sin(two_pi * (17 * x + 2 * y)) * 0.15 + numpy.sin(two_pi * (4 * x - 13 * y)) * 0.2)
    cloud = numpy.sin(two_pi * x) * numpy.sin(two_pi * 2 * y) * 0.5 + numpy.cos(two_pi * (x + y)) * 0.5
    paper = numpy.array([226, 204, 158], dtype=numpy.float64)
    shade = numpy.array([196, 164, 112], dtype=numpy.float64)
    k = numpy.clip(0.5 + 0.25 * cloud + 0.12 * fibre, 0.0, 1.0)[..., None]
    picture = paper * (1 - k) + shade * k
    rgba = numpy.concatenate([picture, numpy.full((size, size, 1), 255.0)], axis=2)
    return numpy.clip(rgba, 0, 255).astype(numpy.uint8)


# The border pieces of the board's shape on the scroll, one cell each: the
# edge (a band along the cell's top) and the corner (bands along its top and
# left, a gold boss where they meet); the game turns them for the other
# sides.  Their place on the picture is in Settings/graphics.xml.
CELL = 56
EDGE_RECT = (0, 0)
CORNER_RECT = (64, 0)
BORDER_SIZE = (128, 64)
# Across a band from the cell's edge inward (pixels): gold, teal, gold.
TRIM = (0.0, 3.5, 13.0, 16.0)


def band_colour(depth, along):
    """The colour of the border at `depth` pixels in from the cell's edge
    (alpha 0 past the band); `along` runs 0..1 along it."""
    if depth < 0.0 or depth >= TRIM[3]:
        return None
    if depth < TRIM[1] or depth >= TRIM[2]:
        outer = depth < TRIM[1]
        t = (depth - (TRIM[0] if outer else TRIM[2])) / (TRIM[1] - TRIM[0] if outer else TRIM[3] - TRIM[2])
        ridge = math.exp(-((t - 0.45) / 0.3) ** 2)
        top, bottom = (236, 196, 104), (150, 106, 40)
        return [top[i] + (bottom[i] - top[i]) * t + 50 * ridge for i in range(3)]
    t = (depth - TRIM[1]) / (TRIM[2] - TRIM[1])
    teal, night = (22, 96, 108), (14, 30, 70)
    light = 1.0 - 0.6 * t
    lattice = abs(math.sin((along * 6 + t) * math.pi)) < 0.08 or abs(math.sin((along * 6 - t) * math.pi)) < 0.08
    return [night[i] + (teal[i] - night[i]) * light + (20 if lattice else 0) for i in range(3)]


def border_pieces():
    scale = 4
    size = CELL * scale
    picture = numpy.zeros((BORDER_SIZE[1] * scale, BORDER_SIZE[0] * scale, 4))
    for corner, (left, top) in ((False, EDGE_RECT), (True, CORNER_RECT)):
        for y in range(size):
            for x in range(size):
                px, py = (x + 0.5) / scale, (y + 0.5) / scale
                # The band along the top; the corner's along the left too,
                # the nearer one showing.
                colour = band_colour(py, px / CELL)
                if corner:
                    side = band_colour(px, py / CELL)
                    if side is not None and (colour is None or px < py):
                        colour = side
                    # The boss where the bands meet: a lit gold disc.
                    d = math.hypot(px - 8.0, py - 8.0)
                    if d < 7.0:
                        light = max(0.0, 1.0 - math.hypot(px - 6.0, py - 6.0) / 9.0)
                        colour = [150 + 100 * light, 106 + 100 * light, 40 + 70 * light]
                if colour is not None:
                    picture[top * scale + y, left * scale + x, :3] = colour
                    picture[top * scale + y, left * scale + x, 3] = 255
    picture = numpy.clip(picture, 0, 255).astype(numpy.uint8)
    reduced = Image.fromarray(picture, 'RGBA').resize(BORDER_SIZE, Image.BOX)
    return numpy.asarray(reduced)


def main(arguments):
    parser = content_files.arguments(__doc__)
    options = parser.parse_args(arguments)
    outputs = content_files.Outputs(options.out, options.stamp, options.depfile)

    content_files.save_png(outputs.path('Meshes/board_frame.png'), frame_texture())
    content_files.write_text(outputs.path('Meshes/board_frame.obj'), frame_obj('Meshes/board_frame.png'))
    for name, frames in (('open', SCROLL_OPEN_FRAMES), ('close', SCROLL_CLOSE_FRAMES)):
        path = outputs.path('Meshes/board_scroll_%s.md3' % name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as file:
            file.write(scroll_md3(frames))
    content_files.write_text(outputs.path('Meshes/board_scroll_plane.obj'), plane_obj())
    content_files.write_text(outputs.path('Meshes/board_scroll_bounds.obj'), bounds_obj())
    content_files.save_png(outputs.path('Meshes/board_scroll_back.png'), parchment())
    content_files.save_png(outputs.path('Meshes/board_scroll_border.png'), border_pieces())
    spinner = outputs.path('Meshes/test_spinner.md2')
    os.makedirs(os.path.dirname(spinner), exist_ok=True)
    with open(spinner, 'wb') as file:
        file.write(spinner_md2())

    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
