"""What the content generators share: finding files under content/ the way the
engine finds them in the package, reading the locale strings, and writing
outputs that are the same bytes on every run (no timestamps, fixed order).
"""

import argparse
import os
import shutil
import sys
import xml.etree.ElementTree as ElementTree

import numpy
from PIL import Image


class ContentError(Exception):
    """A fault of the content: the build stops with its text."""


def engine_name(name):
    """The form the engine looks names up in: lower case, '/' separators."""
    return name.replace('\\', '/').strip('/').lower()


class ContentFolder:
    """The hand-written content, looked up case-insensitively like the
    package, remembering every file read (for the build's dependencies)."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.read = set()
        self._names = {}
        for folder, dirs, files in os.walk(self.root):
            dirs.sort()
            for file in sorted(files):
                path = os.path.join(folder, file)
                self._names[engine_name(os.path.relpath(path, self.root))] = path

    def path(self, name):
        found = self._names.get(engine_name(name))
        if found is None:
            raise ContentError('content file "%s" not found under %s' % (name, self.root))
        self.read.add(found)
        return found

    def xml(self, name):
        path = self.path(name)
        try:
            return ElementTree.parse(path).getroot()
        except ElementTree.ParseError as error:
            raise ContentError('%s: %s' % (path, error)) from None


def locale_texts(content, script):
    """Every text of the locale script and the files it includes: the text of
    each String and Default string of every Locale element, every language.
    Yields (file, alias, text)."""
    stack = [script]
    seen = set()
    while stack:
        name = stack.pop(0)
        if engine_name(name) in seen:
            raise ContentError('locale script "%s" is included twice (or in a cycle)' % name)
        seen.add(engine_name(name))
        root = content.xml(name)
        if root.tag != 'ResourceScript':
            raise ContentError('%s: the root element is not ResourceScript' % content.path(name))
        includes = [node.get('file', '') for node in root.findall('Include')]
        stack[0:0] = includes
        for locale in root.findall('Locale'):
            for strings in locale.findall('Strings'):
                for node in strings:
                    if node.tag in ('String', 'Default'):
                        yield content.path(name), node.get('alias', ''), node.text or ''


def truetype_code_points(path):
    """The code points a TrueType font maps to a glyph (its cmap, formats 4
    and 12), so a missing letter is found before anything is drawn."""
    with open(path, 'rb') as file:
        data = file.read()

    def u16(at):
        return int.from_bytes(data[at:at + 2], 'big')

    def u32(at):
        return int.from_bytes(data[at:at + 4], 'big')

    tables = {data[12 + 16 * i:16 + 16 * i]: u32(20 + 16 * i) for i in range(u16(4))}
    if b'cmap' not in tables:
        raise ContentError('%s has no character map' % path)
    cmap = tables[b'cmap']
    subtables = [cmap + u32(cmap + 8 + 8 * i) for i in range(u16(cmap + 2))]
    points = set()
    for table in subtables:
        if u16(table) == 12:
            for group in range(u32(table + 12)):
                at = table + 16 + 12 * group
                if u32(at + 8) != 0:
                    points.update(range(u32(at), u32(at + 4) + 1))
                else:
                    points.update(range(u32(at) + 1, u32(at + 4) + 1))
        elif u16(table) == 4:
            count = u16(table + 6) // 2
            ends, starts = table + 14, table + 16 + 2 * count
            deltas, offsets = starts + 2 * count, starts + 4 * count
            for segment in range(count):
                first, last = u16(starts + 2 * segment), u16(ends + 2 * segment)
                delta, offset = u16(deltas + 2 * segment), u16(offsets + 2 * segment)
                for code in range(first, min(last, 0xFFFE) + 1):
                    if offset == 0:
                        glyph = (code + delta) & 0xFFFF
                    else:
                        glyph = u16(offsets + 2 * segment + offset + 2 * (code - first))
                        glyph = (glyph + delta) & 0xFFFF if glyph else 0
                    if glyph:
                        points.add(code)
    return points


def save_png(path, rgba):
    """Writes an RGBA picture (numpy uint8, rows from the top) as PNG without
    any metadata, so the same pixels always give the same bytes."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    Image.fromarray(numpy.ascontiguousarray(rgba, dtype=numpy.uint8), 'RGBA').save(
        path, format='PNG', optimize=False, compress_level=6)


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as file:
        file.write(text)


def generator_modules():
    """The running generator's script and the files of every module of this
    folder it has imported, at any depth."""
    here = os.path.dirname(os.path.abspath(__file__))
    found = {os.path.abspath(sys.argv[0])}
    for module in list(sys.modules.values()):
        path = getattr(module, '__file__', None)
        if path and os.path.dirname(os.path.abspath(path)) == here:
            found.add(os.path.abspath(path))
    return found


class Outputs:
    """A generator's output folder, owned whole: emptied first, so nothing a
    former recipe made survives into the package.  The stamp is written last
    and the depfile names every input read, for the build to rerun on any."""

    def __init__(self, folder, stamp, depfile):
        self.folder = os.path.abspath(folder)
        self.stamp = os.path.abspath(stamp) if stamp else None
        self.depfile = os.path.abspath(depfile) if depfile else None
        for old in (self.stamp, self.depfile):
            if old and os.path.exists(old):
                os.remove(old)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def path(self, name):
        return os.path.join(self.folder, *name.split('/'))

    def finish(self, inputs):
        if self.depfile:
            def escaped(path):
                return path.replace('\\', '\\\\').replace(' ', '\\ ').replace('$', '$$')
            # The generator and every module of this folder it has loaded
            # (the brushes, palettes and faces of other generators) are named
            # too, so a change to any of them remakes what it drew; and
            # Ninja keeps nothing of a depfile without inputs and would run
            # the generator on every build.
            read = {os.path.abspath(path) for path in inputs} | generator_modules()
            lines = [escaped(self.stamp or self.folder) + ':']
            lines += ['  ' + escaped(path) for path in sorted(read)]
            write_text(self.depfile, ' \\\n'.join(lines) + '\n')
        if self.stamp:
            write_text(self.stamp, 'done\n')


def arguments(doc):
    """The options every generator takes (the content folder, its output
    folder, the stamp and the depfile the build reads), described by the
    first paragraph of its doc string; a generator adds its own."""
    parser = argparse.ArgumentParser(description=doc.split('\n\n')[0])
    parser.add_argument('--content', required=True, help='the content folder')
    parser.add_argument('--out', required=True, help='the output folder, owned whole')
    parser.add_argument('--stamp', help='written last, when everything succeeded')
    parser.add_argument('--depfile', help='lists the files read')
    return parser


def run(main):
    """Runs a generator's main, turning a content fault into one line and exit
    status 1."""
    try:
        main(sys.argv[1:])
    except ContentError as error:
        sys.stderr.write('%s: %s\n' % (os.path.basename(sys.argv[0]), error))
        sys.exit(1)
