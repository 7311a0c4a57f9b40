#!/usr/bin/env python3
"""The game's level files, written from a recipe: board shapes, chip kinds,
puzzle layers, freezes, closed cells, locks and play time, stretch by
stretch.

    make_levels.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]
                   [--recipe Recipes/levels.xml]
    make_levels.py --content DIR --out DIR --check LEVEL_FILE...

Writes Settings/Scenes/Game/Levels/level_<n>.xml for every level the recipe
counts and level_empty.xml (the board shown without a level: no puzzle, no
clock).  The files are in the form the board itself writes a level in, so a
shipped level and a saved board read alike.

Every level is checked against the rules the board relies on before it is
written, and the run fails naming the level and the rule: a level has at
least one puzzle layer and a play time above 0, its puzzle tiles differ from
its base tiles, no puzzle count exceeds the Puzzles list, every cell is
named once, and the topmost cell of every run of board cells down a column
is a generator (a chip never falls through a hole, so each run needs its own
source).  The number of levels must be the one game_settings.xml names, and
each tourney level's play time must leave room for its bronze time.

--check holds level files written elsewhere to the same rules (a file
named level_empty.xml as the board without a level) and writes nothing.

Seeded from the recipe: the same recipe gives the same bytes on every run.
"""

import math
import os
import random
import xml.etree.ElementTree as ElementTree

import content_files

SETTINGS = 'Settings/Scenes/Game/game_settings.xml'
LEVELS_FOLDER = 'Settings/Scenes/Game/Levels/'
BASE_TILES = (1, 2)


# ---------------------------------------------------------------- recipe --

class Span:
    """A value of the recipe: "a" or "a b", read at a point of a stretch."""

    def __init__(self, text, default):
        parts = [p for p in (text or '').replace(',', ' ').split() if p]
        try:
            values = [float(p) for p in parts] or [default]
        except ValueError:
            raise content_files.ContentError('"%s" is not a number or a pair of numbers' % text) from None
        if len(values) > 2:
            raise content_files.ContentError('"%s" has more than two numbers' % text)
        self.start, self.end = values[0], values[-1]

    def at(self, t):
        return self.start + (self.end - self.start) * t


class Stretch:
    KEYS = {'width': 7, 'height': 7, 'ball_types': 4, 'puzzle_cells': 0.3, 'puzzle_layers': 1, 'freezes': 0,
            'freeze_level': 1, 'closed': 0, 'locks': 0, 'lock_level': 1, 'play_time': 0,
            'puzzle_ball_probability': 0, 'puzzle_ball_power': 0}

    def __init__(self, node):
        try:
            self.first, self.last = int(node.get('first', '')), int(node.get('last', ''))
        except ValueError:
            raise content_files.ContentError('a Stretch needs its first and last level') from None
        self.shapes = [s.strip() for s in node.get('shapes', 'open').split(',') if s.strip()]
        for shape in self.shapes:
            if shape not in SHAPES:
                raise content_files.ContentError('levels %d-%d: no shape "%s"' % (self.first, self.last, shape))
        self.spans = {key: Span(node.get(key), default) for key, default in self.KEYS.items()}

    def values(self, level, shape_times=None, shapes=None, level_times=None):
        t = (level - self.first) / max(self.last - self.first, 1)
        out = {key: span.at(t) for key, span in self.spans.items()}
        # puzzle_layers stays fractional: a stretch from 2 to 3 gives the
        # middle cells their third layer a few at a time, level by level.
        for key in ('width', 'height', 'ball_types', 'freeze_level', 'lock_level', 'puzzle_ball_power'):
            out[key] = int(round(out[key]))
        out['shape'] = (shapes or {}).get(level, self.shapes[(level - self.first) % len(self.shapes)])
        # Some outlines take longer to clear than others of the same size
        # and layers: their clock is scaled so the shape does not decide the
        # level's difficulty.
        out['play_time'] *= (shape_times or {}).get(out['shape'], 1.0)
        # A level the level check finds slower or quicker to clear than its
        # neighbours gets its own share of their clock.
        out['play_time'] *= (level_times or {}).get(level, 1.0)
        out['play_time'] = round(out['play_time'] / 5.0) * 5.0
        return out


