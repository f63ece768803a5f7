#!/usr/bin/env python3
"""Fails when an include runs up a layer or in a loop.

The layers come from CMake (each room's, rectool's and each program's link
dependencies), so the linker and this check hold the same picture:

  include_layers.py ROOT FOLDER=DEP,DEP ...     check the tree at ROOT
  include_layers.py --self-test                 check the check

A folder may include itself and what its dependencies reach, following
them down; a static library alone would still link a call up a layer.
In a room (a folder another one depends on) every include of ours names
its folder, so the include says where the file lives; a program's own
headers sit beside it.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def parse_layers(args):
    layers = {}
    for arg in args:
        folder, _, deps = arg.partition("=")
        layers[folder] = [d for d in deps.split(",") if d]
    return layers


def layer_cycle(layers):
    """A loop among the layers themselves, as a list of folders, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for dep in layers.get(folder, []):
            if state.get(dep) == "open":
                return path[path.index(dep):] + [dep] if dep in path else path + [dep]
            if dep not in state:
                found = visit(dep, path + [dep])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in layers:
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def reach(layers, folder):
    seen, todo = {folder}, [folder]
    while todo:
        for dep in layers.get(todo.pop(), []):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def folder_of(path, layers):
    """The deepest layer folder holding path (a path from the root)."""
    best = None
    for folder in layers:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def sources(root, layers):
    for folder in layers:
        top = os.path.join(root, folder)
        for name in sorted(os.listdir(top)) if os.path.isdir(top) else []:
            if name.endswith((".cpp", ".hpp")):
                yield f"{folder}/{name}"


def check(root, layers):
    problems = []
    cycle = layer_cycle(layers)
    if cycle:
        problems.append("the layers run in a loop: " + " -> ".join(cycle))
    rooms = {dep for deps in layers.values() for dep in deps}
    edges = {}
    for path in sources(root, layers):
        here = folder_of(path, layers)
        allowed = reach(layers, here)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        edges[path] = []
        for line_no, name in ((text.count("\n", 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)):
            where = f"{path}:{line_no}"
            target_folder = folder_of(name, layers)
            if target_folder is None:
                beside = f"{os.path.dirname(path)}/{name}"
                if os.path.exists(os.path.join(root, beside)):
                    if here in rooms:
                        problems.append(f"{where}: \"{name}\" does not name its folder ({beside})")
                    edges[path].append(beside)
                continue
            edges[path].append(name)
            if target_folder not in allowed:
                problems.append(f"{where}: {here}/ includes {name}, but {here}/ may use only "
                                + (", ".join(sorted(allowed - {here})) or "nothing of ours"))
    problems += file_loops(edges)
    return problems


def file_loops(edges):
    problems, state = [], {}

    def visit(path, stack):
        state[path] = "open"
        for target in edges.get(path, []):
            if state.get(target) == "open":
                loop = stack[stack.index(target):] + [target]
                problems.append("includes run in a loop: " + " -> ".join(loop))
            elif target not in state:
                visit(target, stack + [target])
        state[path] = "done"

    for path in sorted(edges):
        if path not in state:
            visit(path, [path])
    return problems


def run(root, args):
    return check(root, parse_layers(args))


def self_test():
    """Each fault the check exists for, in a small tree, must be found."""
    layers = ["record=", "storage=record", "screen=storage", "prog=screen"]
    cases = [
        ("a clean tree", {"storage/a.hpp": '#include "record/r.hpp"\n', "prog/p.cpp": '#include "p.hpp"\n#include "record/r.hpp"\n'}, []),
        ("an include up a layer", {"storage/a.hpp": '#include "screen/s.hpp"\n'}, ["storage/a.hpp:1: storage/ includes screen/s.hpp"]),
        ("a program's folder used by a room", {"record/r.hpp": '#include "prog/p.hpp"\n'}, ["record/r.hpp:1: record/ includes prog/p.hpp"]),
        ("a bare include in a room", {"storage/a.cpp": '#include "a.hpp"\n'}, ['storage/a.cpp:1: "a.hpp" does not name its folder']),
        ("a loop of files", {"storage/a.hpp": '#include "storage/b.hpp"\n', "storage/b.hpp": '#include "storage/a.hpp"\n'},
         ["includes run in a loop: storage/a.hpp -> storage/b.hpp -> storage/a.hpp"]),
    ]
    base = {"record/r.hpp": "", "screen/s.hpp": "", "storage/a.hpp": "", "storage/b.hpp": "", "prog/p.hpp": "", "prog/p.cpp": ""}
    failed = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**base, **files}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            found = run(root, layers)
            ok = len(found) == len(expected) and all(any(p.startswith(e) for p in found) for e in expected)
            if not ok:
                failed += 1
                print(f"self-test, {name}: expected {expected}, found {found}")
    looped = layer_cycle(parse_layers(["record=storage", "storage=record"]))
    if not looped:
        failed += 1
        print("self-test: a loop of layers was not found")
    return failed


def main(argv):
    if argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    problems = run(argv[1], argv[2:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
