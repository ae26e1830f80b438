#!/usr/bin/env python3
"""The include rules of docs/architecture.md, checked on src/.

Each folder of src may include only the folders its row of the map names
(read from the map's "May include" column, so the map and the code cannot
drift apart), and no file takes part in an include cycle. Prints every
break and exits 1 when there is one.
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
src = root / "src"
folders = sorted(p.name for p in src.iterdir() if p.is_dir())

# The map's table: | `src/NAME` | owns | may include |
allowed = {}
row = re.compile(r"^\|\s*`src/(\w+)`\s*\|.*\|\s*([^|]*)\|\s*$")
for line in (root / "docs" / "architecture.md").read_text(encoding="utf-8").splitlines():
    m = row.match(line)
    if not m:
        continue
    name, may = m.group(1), m.group(2)
    if "everything above" in may:
        allowed[name] = set(allowed)
    else:
        allowed[name] = set(re.findall(r"`(\w+)(?:/[\w.]+)?`", may))

problems = []
for name in folders:
    if name not in allowed:
        problems.append(f"src/{name}: no row in docs/architecture.md")

include = re.compile(r'^\s*#\s*include\s+"([\w./]+)"', re.M)
edges = {}
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(src).as_posix()
    folder = rel.split("/")[0]
    targets = []
    for target in include.findall(path.read_text(encoding="utf-8", errors="replace")):
        other = target.split("/")[0]
        if "/" not in target or other not in folders:
            continue
        targets.append(target)
        if other != folder and other not in allowed.get(folder, set()):
            problems.append(f"{rel} includes {target}: {folder} may not include {other}")
    edges[rel] = targets

# Cycles between files (depth-first search; each cycle reported once).
state = {}
stack = []


def visit(node):
    state[node] = 1
    stack.append(node)
    for nxt in edges.get(node, ()):
        if state.get(nxt) == 1:
            cycle = stack[stack.index(nxt):] + [nxt]
            problems.append("include cycle: " + " -> ".join(cycle))
        elif nxt not in state:
            visit(nxt)
    stack.pop()
    state[node] = 2


sys.setrecursionlimit(10000)
for node in sorted(edges):
    if node not in state:
        visit(node)

for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"{len(edges)} files in {len(folders)} folders follow the map")
