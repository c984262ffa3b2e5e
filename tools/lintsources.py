#!/usr/bin/env python3
"""The checks of scripts/lint that compile: each source on its own, from the
compile database of a folder configured without batches (scripts/lint makes
it).

    tools/lintsources.py LINT_DIR JOBS

- clazy's level-2 checks, but ctor-missing-parent-argument (the four windows
  are top-level, owned by Forms, never children of another widget), on each
  source of src/;
- the compiler, syntax only, on each other source of tests/, tools/ and
  bench/ whose target has more sources: the builds compile those in one
  batch, where a missing include goes unnoticed. A target's only source the
  builds compile on its own already.

First it makes what moc and uic generate, and nothing else: the builds'
autogen targets would wait for the libraries their targets link.
Any finding fails (exit 1).
"""

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

OURS = ("src", "tests", "tools", "bench")
# Where the object goes, so which target compiles the file: the object of
# a source of target T is under T's CMakeFiles/T.dir/.
OBJECT = re.compile(r" -o (\S*?)CMakeFiles/([^/ ]+)\.dir/")


def read_database(lint):
    """Our sources: each once, by its name from the root, with its first
    entry; and each target's, by the target's name."""
    root = os.getcwd()
    entries, targets = {}, {}
    for entry in json.load(open(os.path.join(lint, "compile_commands.json"))):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        name = os.path.relpath(path, root)
        target = OBJECT.search(entry["command"])
        if name.split("/")[0] in OURS and name.endswith(".cpp") and target:
            entries.setdefault(name, entry)
            targets.setdefault(target.group(2), set()).add(name)
    return entries, targets


def build_type(lint):
    with open(os.path.join(lint, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.split("=", 1)[1].strip()
    return ""


def generate(lint, jobs):
    """Runs moc and uic as each autogen target would, without its dependencies."""
    config = build_type(lint)
    infos = []
    for folder, _, files in os.walk(lint):
        if "AutogenInfo.json" in files and folder.endswith("_autogen.dir"):
            infos.append(os.path.abspath(os.path.join(folder, "AutogenInfo.json")))

    def run(info):
        # The target's binary folder: the one holding its CMakeFiles/.
        where = os.path.dirname(os.path.dirname(os.path.dirname(info)))
        return info, subprocess.run(["cmake", "-E", "cmake_autogen", info, config],
                                    cwd=where, capture_output=True, text=True)

    failed = False
    with ThreadPoolExecutor(jobs) as pool:
        for info, done in pool.map(run, sorted(infos)):
            if done.returncode != 0:
                sys.stderr.write(done.stdout + done.stderr)
                print("lint: moc or uic failed for " + info, file=sys.stderr)
                failed = True
    return not failed


def without_output(command):
    """The command as the build runs it, writing no object or dependency file."""
    kept, skip = [], False
    for word in shlex.split(command):
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-MD", "-MMD"):
            kept.append(word)
    return kept + ["-fsyntax-only"]


def check_all(names, check, jobs):
    """Runs check(name) on each name side by side; its output is told per file."""
    failed = 0
    with ThreadPoolExecutor(jobs) as pool:
        for name, done, why in pool.map(check, names):
            sys.stdout.write(done.stdout)
            sys.stderr.write(done.stderr)
            if done.returncode != 0:
                print("lint: " + name + " " + why, file=sys.stderr)
                failed += 1
    return failed


def main():
    lint, jobs = sys.argv[1], int(sys.argv[2])
    sources, targets = read_database(lint)
    program = sorted(name for name in sources if name.startswith("src/"))
    batched = {name for names in targets.values() if len(names) > 1 for name in names}
    others = sorted(name for name in batched if not name.startswith("src/"))

    if not generate(lint, jobs):
        return 1

    def clazy(name):
        done = subprocess.run(["clazy-standalone", "-p", lint, "--checks=level2,no-ctor-missing-parent-argument",
                               "--extra-arg=-Werror", name], capture_output=True, text=True)
        return name, done, "has clazy findings"

    def syntax(name):
        entry = sources[name]
        done = subprocess.run(without_output(entry["command"]), cwd=entry["directory"],
                              capture_output=True, text=True)
        return name, done, "does not compile on its own"

    print("lint: clazy on %d sources of src/" % len(program), flush=True)
    failed = check_all(program, clazy, jobs)
    print("lint: the compiler, syntax only, on %d sources of tests/, tools/ and bench/ that share a target"
          % len(others), flush=True)
    failed += check_all(others, syntax, jobs)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