def pair(text, what):
    try:
        a, b = [float(p) for p in text.replace(',', ' ').split()]
        return a, b
    except ValueError:
        raise content_files.ContentError('%s: "%s" is not a pair of numbers' % (what, text)) from None


def read_recipe(content, name):
    root = content.xml(name)
    if root.tag != 'Levels':
        raise content_files.ContentError('%s: the root element is not Levels' % name)
    recipe = {
        'count': int(root.get('count', '0')),
        'seed': int(root.get('seed', '1')),
        'centre': pair(root.get('centre', '512, 384'), 'centre'),
        'empty_size': [int(v) for v in pair(root.get('empty_size', '8, 8'), 'empty_size')],
        'puzzles': [(int(p.get('tile', '0')), float(p.get('angle', '0'))) for p in root.findall('Puzzles/Puzzle')],
        'stretches': [Stretch(node) for node in root.findall('Stretch')],
        'shape_times': {},
        'shapes': {},
        'level_times': {},
    }
    for node in root.findall('ShapeTimes/Shape'):
        shape = node.get('name', '')
        if shape not in SHAPES:
            raise content_files.ContentError('%s: ShapeTimes: no shape "%s"' % (name, shape))
        try:
            factor = float(node.get('time', ''))
        except ValueError:
            raise content_files.ContentError('%s: ShapeTimes: the time of "%s" is not a number' % (name, shape)) from None
        if not 0.0 < factor <= 4.0:
            raise content_files.ContentError('%s: ShapeTimes: the time of "%s" is not above 0 and at most 4' % (name, shape))
        recipe['shape_times'][shape] = factor
    for node in root.findall('Level'):
        try:
            number = int(node.get('number', ''))
        except ValueError:
            raise content_files.ContentError('%s: a Level needs its number' % name) from None
        if not 1 <= number <= recipe['count']:
            raise content_files.ContentError('%s: there is no level %d to give a shape or a time' % (name, number))
        shape = node.get('shape')
        if shape is not None:
            if shape not in SHAPES:
                raise content_files.ContentError('%s: level %d: no shape "%s"' % (name, number, shape))
            recipe['shapes'][number] = shape
        time = node.get('time')
        if time is not None:
            try:
                factor = float(time)
            except ValueError:
                raise content_files.ContentError('%s: level %d: the time "%s" is not a number' % (name, number, time)) from None
            if not 0.25 <= factor <= 4.0:
                raise content_files.ContentError('%s: level %d: the time %g is not between 0.25 and 4' % (name, number, factor))
            recipe['level_times'][number] = factor
        if shape is None and time is None:
            raise content_files.ContentError('%s: level %d gives neither a shape nor a time' % (name, number))
    covered = {}
    for stretch in recipe['stretches']:
        for level in range(stretch.first, stretch.last + 1):
            if level in covered:
                raise content_files.ContentError('%s: level %d is in two stretches' % (name, level))
            covered[level] = stretch
    missing = [n for n in range(1, recipe['count'] + 1) if n not in covered]
    if missing:
        raise content_files.ContentError('%s: no stretch makes level %d' % (name, missing[0]))
    recipe['by_level'] = covered
    return recipe


# ---------------------------------------------------------------- shapes --
# A shape says whether cell (x, y) of a w x h board belongs to the board.

def shape_open(x, y, w, h):
    return True


def shape_corners(x, y, w, h):
    k = 1 if min(w, h) < 8 else 2
    return min(x, w - 1 - x) + min(y, h - 1 - y) >= k


def shape_notches(x, y, w, h):
    middle = abs(2 * x - (w - 1)) <= 1
    return not (middle and (y == 0 or y == h - 1)) and not (abs(2 * y - (h - 1)) <= 1 and (x == 0 or x == w - 1))


