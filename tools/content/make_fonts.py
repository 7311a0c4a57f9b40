#!/usr/bin/env python3
"""Bitmap fonts for the game: rasterises TrueType faces (FreeType, through
Pillow) into one texture per font and writes the font script that describes
the glyphs on it (Settings/fonts.xml by default).

    make_fonts.py --content DIR --recipe NAME --out DIR [--font-dir DIR]
                  [--stamp FILE] [--depfile FILE]

The recipe (an XML file under content/, see content/Recipes/fonts.xml) names
the fonts: face file, text height, and an outline or drop shadow baked into
the texture.  Every font gets the recipe's base letters and every letter
that a locale string uses, so the strings never meet a missing glyph.

How a glyph lies on the texture follows the font script: glyphs stand in rows
(one Line element each, y_top to y_bottom), and a glyph runs from its pos_x
to one texel before the next glyph's pos_x; the last one of a row to the
row's x_right.  Each glyph is followed by one clear texel column, which that
rule leaves out, so glyphs never bleed into each other.  A glyph's cell is as
wide as the letter advances (widened where the ink reaches beyond), as high
as the font's text height, so a label drawing the font at that height puts
one texel on one pixel.
"""

import argparse
import os

import numpy
from PIL import Image, ImageDraw, ImageFont

import content_files
from content_files import ContentError

DEFAULT_FONT_DIR = '/usr/share/fonts/truetype/dejavu'


def parse_colour(text, where):
    """AARRGGBB, as the locale styles write colours."""
    try:
        value = int(text, 16)
    except ValueError:
        raise ContentError('%s: colour "%s" is not AARRGGBB' % (where, text)) from None
    return (value >> 16) & 255, (value >> 8) & 255, value & 255, (value >> 24) & 255


def parse_ranges(text, where):
    """"32-126 160-255 8364" -> the set of code points."""
    points = set()
    for item in text.split():
        first, _, last = item.partition('-')
        try:
            points.update(range(int(first, 0), int(last or first, 0) + 1))
        except ValueError:
            raise ContentError('%s: "%s" is not a code point range' % (where, item)) from None
    return points


def numbers(node, name, count, default, where):
    text = node.get(name)
    if text is None:
        return default
    try:
        values = [int(part) for part in text.replace(',', ' ').split()]
    except ValueError:
        values = []
    if len(values) != count or min(values) < 0:
        raise ContentError('%s: %s="%s" wants %d whole numbers, none negative' % (where, name, text, count))
    return values


