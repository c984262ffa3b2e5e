#!/usr/bin/env python3
"""The claims of the docs that the tree can prove or refute, checked against
it (scripts/lint files runs this):

- the print spooler's queues that docs/DEVELOPING.md lists (its table under
  "The print spooler's queues") are the queues and classes that the tests'
  fixtures make: every `lpadmin -p NAME` (and `-c CLASS`) in a file under
  tests/, a shell variable in it followed to what it is set to;
- each folder of the tree that holds a file (as git knows it: tracked or
  new and not ignored; build folders are ignored) is in the table of
  docs/ARCHITECTURE.md's "Where things are", and each folder that table
  names exists;
- each script that docs/DEVELOPING.md's commands table runs exists, and
  each script in scripts/ is in that table.

    tools/checkdocs.py [ROOT]

Prints each difference and exits 1 when there is any.
"""

import os
import re
import subprocess
import sys

DEVELOPING = "docs/DEVELOPING.md"
ARCHITECTURE = "docs/ARCHITECTURE.md"


class Trouble(Exception):
    """A file this tool cannot read as it expects: the check cannot be made."""


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as file:
        return file.read()


def table_under(text, heading, path):
    """The rows (lists of cells) of the first table after the heading
    (its whole line, without the #s), its header and rule left out."""
    lines = text.splitlines()
    for number, line in enumerate(lines):
        if line.startswith("#") and line.lstrip("#").strip() == heading:
            break
    else:
        raise Trouble(f'{path} has no heading "{heading}"')
    rows = []
    for line in lines[number + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    if len(rows) < 3:
        raise Trouble(f'{path} has no table under "{heading}"')
    return rows[2:]


def first_cell_names(rows):
    """What the first cell of each row names in backquotes."""
    return [name for row in rows for name in re.findall(r"`([^`]+)`", row[0])]


# Tree ----------------------------------------------------------------------

def tree_files(root):
    """The tree's files, from the root: what git tracks or would (new files
    not ignored), or, outside a clone, every file but the build folders'."""
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode()
        return [path for path in listed.split("\0") if path and os.path.isfile(os.path.join(root, path))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [name for name in subfolders
                             if name != ".git" and not name.startswith("build") and name != "__pycache__"]
            files += [os.path.relpath(os.path.join(folder, name), root) for name in names]
        return files


def check_folders(root, files):
    rows = table_under(read(root, ARCHITECTURE), "Where things are", ARCHITECTURE)
    listed = {name.rstrip("/") for name in first_cell_names(rows)}
    holding = {os.path.dirname(path) for path in files} - {""}
    problems = [f"{ARCHITECTURE}: the folder {folder}/ is not in the table under \"Where things are\""
                for folder in sorted(holding - listed)]
    problems += [f"{ARCHITECTURE}: the table under \"Where things are\" names {folder}/, which is no folder"
                 for folder in sorted(listed) if not os.path.isdir(os.path.join(root, folder))]
    return problems


# Queues --------------------------------------------------------------------

SHELLS = ("#!/usr/bin/env bash", "#!/bin/bash", "#!/usr/bin/env sh", "#!/bin/sh")
# A word of a shell command: quoted or bare.
WORD = r'("[^"]*"|\'[^\']*\'|[^\s;|&]+)'


def shell_values(text, word):
    """What a shell word can stand for: itself, or what the variable it
    names is set to (NAME=VALUE, or the words of `for NAME in ...`). None for
    a positional parameter (a name the caller gives) or what cannot be told."""
    word = word.strip("'\"") if word[0] == word[-1] and word[0] in "'\"" else word
    if "$" not in word:
        return [word]
    found = re.fullmatch(r"\$\{?(\w+)\}?", word)
    if not found or found.group(1).isdigit():
        return None
    name = found.group(1)
    values = []
    for value in re.findall(rf"^\s*(?:local\s+)?{name}=(\S+)\s*$", text, re.M):
        values += shell_values(text, value) or []
    for words in re.findall(rf"\bfor\s+{name}\s+in\s+([^;\n]+);", text):
        values += words.split()
    return values or None


def fixture_queues(root, files):
    """The queues and classes the fixtures make, each with where, and the
    places where a name could not be told."""
    made, unknown = {}, []
    for path in files:
        if not path.startswith("tests/"):
            continue
        try:
            text = read(root, path)
        except (UnicodeDecodeError, OSError):
            continue
        first = text.split("\n", 1)[0]
        if first in SHELLS:
            for number, line in enumerate(text.splitlines(), 1):
                command = re.search(r"\blpadmin\b(.*)", line)
                if not command or line.lstrip().startswith("#"):
                    continue
                for option, word in re.findall(rf"\s-([pc])\s+{WORD}", command.group(1)):
                    values = shell_values(text, word)
                    if values is None:
                        # A positional parameter is a queue the caller names
                        # (spooler queue DIR NAME): none of the fixture's own.
                        if not re.fullmatch(r'"?\$\{?\d\}?"?', word):
                            unknown.append(f"{path}:{number}: lpadmin -{option} {word}")
                        continue
                    for value in values:
                        made.setdefault(value, f"{path}:{number}")
        elif path.endswith((".cpp", ".h", ".py")):
            # A program that runs lpadmin itself: ("lpadmin", {"-p", "NAME", ...}).
            for found in re.finditer(r'"lpadmin"[^;]*?"-p"(?:_s)?\s*,\s*([^,}\]]+)', text):
                number = text.count("\n", 0, found.start()) + 1
                name = re.fullmatch(r'(?:u|QStringLiteral\()?"([^"]+)"(?:_s|\))?', found.group(1).strip())
                if name:
                    made.setdefault(name.group(1), f"{path}:{number}")
                else:
                    unknown.append(f"{path}:{number}: lpadmin -p {found.group(1).strip()}")
    return made, unknown


def check_queues(root, files):
    rows = table_under(read(root, DEVELOPING), "The print spooler's queues", DEVELOPING)
    listed = set(first_cell_names(rows))
    made, unknown = fixture_queues(root, files)
    problems = [f"{where}: cannot tell which queue this makes; write its name or set the variable plainly"
                for where in unknown]
    if not made:
        problems.append("no fixture under tests/ makes a print queue (lpadmin -p NAME): the check finds none")
    problems += [f"{made[queue]}: the queue {queue} is not in {DEVELOPING}'s table of the print spooler's queues"
                 for queue in sorted(set(made) - listed)]
    problems += [f"{DEVELOPING}: the table of the print spooler's queues lists {queue}, which no fixture makes"
                 for queue in sorted(listed - set(made))]
    return problems


# Scripts -------------------------------------------------------------------

def check_scripts(root, files):
    rows = table_under(read(root, DEVELOPING), "The commands", DEVELOPING)
    named = {name for row in rows for name in re.findall(r"\bscripts/([\w.-]+)", row[0])}
    present = {path.split("/", 1)[1] for path in files if path.startswith("scripts/") and path.count("/") == 1}
    problems = [f"{DEVELOPING}: the commands table runs scripts/{name}, which does not exist"
                for name in sorted(named - present)]
    problems += [f"scripts/{name} is not in {DEVELOPING}'s commands table" for name in sorted(present - named)]
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    files = tree_files(root)
    problems = []
    for check in (check_queues, check_folders, check_scripts):
        try:
            problems += check(root, files)
        except Trouble as trouble:
            problems.append(str(trouble))
    for problem in problems:
        print(problem)
    if problems:
        print(f"checkdocs: {len(problems)} differences between the docs and the tree")
        return 1
    print("checkdocs: the docs' queues, folders and scripts are the tree's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
