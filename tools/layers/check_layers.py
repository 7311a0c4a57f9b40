#!/usr/bin/env python3
"""Holds the engine to its layers.

Reads the layer table (engine/layers.txt), gives every header and source under
engine/inc and engine/src its layer, and reports each quoted include that
reaches a header of a later layer in the table (an include going up, or one
that would close a cycle between layers) and each file that no layer owns.
The table's "part" lines split a layer into parts (its folders, each with
the public headers it implements); within a layer, an include from one part
into another that leads back again closes a cycle between parts, and each
such include is reported too.
Exits 0 when there is none, 1 otherwise; with --stamp it touches that file
on success, so the build reruns the check only when a file changed.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = ('.h', '.hpp', '.cpp', '.inl')


def read_table(path):
    """The layers in order and the parts: two lists of (name, [owned paths])."""
    layers, parts = [], []
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            name, sep, paths = line.partition(':')
            is_part = name.startswith('part ')
            if is_part:
                name = name[len('part '):]
            if not sep or not name.strip() or not paths.split():
                raise SystemExit(f'{path}:{number}: expected "name: path..." or "part name: path..."')
            (parts if is_part else layers).append((name.strip(), paths.split()))
    return layers, parts


def owner(relative, owners):
    """The layer index of the longest owning path, or None."""
    best, best_length = None, -1
    for path, index in owners:
        if (relative == path or relative.startswith(path + '/')) and len(path) > best_length:
            best, best_length = index, len(path)
    return best


def engine_files(engine):
    """(tree root, path relative to it) of every header and source."""
    for tree in ('inc', 'src'):
        root = os.path.join(engine, tree)
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    full = os.path.join(folder, name)
                    yield root, os.path.relpath(full, root).replace(os.sep, '/')


def resolve(including, target, roots):
    """The engine file that an include names, as (root, relative), or None
    for a header from outside the engine."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), target))
    for root in roots:
        if os.path.isfile(local) and local.startswith(root + os.sep):
            return root, os.path.relpath(local, root).replace(os.sep, '/')
    for root in roots:
        if os.path.isfile(os.path.join(root, target)):
            return root, target
    return None


def part_cycles(edges, part_names):
    """The reports of every include (part, part, where, what) whose target
    part leads back to the including one."""
    reach = {}
    for source, target, _, _ in edges:
        reach.setdefault(source, set()).add(target)
    changed = True
    while changed:
        changed = False
        for source, targets in reach.items():
            more = set().union(*(reach.get(target, set()) for target in targets)) - targets
            if more:
                targets |= more
                changed = True
    return [f'{shown}: part {part_names[source]} includes "{include}" of part {part_names[target]}, '
            f'which includes part {part_names[source]} again (a cycle between parts)'
            for source, target, shown, include in edges if source in reach.get(target, set())]


def check(engine, table):
    layers, parts = read_table(table)
    names = [name for name, _ in layers]
    owners = [(path, index) for index, (_, paths) in enumerate(layers) for path in paths]
    part_names = [name for name, _ in parts]
    part_owners = [(path, index) for index, (_, paths) in enumerate(parts) for path in paths]
    part_edges = []
    roots = [os.path.join(engine, 'inc'), os.path.join(engine, 'src')]
    faults = []
    for root, relative in engine_files(engine):
        shown = os.path.join(os.path.basename(root), relative)
        layer = owner(relative, owners)
        if layer is None:
            faults.append(f'{shown}: no layer owns this file')
            continue
        full = os.path.join(root, relative)
        with open(full, encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                found = resolve(full, match.group(1), roots)
                if found is None:
                    continue
                target = owner(found[1], owners)
                if target is not None and target > layer:
                    faults.append(f'{shown}:{number}: layer {names[layer]} includes "{match.group(1)}" '
                                  f'of layer {names[target]}, which is above it')
                part, target_part = owner(relative, part_owners), owner(found[1], part_owners)
                if target == layer and None not in (part, target_part) and part != target_part:
                    part_edges.append((part, target_part, f'{shown}:{number}', match.group(1)))
    return faults + part_cycles(part_edges, part_names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('engine', help='the engine folder (holding inc/ and src/)')
    parser.add_argument('--table', help='the layer table (default: <engine>/layers.txt)')
    parser.add_argument('--stamp', help='file to touch when the check passes')
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    faults = check(engine, args.table or os.path.join(engine, 'layers.txt'))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f'{len(faults)} include(s) break the engine layers', file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w', encoding='utf-8'):
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