class Effect:
    """What is baked around the letters: nothing, an outline or a drop
    shadow.  `pads` is how far it reaches beyond the letter cell on each side
    (left, top, right, bottom)."""

    def __init__(self, node, where):
        self.kind = None
        self.pads = (0, 0, 0, 0)
        if node is None:
            return
        outline, shadow = node.find('Outline'), node.find('Shadow')
        if outline is not None and shadow is not None:
            raise ContentError('%s: a font takes an outline or a shadow, not both' % where)
        if outline is not None:
            self.kind = 'outline'
            self.width = numbers(outline, 'width', 1, [1], where)[0]
            self.colour = parse_colour(outline.get('color', 'FF000000'), where)
            self.pads = (self.width,) * 4
        elif shadow is not None:
            self.kind = 'shadow'
            self.offset = numbers(shadow, 'offset', 2, [1, 1], where)
            self.blur = numbers(shadow, 'blur', 1, [0], where)[0]
            self.colour = parse_colour(shadow.get('color', 'C0000000'), where)
            dx, dy = self.offset
            self.pads = (max(0, self.blur - dx), max(0, self.blur - dy), dx + self.blur, dy + self.blur)

    def apply(self, coverage):
        """RGBA cell from the letter's coverage (uint8, already padded).
        Integer arithmetic only, so every machine makes the same pixels."""
        ink = coverage.astype(numpy.int32)
        rgba = numpy.zeros(coverage.shape + (4,), numpy.int32)
        if self.kind is None:
            rgba[..., 0:3] = 255
            rgba[..., 3] = ink
            return rgba.astype(numpy.uint8)
        if self.kind == 'outline':
            under = dilate(ink, self.width)
        else:
            under = numpy.zeros_like(ink)
            dx, dy = self.offset
            height, width = ink.shape
            under[dy:, dx:] = ink[:height - dy, :width - dx]
            for _ in range(self.blur):
                under = binomial_blur(under)
        # The letter in white over its outline or shadow, straight alpha.
        under = under * self.colour[3] // 255
        alpha = ink + (under * (255 - ink) + 127) // 255
        weight_under = under * (255 - ink)
        for channel in range(3):
            total = 255 * ink * 255 + self.colour[channel] * weight_under
            rgba[..., channel] = numpy.where(alpha > 0, (total + alpha * 255 // 2) // numpy.maximum(alpha * 255, 1),
                                             self.colour[channel])
        rgba[..., 3] = alpha
        return numpy.clip(rgba, 0, 255).astype(numpy.uint8)


def dilate(ink, radius):
    """Greatest coverage within `radius` texels (a round pen)."""
    height, width = ink.shape
    padded = numpy.zeros((height + 2 * radius, width + 2 * radius), ink.dtype)
    padded[radius:radius + height, radius:radius + width] = ink
    out = numpy.zeros_like(ink)
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            if dx * dx + dy * dy <= radius * radius + radius:
                out = numpy.maximum(out, padded[radius + dy:radius + dy + height, radius + dx:radius + dx + width])
    return out


def binomial_blur(values):
    """One pass of the 1-2-1 kernel across and down, rounded."""
    padded = numpy.pad(values, 1)
    across = padded[:, :-2] + 2 * padded[:, 1:-1] + padded[:, 2:]
    down = across[:-2, :] + 2 * across[1:-1, :] + across[2:, :]
    return (down + 8) // 16


class Glyph:
    def __init__(self, code, advance, ink_left, ink_right):
        self.code = code
        self.left = min(0, ink_left)            # cell left, from the pen
        self.width = max(advance, ink_right) - self.left
        self.pos_x = 0
        self.line = 0


class Font:
    def __init__(self, node, faces, font_dir, where):
        self.alias = node.get('alias', '')
        if not self.alias or '/' in self.alias or '\\' in self.alias:
            raise ContentError('%s: a font needs an alias without slashes' % where)
        where = '%s, font %s' % (where, self.alias)
        face = node.get('face', '')
        if face not in faces:
            raise ContentError('%s: face "%s" is not declared' % (where, face))
        self.face_path = os.path.join(font_dir, faces[face])
        if not os.path.isfile(self.face_path):
            raise ContentError('%s: face file %s not found' % (where, self.face_path))
        self.height = numbers(node, 'height', 1, [0], where)[0]
        if not 6 <= self.height <= 128:
            raise ContentError('%s: height %d is outside 6..128' % (where, self.height))
        self.effect = Effect(node, where)
        self.where = where

    def cell_height(self):
        pads = self.effect.pads
        return self.height + pads[1] + pads[3]

    def choose_size(self, codes):
        """The largest FreeType pixel size whose letters (and line metrics)
        fit the text height; the baseline that centres them in it."""
        for size in range(self.height, 3, -1):
            face = ImageFont.truetype(self.face_path, size, layout_engine=ImageFont.Layout.BASIC)
            ascent, descent = face.getmetrics()
            top, bottom = -ascent, descent
            for code in codes:
                box = face.getbbox(chr(code), anchor='ls')
                if box[2] > box[0]:
                    top, bottom = min(top, box[1]), max(bottom, box[3])
            if bottom - top <= self.height:
                return face, -top + (self.height - (bottom - top)) // 2
        raise ContentError('%s: no size fits height %d' % (self.where, self.height))

    def rasterise(self, codes):
        """Glyph records and the RGBA cell of each, in code order."""
        face, baseline = self.choose_size(codes)
        pad_left, pad_top, pad_right, pad_bottom = self.effect.pads
        glyphs, cells = [], []
        for code in codes:
            box = face.getbbox(chr(code), anchor='ls')
            inked = box[2] > box[0]
            glyph = Glyph(code, max(1, round(face.getlength(chr(code)))), box[0] if inked else 0,
                          box[2] if inked else 0)
            coverage = Image.new('L', (glyph.width + pad_left + pad_right, self.cell_height()), 0)
            ImageDraw.Draw(coverage).text((pad_left - glyph.left, pad_top + baseline), chr(code), fill=255,
                                          font=face, anchor='ls')
            glyph.width += pad_left + pad_right
            glyphs.append(glyph)
            cells.append(self.effect.apply(numpy.asarray(coverage)))
        return glyphs, cells


def pack(glyphs, cell_height):
    """Rows of glyphs on the smallest power-of-two texture (the squarer one
    of two of the same area).  A texel of margin at the top and left, one
    clear column after each glyph and one clear row after each line."""
    best = None
    for width in (64, 128, 256, 512, 1024, 2048):
        if max(glyph.width for glyph in glyphs) + 2 > width:
            continue
        x, lines = 1, 1
        for glyph in glyphs:
            if x + glyph.width + 1 > width:
                x, lines = 1, lines + 1
            x += glyph.width + 1
        used = 1 + lines * (cell_height + 1)
        height = 1 << (used - 1).bit_length()
        if height > 2048:
            continue
        key = (width * height, max(width, height) / min(width, height))
        if best is None or key < best[0]:
            best = (key, width, height)
    if best is None:
        raise ContentError('the letters do not fit a 2048 x 2048 texture')
    _, width, height = best
    x, line = 1, 0
    for glyph in glyphs:
        if x + glyph.width + 1 > width:
            x, line = 1, line + 1
        glyph.pos_x, glyph.line = x, line
        x += glyph.width + 1
    return width, height


def font_element(font, texture, glyphs, unknown_letter):
    """The Font element of the font script.  tracking and spacing are what a
    style must use so that a baked outline or shadow does not widen the text:
    the extra advance per letter and the line advance, in text heights."""
    pads = font.effect.pads
    tracking = -(pads[0] + pads[2])
    spacing = font.height / font.cell_height()
    out = ['    <Font alias="%s" texture="%s" tracking="%d" spacing="%s" unknown_letter="%d">'
           % (font.alias, texture, tracking, ('%.6f' % spacing).rstrip('0').rstrip('.'), unknown_letter)]
    line = None
    for index, glyph in enumerate(glyphs):
        if glyph.line != line:
            line = glyph.line
            top = 1 + line * (font.cell_height() + 1)
            last = max(g for g in range(index, len(glyphs)) if glyphs[g].line == line)
            out.append('        <Line y_top="%d" y_bottom="%d" x_right="%d">'
                       % (top, top + font.cell_height(), glyphs[last].pos_x + glyphs[last].width))
        out.append('            <Letter ascii="%d" pos_x="%d"/>' % (glyph.code, glyph.pos_x))
        if index + 1 == len(glyphs) or glyphs[index + 1].line != line:
            out.append('        </Line>')
    out.append('    </Font>')
    return out


def letters_of_strings(content, script, base, faces_points):
    """Base letters plus every letter of the locale strings; a letter that a
    face cannot draw stops the build with the string that wants it."""
    codes = set(base)
    for path, alias, text in content_files.locale_texts(content, script):
        for letter in text:
            code = ord(letter)
            if code < 32 or 127 <= code < 160:
                continue    # controls draw nothing
            for face, points in faces_points.items():
                if code not in points:
                    raise ContentError('%s: string "%s" uses U+%04X, which %s cannot draw'
                                       % (path, alias, code, face))
            codes.add(code)
    return codes


def main(arguments):
    parser = argparse.ArgumentParser(description='Generates the bitmap fonts and their font script.')
    parser.add_argument('--content', required=True, help='the content folder')
    parser.add_argument('--recipe', required=True, help='the font recipe, a name inside the content folder')
    parser.add_argument('--out', required=True, help='output folder (emptied first)')
    parser.add_argument('--font-dir', default=DEFAULT_FONT_DIR, help='where the face files are')
    parser.add_argument('--stamp', help='written last, when everything succeeded')
    parser.add_argument('--depfile', help='Makefile-style list of the inputs read')
    options = parser.parse_args(arguments)

    content = content_files.ContentFolder(options.content)
    recipe = content.xml(options.recipe)
    where = content.path(options.recipe)
    if recipe.tag != 'FontRecipe':
        raise ContentError('%s: the root element is not FontRecipe' % where)
    outputs = content_files.Outputs(options.out, options.stamp, options.depfile)

    faces = {node.get('name', ''): node.get('file', '') for node in recipe.findall('Face')}
    fonts = [Font(node, faces, options.font_dir, where) for node in recipe.findall('Font')]
    if not fonts:
        raise ContentError('%s: no Font' % where)
    if len({font.alias for font in fonts}) != len(fonts):
        raise ContentError('%s: two fonts share an alias' % where)
    used_faces = sorted({font.face_path for font in fonts})
    faces_points = {os.path.basename(path): content_files.truetype_code_points(path) for path in used_faces}

    base = parse_ranges(recipe.get('letters', '32-126'), where)
    codes = sorted(letters_of_strings(content, recipe.get('locale', 'Settings/locale.xml'), base, faces_points))
    for face, points in faces_points.items():
        missing = [code for code in codes if code not in points]
        if missing:
            raise ContentError('%s: %s cannot draw U+%04X' % (where, face, missing[0]))
    unknown_letter = int(recipe.get('unknown_letter', '63'), 0)
    if unknown_letter not in codes:
        raise ContentError('%s: the unknown letter U+%04X is not among the letters' % (where, unknown_letter))

    folder = recipe.get('textures', 'Fonts').strip('/')
    script = ['<?xml version="1.0" encoding="utf-8"?>',
              '<!-- Made by tools/content/make_fonts.py from %s: change the recipe, not this file. -->'
              % content_files.engine_name(options.recipe),
              '<ResourceScript>']
    for font in fonts:
        glyphs, cells = font.rasterise(codes)
        width, height = pack(glyphs, font.cell_height())
        atlas = numpy.zeros((height, width, 4), numpy.uint8)
        if font.effect.kind is None:
            atlas[..., 0:3] = 255   # white under clear texels: no dark fringe when filtered
        for glyph, cell in zip(glyphs, cells):
            top = 1 + glyph.line * (font.cell_height() + 1)
            atlas[top:top + cell.shape[0], glyph.pos_x:glyph.pos_x + glyph.width] = cell
        texture = '%s/%s.png' % (folder, font.alias)
        content_files.save_png(outputs.path(texture), atlas)
        script += font_element(font, texture, glyphs, unknown_letter)
    script.append('</ResourceScript>')
    content_files.write_text(outputs.path(recipe.get('script', 'Settings/fonts.xml')), '\n'.join(script) + '\n')

    outputs.finish(sorted(content.read) + used_faces)


if __name__ == '__main__':
    content_files.run(main)
