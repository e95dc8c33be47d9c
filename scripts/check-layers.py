#!/usr/bin/env python3
"""Checks the source tree's shape; exits 1 and names every offending line when one of these fails:

1. Layering. The subsystem folders form layers, bottom first:
       platform < foundation < renderer < objects < entities < scene < shell < compiler < windows
   A file may include headers of its own layer and of the layers below. Lower layers reach upwards only
   from .cpp files, and only to the headers in UPWARD and the folders in UPWARD_FOLDERS below (the globals,
   services and window states they call up to).
   Widget code (any ui/ folder and platform/qt/) sits on top of every layer and may include anything; no
   other file may include a widget header. tests/, bench/, tools/, app/ and demo/ are not checked.
2. Qt. Qt headers (#include <Q...>) only in platform/qt/, in ui/ folders, in app/ (the program's main) and
   in the widget tests (tests/gui/, tests/<folder>/ui/, tests/platform/qt/).
3. Format. Every tracked or new .cpp/.h file is in the shape of the root .clang-format
   (clang-format --dry-run -Werror).

Usage: scripts/check-layers.py [--no-format]
"""

import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

LAYERS = ["platform", "foundation", "renderer", "objects", "entities", "scene", "shell", "compiler", "windows"]
UNCHECKED = {"tests", "bench", "tools", "app", "demo"}

# Upward includes allowed from .cpp files: header -> the layers whose .cpp files may include it. These are
# the globals and services that lower layers call up to, as the tree has them today:
UPWARD = {
    # the trace log, which every layer writes
    "shell/Log.h": set(LAYERS),
    # the scene behind `world`: curve detail, material and lightmap tables, decals, entities, AI groups
    "scene/World.h": set(LAYERS),
    # the controller behind `theInterface`: texture lock, texture window, last entity position, clip box
    "shell/Interface.h": set(LAYERS),
    # the problem list behind `problem_solver`: a project load forgets it, a command shows it
    "compiler/ProblemSolver.h": {"shell"},
    # the document behind every edit's modified marker in the title (MarkFileAsDirty)
    "shell/Brackenhold2Doc.h": set(LAYERS),
    # the compile state behind `ws`: the compiled portals that portal brushes draw
    "compiler/WorldSubdivide.h": set(LAYERS),
    # the compile's progress window behind `progress_dlg` and the problem solver behind `problem_solver`,
    # which the physics and lighting stages report to and the project load resets
    "compiler/ProgressDlg.h": set(LAYERS),
    "compiler/ProblemSolver.h": set(LAYERS),
    # the batch compile of the start-up tells the ways a compile ends apart
    "compiler/CompileDriver.h": {"shell"},
    # movie path keys are entities; brushes keep the decals projected onto them
    "entities/Entity.h": {"objects"},
    "entities/Decal.h": {"objects"},
    # the picking ray of the geometry tests reads the renderer's current matrices and viewport
    "renderer/gx.h": {"foundation"},
}

# Upward includes allowed from .cpp files by folder: the windows' Qt-free state classes (windows/*.h, not
# windows/ui/), which the lower layers open, fill or read through the controller and the scene: the material
# library (TextureDlg), the entity and brush property windows, the extended selection, ...
UPWARD_FOLDERS = {"windows/": set(LAYERS)}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def is_widget_path(path):
    parts = path.split("/")
    return "ui" in parts[:-1] or path.startswith("platform/qt/") or "/platform/qt/" in path


def source_files():
    out = subprocess.run(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "*.cpp", "*.h"],
        capture_output=True, text=True, check=True).stdout
    return sorted(p for p in set(out.split()) if os.path.isfile(p))


def check_includes(files):
    problems = []
    for path in files:
        top = path.split("/")[0]
        widget = is_widget_path(path)
        qt_allowed = widget or top == "app" or path.startswith("tests/gui/")
        with open(path, encoding="latin-1") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                bracket, header = m.groups()
                where = f"{path}:{number}: #include {bracket}{header}{'>' if bracket == '<' else chr(34)}"
                if bracket == "<" and header.startswith("Q") and not qt_allowed:
                    problems.append(f"{where}: Qt header outside platform/qt/, ui/ folders and app/ (widget tests go in "
                                    "tests/gui/, tests/<folder>/ui/ or tests/platform/qt/)")
                    continue
                if top in UNCHECKED or widget or top not in LAYERS:
                    continue
                if is_widget_path(header):
                    problems.append(f"{where}: widget header included by non-widget code")
                    continue
                target = header.split("/")[0]
                if target not in LAYERS or LAYERS.index(target) <= LAYERS.index(top):
                    continue
                if path.endswith(".cpp") and top in UPWARD.get(header, ()):
                    continue
                folder = header.rsplit("/", 1)[0] + "/"
                if path.endswith(".cpp") and top in UPWARD_FOLDERS.get(folder, ()):
                    continue
                problems.append(f"{where}: {top} includes the higher layer {target}")
    return problems


def clang_format_binary():
    for name in ("clang-format-14", "clang-format"):
        found = shutil.which(name)
        if found:
            return found
    return None


def check_format(files):
    binary = clang_format_binary()
    if binary is None:
        return ["clang-format (14) is not installed: install the test packages (scripts/packages.sh)"]
    batches = [files[i:i + 40] for i in range(0, len(files), 40)]

    def run(batch):
        r = subprocess.run([binary, "--dry-run", "-Werror", *batch], capture_output=True, text=True)
        if r.returncode == 0:
            return []
        names = sorted({line.split(":")[0] for line in r.stderr.splitlines() if ": error:" in line})
        return [f"{name}: not in the shape of .clang-format (run: {os.path.basename(binary)} -i {name})"
                for name in names] or [r.stderr.strip()]

    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        return [p for result in pool.map(run, batches) for p in result]


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    files = source_files()
    problems = check_includes(files)
    if "--no-format" not in sys.argv[1:]:
        problems += check_format(files)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