def shape_ring(x, y, w, h):
    return not (abs(2 * x - (w - 1)) <= 1 + (w % 2 == 0) and abs(2 * y - (h - 1)) <= 1 + (h % 2 == 0))


def shape_pillars(x, y, w, h):
    # Two short walls stand in the board; the cells under them are fed by
    # generators of their own.
    return not (x in (2, w - 3) and h // 3 <= y < h // 3 + 2)


def shape_diamond(x, y, w, h):
    return abs(2 * x - (w - 1)) / w + abs(2 * y - (h - 1)) / h <= 1.45


def shape_cross(x, y, w, h):
    kx, ky = max(1, w // 5), max(1, h // 5)
    return not ((x < kx or x >= w - kx) and (y < ky or y >= h - ky))


def shape_hourglass(x, y, w, h):
    middle = abs(2 * y - (h - 1)) <= 2
    return not (middle and (x == 0 or x == w - 1))


def shape_arch(x, y, w, h):
    return not (y >= h - 2 and abs(2 * x - (w - 1)) <= 1 + (w % 2 == 0))


SHAPES = {'open': shape_open, 'corners': shape_corners, 'notches': shape_notches, 'ring': shape_ring,
          'pillars': shape_pillars, 'diamond': shape_diamond, 'cross': shape_cross, 'hourglass': shape_hourglass,
          'arch': shape_arch}


# ----------------------------------------------------------------- build --

class Cell:
    def __init__(self, x, y):
        self.x, self.y = x, y
        self.tile = BASE_TILES[(x + y) % 2]
        self.puzzle_count = 0
        self.generator = False
        self.disabled = False
        self.freeze = 0
        self.lock = 0
        self.chip = -1


class Level:
    def __init__(self, number, width, height):
        self.number = number
        self.width, self.height = width, height
        self.cells = []
        self.play_time = 0.0
        self.ball_types = 4
        self.puzzles = []
        self.puzzle_ball_power = 0
        self.puzzle_ball_probability = 0.0
        self.pos = (0.0, 0.0)
        # Every (x, y) a Cell element names, board cell or not.
        self.named = []

    def at(self, x, y):
        return next((c for c in self.cells if c.x == x and c.y == y), None)


def run_tops(level):
    """The topmost cell of every run of board cells down each column."""
    tops = []
    for cell in level.cells:
        if level.at(cell.x, cell.y - 1) is None:
            tops.append(cell)
    return tops


def build(number, values, recipe, rng, cell_size):
    w, h = values['width'], values['height']
    level = Level(number, w, h)
    inside = SHAPES[values['shape']]
    level.cells = [Cell(x, y) for y in range(h) for x in range(w) if inside(x, y, w, h)]
    level.named = [(c.x, c.y) for c in level.cells]
    level.puzzles = recipe['puzzles']
    level.ball_types = values['ball_types']
    level.play_time = values['play_time']
    level.puzzle_ball_power = values['puzzle_ball_power']
    level.puzzle_ball_probability = round(values['puzzle_ball_probability'], 2)
    cx, cy = recipe['centre']
    level.pos = (cx - w * cell_size[0] / 2.0, cy - h * cell_size[1] / 2.0)
    for top in run_tops(level):
        top.generator = True

    free = [c for c in level.cells if not c.generator]
    rng.shuffle(free)
    # Ice needs room above it (three matched chips falling onto it break a
    # layer), so it lies in the lower half, never on a puzzle cell.
    n_freezes = int(round(values['freezes'] * len(level.cells)))
    frozen = [c for c in free if c.y >= max(3, h // 2) and level.at(c.x, c.y - 1) is not None][:n_freezes]
    for cell in frozen:
        cell.freeze = rng.randint(1, max(1, values['freeze_level']))
    n_closed = int(round(values['closed'] * len(frozen)))
    for cell in frozen[:n_closed]:
        below = level.at(cell.x, cell.y + 1)
        if below is not None and below.freeze == 0 and not below.generator:
            below.disabled = True

    plain = [c for c in free if c.freeze == 0 and not c.disabled]
    n_locks = int(round(values['locks'] * len(level.cells)))
    for cell in plain[len(plain) - n_locks:]:
        cell.lock = rng.randint(1, max(1, values['lock_level']))
        cell.chip = locked_chip_type(level, cell, rng)

    # Puzzle layers: on open cells, the most in the middle of the board.
    # Never under a lock or ice: a chip that cannot be swapped would have to
    # be matched where it stands, again and again, to clear what lies below.
    # Nor right under an obstacle, which may keep chips from falling in.
    def blocked_above(cell):
        above = level.at(cell.x, cell.y - 1)
        return above is not None and (above.freeze or above.lock or above.disabled)
    candidates = [c for c in level.cells if c.freeze == 0 and not c.disabled and not c.lock and not blocked_above(c)]
    n_puzzles = max(1, int(round(values['puzzle_cells'] * len(level.cells))))
    candidates.sort(key=lambda c: (abs(2 * c.x - (w - 1)) + abs(2 * c.y - (h - 1)), rng.random()))
    # Nor where a single line of three can reach the cell (between a wall
    # and the edge, over ice): only the chips of that one line falling
    # right would clear it.  Left out after the draw, so the boards after
    # this one are drawn as before.
    candidates = [c for c in candidates if open_lines(level, c) >= 2]
    # A fractional "most layers" L gives ceil(L) layers to the innermost
    # share of the cells, that share growing with L's fraction.
    layers = values['puzzle_layers']
    most = max(1, int(math.ceil(layers - 1e-9)))
    for rank, cell in enumerate(candidates[:n_puzzles]):
        depth = 1.0 - rank / max(n_puzzles, 1)
        cell.puzzle_count = max(1, min(most, 1 + int(depth * layers)))
    # A gem under every layer of ice, shown through it: nothing falls into
    # a frozen cell, so the level deals it.  Its kind comes from a draw of
    # its own, so the rest of the campaign stays as it was drawn.
    gems = random.Random('%d frozen gems' % number)
    for cell in frozen:
        cell.chip = locked_chip_type(level, cell, gems)
    return level


def open_lines(level, cell):
    """The lines of three cells through the cell, along its row and its
    column, that a match can take at the start: board cells, none of them
    under ice or closed."""
    def open_cell(x, y):
        c = level.at(x, y)
        return c is not None and not c.freeze and not c.disabled
    return sum(1 for dx, dy in ((1, 0), (0, 1)) for start in (-2, -1, 0)
               if all(open_cell(cell.x + dx * (start + k), cell.y + dy * (start + k)) for k in range(3)))


def locked_chip_type(level, cell, rng):
    """A kind for a locked chip that makes no line with its locked
    neighbours (the level's first kinds: every level has them)."""
    # The two other cells of every line of three through the cell.
    lines = (((-1, 0), (-2, 0)), ((1, 0), (2, 0)), ((-1, 0), (1, 0)),
             ((0, -1), (0, -2)), ((0, 1), (0, 2)), ((0, -1), (0, 1)))
    for _ in range(32):
        kind = rng.randint(1, level.ball_types)
        if not any(all(getattr(level.at(cell.x + dx, cell.y + dy), 'chip', -1) == kind for dx, dy in others)
                   for others in lines):
            return kind
    return rng.randint(1, level.ball_types)


def empty_level(recipe, cell_size):
    w, h = recipe['empty_size']
    level = Level(0, w, h)
    level.cells = [Cell(x, y) for y in range(h) for x in range(w)]
    level.named = [(c.x, c.y) for c in level.cells]
    level.puzzles = recipe['puzzles']
    cx, cy = recipe['centre']
    level.pos = (cx - w * cell_size[0] / 2.0, cy - h * cell_size[1] / 2.0)
    for top in run_tops(level):
        top.generator = True
    return level


# ----------------------------------------------------------------- rules --

def check(level, timed):
    """The rules the board relies on; the first one broken, or None."""
    if level.width < 3 or level.height < 3:
        return 'the field is smaller than 3 x 3'
    seen = set()
    for x, y in level.named:
        if not (0 <= x < level.width and 0 <= y < level.height):
            return 'cell (%d, %d) lies outside the field' % (x, y)
        if (x, y) in seen:
            return 'cell (%d, %d) is named twice' % (x, y)
        seen.add((x, y))
    for cell in level.cells:
        if not 0 <= cell.puzzle_count <= len(level.puzzles):
            return 'cell (%d, %d) has %d puzzle layers, the list %d' % (cell.x, cell.y, cell.puzzle_count,
                                                                      len(level.puzzles))
        for tile, _ in level.puzzles[:cell.puzzle_count]:
            if tile == cell.tile:
                return 'a puzzle layer of cell (%d, %d) is its base tile %d' % (cell.x, cell.y, tile)
        if cell.lock and cell.chip < 0:
            return 'cell (%d, %d) locks no chip' % (cell.x, cell.y)
        if cell.freeze and cell.chip < 0:
            return 'cell (%d, %d) freezes no gem' % (cell.x, cell.y)
    for top in run_tops(level):
        if not top.generator or top.disabled:
            return 'no generator above the cells of column %d from row %d' % (top.x, top.y)
    if timed:
        if sum(c.puzzle_count for c in level.cells) == 0:
            return 'no puzzle layer'
        if level.play_time <= 0:
            return 'no play time'
        if not 3 <= level.ball_types <= 7:
            return '%d chip kinds' % level.ball_types
    return None


def flag(text):
    """A boolean as the game reads one: a non-zero number, or "true"."""
    text = text or ''
    try:
        return float(text) != 0
    except ValueError:
        return 'true' in text or 'TRUE' in text


def read_level(path):
    """A level file as the rules above see it; its board cells are the
    active ones."""
    try:
        root = ElementTree.parse(path).getroot()
        field = root.find('Field')
        if root.tag != 'Level' or field is None:
            raise content_files.ContentError('%s: no Level with a Field' % path)
        settings = root.find('Settings')
        settings = settings if settings is not None else ElementTree.Element('Settings')
        level = Level(0, int(field.get('width', '0')), int(field.get('height', '0')))
        level.play_time = float(settings.get('play_time', '0'))
        level.ball_types = int(settings.get('allow_ball_types', '4'))
        level.puzzles = [(int(p.get('tile', '0')), float(p.get('angle', '0'))) for p in root.findall('Puzzles/Puzzle')]
        for node in field.findall('Cell'):
            cell = Cell(int(node.get('x', '0')), int(node.get('y', '0')))
            level.named.append((cell.x, cell.y))
            tile = node.find('Tile')
            ball = node.find('Ball')
            if ball is None or not flag(ball.get('active')):
                continue
            cell.tile = int(tile.get('type', '0')) if tile is not None else 0
            cell.puzzle_count = int(tile.get('puzzle_count', '0')) if tile is not None else 0
            cell.generator = flag(ball.get('generator'))
            cell.disabled = flag(ball.get('disable'))
            cell.freeze = int(ball.get('freeze', '0'))
            cell.lock = int(ball.get('lock', '0'))
            cell.chip = int(ball.get('type', '-1'))
            level.cells.append(cell)
        return level
    except (ElementTree.ParseError, ValueError) as error:
        raise content_files.ContentError('%s: %s' % (path, error)) from None


# ---------------------------------------------------------------- writing --

def number(value):
    """A float as the board writes one: at most six significant digits."""
    return '%g' % value


def attributes(pairs):
    return ''.join('%s="%s" ' % (name, value) for name, value in pairs)


def level_text(level):
    out = ['<?xml version="1.0" ?>\n<Level>\n']
    out.append('<Settings ' + attributes([('play_time', number(level.play_time)),
                                          ('allow_ball_types', level.ball_types)]) +
               'start_level_emitter_offset = "0 0" ' +
               attributes([('use_ball_types', ''), ('puzzle_ball_power', level.puzzle_ball_power),
                           ('puzzle_ball_probability', number(level.puzzle_ball_probability)),
                           ('puzzle_ball_probability_at_start', number(level.puzzle_ball_probability))]) + '/>\n')
    out.append('<Puzzles>\n')
    out += ['<Puzzle ' + attributes([('tile', tile), ('angle', number(angle))]) + '/>\n' for tile, angle in level.puzzles]
    out.append('</Puzzles>\n')
    out.append('<Field ' + attributes([('width', level.width), ('height', level.height),
                                       ('pos_x', number(level.pos[0])), ('pos_y', number(level.pos[1]))]) + '>\n')
    for cell in sorted(level.cells, key=lambda c: (c.y, c.x)):
        tile = [('type', cell.tile)] + ([('puzzle_count', cell.puzzle_count)] if cell.puzzle_count else [])
        ball = []
        if cell.chip >= 0:
            ball.append(('type', cell.chip))
        if cell.generator:
            ball.append(('generator', 1))
        ball.append(('active', 1))
        if cell.disabled:
            ball.append(('disable', 1))
        if cell.freeze:
            ball.append(('freeze', cell.freeze))
        if cell.lock:
            ball.append(('lock', cell.lock))
        out.append('<Cell ' + attributes([('x', cell.x), ('y', cell.y)]) + '>\n')
        out.append('<Tile ' + attributes(tile) + '/>\n')
        out.append('<Ball ' + attributes(ball) + ' /> </Cell>\n')
    out.append('</Field>\n</Level>')
    return ''.join(out)


# ------------------------------------------------------------------ main --

def game_settings(content):
    """The level count, the cell size (the boards are centred with it) and
    the tourney's bronze times, by level."""
    root = content.xml(SETTINGS)
    common = root.find('Common')
    common = common if common is not None else ElementTree.Element('Common')
    total = int(common.get('n_total_levels', '0'))
    cell_size = (float(common.get('cell_w', '36')), float(common.get('cell_h', '36')))
    medals = {}
    for node in root.findall('Tourney/Levels/Level'):
        medals[int(node.get('level', '0'))] = float(node.get('bronze_time', '0'))
    return total, cell_size, medals


def main(argv):
    parser = content_files.arguments(__doc__)
    parser.add_argument('--recipe', default='Recipes/levels.xml', help='the recipe, under the content folder')
    parser.add_argument('--check', nargs='+', metavar='LEVEL_FILE', help='checks these level files instead')
    args = parser.parse_args(argv)
    if args.check:
        for path in args.check:
            fault = check(read_level(path), os.path.basename(path) != 'level_empty.xml')
            if fault:
                raise content_files.ContentError('%s: %s' % (path, fault))
        return
    content = content_files.ContentFolder(args.content)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    recipe = read_recipe(content, args.recipe)
    total, cell_size, medals = game_settings(content)
    if total != recipe['count']:
        raise content_files.ContentError('%s names %d levels, the recipe makes %d' % (SETTINGS, total, recipe['count']))

    rng = random.Random(recipe['seed'])
    levels = [build(n, recipe['by_level'][n].values(n, recipe['shape_times'], recipe['shapes'], recipe['level_times']), recipe, rng, cell_size) for n in range(1, recipe['count'] + 1)]
    for level in levels:
        fault = check(level, True)
        if fault is None and level.number in medals and level.play_time <= medals[level.number]:
            fault = 'the play time %g leaves no room for the bronze time %g' % (level.play_time, medals[level.number])
        if fault:
            raise content_files.ContentError('level %d: %s' % (level.number, fault))
        content_files.write_text(outputs.path(LEVELS_FOLDER + 'level_%d.xml' % level.number), level_text(level))
    empty = empty_level(recipe, cell_size)
    fault = check(empty, False)
    if fault:
        raise content_files.ContentError('the empty level: %s' % fault)
    content_files.write_text(outputs.path(LEVELS_FOLDER + 'level_empty.xml'), level_text(empty))
    outputs.finish(content.read)


if __name__ == '__main__':
    content_files.run(main)
