#!/usr/bin/env python3
"""The pictures of the numbers that rise from the board: the digits 0 to 9
in the bold face of the game's fonts, white with a dark outline and a soft
shadow, one picture a digit (Textures/Particles/<set><digit>.png).  The
particle scripts name them as the pictures of their digit emitters, which
tint the white (gold for the score, parchment for lines and combos); the
outline and shadow stay dark under any tint, so a number reads over any gem,
plate, lock or freeze.

    make_digits.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

The face is the recipe's "sans_bold" (content/Recipes/fonts.xml).  Drawn at
four times their size and averaged down; the output is the same bytes on
every run.
"""

import os

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import content_files
from content_files import ContentError
from make_fonts import DEFAULT_FONT_DIR

FONT_RECIPE = 'Recipes/fonts.xml'
FACE = 'sans_bold'
FOLDER = 'Textures/Particles'
SCALE = 4

# name, picture size, em (pixels), outline width, shadow offset and blur:
# the score over a cell, and the larger count of a long line or a combo.
SETS = (
    ('digit', 32, 25.0, 2.25, (1.0, 1.5), 1.2),
    ('label_digit', 48, 34.0, 3.0, (1.5, 2.0), 1.6),
)

# The outline, near black with a little warmth, and the shadow's strength.
OUTLINE = 22.0
SHADOW_ALPHA = 0.6
# The core lit from the top: full white at the top of the digit, this much
# at its foot.
CORE_FOOT = 0.8


def face_path(content):
    recipe = content.xml(FONT_RECIPE)
    faces = {node.get('name', ''): node.get('file', '') for node in recipe.findall('Face')}
    if FACE not in faces:
        raise ContentError('%s: no face "%s" for the digits' % (content.path(FONT_RECIPE), FACE))
    path = os.path.join(DEFAULT_FONT_DIR, faces[FACE])
    if not os.path.isfile(path):
        raise ContentError('face file %s not found' % path)
    return path


def coverage(font, digit, size, stroke):
    """The digit's coverage (0..1) on a size x size canvas at 4x, centred on
    its advance and on the digits' common height (the top of the tall digits
    to the baseline), so the digits of a number stand on one line; `stroke`
    widens it by that many (4x) pixels all round."""
    canvas = Image.new('L', (size, size), 0)
    tall = -font.getbbox('0', anchor='ls')[1]
    ImageDraw.Draw(canvas).text((size / 2.0, round((size + tall) / 2.0)), digit, font=font, fill=255, anchor='ms',
                                stroke_width=int(round(stroke)), stroke_fill=255)
    return numpy.asarray(canvas, dtype=float) / 255.0


def picture(font, digit, size, outline, offset, blur):
    """One digit, size x size RGBA: the core white (a little darker towards
    its foot), the outline `outline` pixels wide near black, the shadow
    black, `offset` down and right and blurred by `blur`."""
    big = size * SCALE
    core = coverage(font, digit, big, 0)
    body = coverage(font, digit, big, outline * SCALE)
    shadow_image = Image.fromarray(numpy.uint8(body * 255.0 + 0.5), 'L')
    shadow_image = shadow_image.transform(
        shadow_image.size, Image.AFFINE, (1, 0, -offset[0] * SCALE, 0, 1, -offset[1] * SCALE), Image.BILINEAR)
    shadow_image = shadow_image.filter(ImageFilter.GaussianBlur(blur * SCALE))
    shadow = numpy.asarray(shadow_image, dtype=float) / 255.0 * SHADOW_ALPHA

    rows = numpy.nonzero(core.max(axis=1) > 0)[0]
    ramp = numpy.ones(big)
    if len(rows):
        span = numpy.clip((numpy.arange(big) - rows[0]) / max(1, rows[-1] - rows[0]), 0.0, 1.0)
        ramp = 1.0 + (CORE_FOOT - 1.0) * span
    light = 255.0 * ramp[:, None] * core + OUTLINE * (1.0 - core)

    # Premultiplied: the body over its shadow (the shadow is black).
    alpha = body + shadow * (1.0 - body)
    premultiplied = light * body
    small_alpha = alpha.reshape(size, SCALE, size, SCALE).mean(axis=(1, 3))
    small_colour = premultiplied.reshape(size, SCALE, size, SCALE).mean(axis=(1, 3))
    grey = numpy.where(small_alpha > 0, small_colour / numpy.maximum(small_alpha, 1e-6), 0.0)
    rgba = numpy.zeros((size, size, 4))
    rgba[..., 0:3] = grey[..., None]
    rgba[..., 3] = small_alpha * 255.0
    return numpy.clip(rgba + 0.5, 0, 255).astype(numpy.uint8)


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    content = content_files.ContentFolder(args.content)
    path = face_path(content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    for name, size, em, outline, offset, blur in SETS:
        font = ImageFont.truetype(path, int(round(em * SCALE)), layout_engine=ImageFont.Layout.BASIC)
        for digit in '0123456789':
            content_files.save_png(outputs.path('%s/%s%s.png' % (FOLDER, name, digit)),
                                   picture(font, digit, size, outline, offset, blur))
    outputs.finish(sorted(content.read) + [path])


if __name__ == '__main__':
    content_files.run(main)
