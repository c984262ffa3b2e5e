#!/usr/bin/env python3
"""Which of a Qt module's sources must be compiled on their own when the rest
are compiled in batches (CMake's UNITY_BUILD) for the Windows build.

A batch is one translation unit: what one source leaves behind (macros,
`using` directives, file-local names) is seen by the sources after it. Qt
6.4's sources were written to be compiled one by one, so every source whose
leftovers could change how another one compiles, silently or not, is kept
out of the batches:

- it defines a macro it does not #undef again, and that name occurs in any
  other file of Qt or of the MinGW headers;
- it names a macro that a header of Qt's read by another source defines,
  and does not read that header itself;
- it defines a macro before one of its #includes (it means to change a
  header that an earlier source of the batch may already have read),
  #undefs a macro it did not define, or uses a #pragma that outlives it;
- it has a `using namespace` at file scope;
- it sets the order of static initialisation (init_priority);
- it declares a function with default arguments that a header read by
  another source of the batch may declare with them too;
- it, or a header of Qt's that it reads, gives a name at namespace scope a
  meaning of its own that another file of the module gives it too: a name
  with internal linkage (static, const or in an unnamed namespace), a type
  it defines or, in a source, a free function that no header it reads
  declares. In one batch the two would clash or, as overloads, one could
  be called in place of the other. The first source keeps its place in the
  batches.

The C++ is read by patterns, not parsed; where they are unsure, they keep
the source out.

Sources that read the Windows headers (hundreds of macros: ERROR, DrawText,
...) where the module's precompiled header does not are batched apart from
the others.

Usage: qt-for-windows-unity.py SOURCES_LIST QT_SOURCE_DIR QT_BUILD_DIR
           --system DIR... [--read-first HEADER...] > GROUPS
(the compiler's own include folders; the precompiled header's files)
Prints "<batch name> TAB <source>" for each source that goes in a batch, in
the order given; why the others stay out goes to standard error.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

SOURCE = re.compile(r"\.(cpp|cc|cxx|c)$")
HEADER = re.compile(r"\.(h|hpp|hxx|inc)$|/[^./]+$")
PRAGMAS_WITHOUT_EFFECT = re.compile(r"#\s*pragma\s+(once|GCC\s+diagnostic|clang\s+diagnostic|warning|message|comment|qt_)")
HARMLESS_USING = re.compile(r"using\s+namespace\s+(Qt::\w*Literals|Qt::Literals::StringLiterals|std::\w*literals)\s*;")
IDENT = r"[A-Za-z_]\w*"
BATCH = 16
# Words a pattern may take for a variable's name.
NOT_NAMES = {"bool", "char", "char16_t", "char32_t", "double", "float", "int", "long", "short", "signed", "unsigned",
             "void", "auto", "const", "volatile", "static", "return", "else"}
# Keywords that headers #define only for compilers that lack them.
KEYWORD_MACROS = {"inline", "const", "constexpr", "noexcept", "override", "final", "nullptr", "static_assert",
                  "thread_local", "alignas", "alignof", "decltype", "char16_t", "char32_t", "bool", "true", "false"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def without_comments(text, keep_strings=False):
    text = re.sub(r"\\\n", " ", text)
    # Strings first, so that a // inside one does not start a comment.
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

    def keep(match):
        token = match.group(0)
        if token.startswith("/"):
            return "\n" * token.count("\n")
        if keep_strings:
            return token
        return token[0] + " " * (len(token) - 2) + token[-1]

    return pattern.sub(keep, text)


def read(path):
    with open(path, errors="replace") as file:
        return file.read()


class Headers:
    """Where an #include leads, found by name in Qt's trees and the
    compiler's headers. The #ifs around an #include are not followed, so this
    finds more files than the compiler reads (an #include of a macro's value,
    which none of the files batched here has, would be missed)."""

    def __init__(self, trees):
        self.by_name = {}
        for tree in trees:
            for folder, _, names in os.walk(tree):
                for name in names:
                    self.by_name.setdefault(name.lower(), []).append(os.path.join(folder, name))
        self.includes_of = {}
        self.macros_of = {}
        self.tokens_of = {}

    def resolve(self, including, quoted, name):
        if quoted:
            beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
            if os.path.isfile(beside):
                return [beside]
        ending = "/" + name.lower()
        candidates = self.by_name.get(os.path.basename(name).lower(), [])
        exact = [path for path in candidates if path.lower().endswith(ending)]
        return exact or candidates

    def includes(self, path):
        if path not in self.includes_of:
            text = without_comments(read(path), keep_strings=True)
            found = []
            for kind, name in INCLUDE.findall(text):
                found += self.resolve(path, kind == '"', name)
            self.includes_of[path] = found
        return self.includes_of[path]

    def macros(self, path):
        """The macros a file leaves defined."""
        if path not in self.macros_of:
            directives = re.findall(r"^\s*#\s*(define|undef)\s+(" + IDENT + ")", without_comments(read(path)), re.M)
            undefined = {name for kind, name in directives if kind == "undef"}
            self.macros_of[path] = {name for kind, name in directives if kind == "define" and name not in undefined}
        return self.macros_of[path]

    def tokens(self, path):
        """The names a file mentions, in its code or its #ifs."""
        if path not in self.tokens_of:
            self.tokens_of[path] = set(re.findall(IDENT, without_comments(read(path))))
        return self.tokens_of[path]

    def reach(self, start):
        """Every file that start includes, directly or not."""
        seen = set()
        stack = [start]
        while stack:
            path = stack.pop()
            for header in self.includes(path):
                if header not in seen:
                    seen.add(header)
                    stack.append(header)
        return seen

    def is_windows(self, path):
        return os.path.basename(path).lower() in ("windows.h", "qt_windows.h")


QUALIFIERS = re.compile(r"\b(?<![\w])(?:inline|constexpr|constinit|static|extern|const|volatile|mutable|thread_local|"
                        r"Q_[A-Z_]*EXPORT\w*|Q_DECL_\w+(\([^()]*\))?|Q_NEVER_INLINE|Q_ALWAYS_INLINE|Q_CONSTINIT|"
                        r"Q_REQUIRED_RESULT|\[\[[^\]]*\]\])(?!\w)\s*")


Declaration = collections.namedtuple("Declaration", "name kind internal defaults")


def declarations(text):
    """The declarations at namespace scope: types defined there (not those
    only declared), functions and variables."""
    found = []
    stack = []  # "namespace", "unnamed" or "block", one per open brace
    head = []
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    # Global statics are declared by a macro that needs no semicolon.
    for match in re.finditer(r"\bQ_GLOBAL_STATIC\w*\s*\((?:[^(),<>]|<[^<>]*>)*,\s*(" + IDENT + ")", text):
        found.append(Declaration(match.group(1), "variable", True, False))
    text = re.sub(r"\bQ_GLOBAL_STATIC\w*\s*\(([^()]|\(([^()]|\([^()]*\))*\))*\)", ";", text)
    for token in re.finditer(r"[{};]|[^{};]+", text):
        token = token.group(0)
        if token not in "{};":
            head.append(token)
            continue
        statement = " ".join("".join(head).split())
        head = []
        if token == "}":
            if stack:
                stack.pop()
            continue
        at_namespace_scope = all(kind != "block" for kind in stack)
        unnamed = "unnamed" in stack
        if token == "{":
            match = re.match(r"(inline\s+)?namespace\b\s*([\w:]*)\s*$|extern\s+\"C\+*\"\s*$", statement)
            if match:
                stack.append("unnamed" if match.group(0).startswith(("namespace", "inline")) and not match.group(2)
                             else "namespace")
                continue
            stack.append("block")
        if at_namespace_scope and statement:
            declaration = found_in(statement, unnamed, token == "{")
            if declaration:
                found.append(declaration)
    return found


def found_in(statement, unnamed, with_body):
    statement = re.sub(r"^template\s*<[^{};]*?>\s*(?=[A-Za-z_])", "", statement)
    if re.search(r"\boperator\b|^(static_assert|Q_STATIC_ASSERT)\b", statement):
        return None
    before = statement.split("(")[0].split("=")[0]
    # const and constexpr give internal linkage to variables, not functions.
    static = bool(re.search(r"\bstatic\b", before))
    constant = bool(re.search(r"\b(const|constexpr)\b", before)) and not re.match(r"extern\b", statement)
    match = re.match(r"(?:typedef\s+)?(class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:Q_\w+\s+)?(" + IDENT
                     + r")\s*(:[^()]*)?$", statement)
    if match:
        return Declaration(match.group(2), "type", unnamed, False) if with_body else None
    bare = QUALIFIERS.sub("", statement)
    match = re.match(r"[\w:<>,\s\*&]*?(::\s*)?(~?" + IDENT + r")\s*\((.*)\)[^()]*$", bare)
    if match:
        name = match.group(2)
        qualified = match.group(1) or bare[:match.start(2)].rstrip().endswith("::")
        if qualified or name.isupper() or re.match(r"(if|while|for|switch|return|sizeof|alignof|alignas|decltype|"
                                                   r"noexcept|typeid|static_assert|operator\w*)$", name):
            return None
        parameters = re.sub(r"\([^()]*\)|<[^<>]*>", "", match.group(3))
        return Declaration(name, "function", static or unnamed, "=" in parameters)
    if static or constant or unnamed:
        match = re.match(r"[\w:<>,\s\*&]*?[\s\*&](" + IDENT + r")\s*(\[[^\]]*\]\s*)*(=|\{|$)", bare + " ")
        if match and not match.group(1).isupper() and match.group(1) not in NOT_NAMES:
            return Declaration(match.group(1), "variable", True, False)
    return None


def file_names(found, functions_in_headers=None):
    """The names a file gives a meaning of its own at namespace scope: what
    has internal linkage, the types it defines and, for a source, the free
    functions it declares that no header it reads declares (one in another
    source, or an overload, would otherwise be picked up in a batch)."""
    names = {d.name for d in found if d.internal or d.kind == "type"}
    if functions_in_headers is not None:
        names |= {d.name for d in found if d.kind == "function" and d.name not in functions_in_headers}
    return names


def leading_name(text):
    match = re.match(IDENT, text)
    return match.group(0) if match else ""


def own_reason(text, original):
    """Why a source's own text keeps it out of the batches, if it does."""
    # What moc made of the source itself, included at its end, is not a
    # header that another source could have read first.
    directives = [(kind, name) for kind, name in
                  re.findall(r"^\s*#\s*(define|undef|include)\s+(\S*)", without_comments(original, True), re.M)
                  if not (kind == "include" and re.search(r"moc_\w+\.cpp|\.moc\b", name))]
    defined = {leading_name(name) for kind, name in directives if kind == "define"}
    undefined = {leading_name(name) for kind, name in directives if kind == "undef"}
    last_include = max((i for i, (kind, _) in enumerate(directives) if kind == "include"), default=-1)
    if last_include > 0 and any(kind == "define" for kind, _ in directives[:last_include]):
        return "defines a macro before an #include"
    if undefined - defined:
        return "#undefs " + " ".join(sorted(undefined - defined))
    if any(not PRAGMAS_WITHOUT_EFFECT.match(p.strip()) for p in re.findall(r"^\s*#\s*pragma[^\n]*", text, re.M)):
        return "has a #pragma"
    if any(not HARMLESS_USING.match(u) for u in re.findall(r"^using\s+namespace[^;]*;", text, re.M)):
        return "has a using directive"
    if re.search(r"init_priority|INIT_PRIORITY", text):
        return "orders static initialisation"
    defaults = [d.name for d in declarations(text) if d.defaults and not d.internal]
    if defaults:
        # A header that another source of the batch reads may give the same
        # function its default arguments, which may be given only once.
        return "gives " + defaults[0] + " default arguments"
    return None


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("sources_list")
    arguments.add_argument("qt_source")
    arguments.add_argument("qt_build")
    arguments.add_argument("--system", nargs="+", required=True)
    arguments.add_argument("--read-first", nargs="*", default=[])
    arguments = arguments.parse_args()
    qt_source = arguments.qt_source
    system = [folder for folder in arguments.system if os.path.isdir(folder)]
    precompiled = arguments.read_first
    sources = [line.strip() for line in read(arguments.sources_list).splitlines() if SOURCE.search(line.strip())]
    headers = Headers([os.path.join(qt_source, "src"), arguments.qt_build] + system)
    seen_by_all = set()
    for header in precompiled:
        if header.startswith("<"):
            found = headers.resolve(arguments.qt_build, False, header.strip("<>"))
        else:
            found = [header]
        for path in found:
            seen_by_all |= {path} | headers.reach(path)
    windows_for_all = any(headers.is_windows(path) for path in seen_by_all)

    keep_out = {}
    windows = set()
    leaked = {}  # macro name -> the sources that leave it defined
    owner = {}  # internal name -> the file that defines it
    declared_in = {}
    reached_by = {}
    for source in sources:
        original = read(source)
        text = without_comments(original)
        reason = own_reason(text, original)
        reached = headers.reach(source) - seen_by_all
        reached_by[source] = reached
        if not windows_for_all and any(headers.is_windows(path) for path in reached):
            windows.add(source)
        for name in sorted(headers.macros(source)):
            leaked.setdefault(name, set()).add(source)
        if not reason:
            # (name, file, whether it clashes with the same name in a header;
            # two headers' types may be alternatives of which a source reads
            # one, as the #ifs that choose are not followed here)
            own = set()
            functions_in_headers = set()
            for header in reached | seen_by_all:
                if header.startswith(qt_source) and HEADER.search(header):
                    if header not in declared_in:
                        declared_in[header] = declarations(without_comments(read(header)))
                    functions_in_headers |= {d.name for d in declared_in[header] if d.kind == "function"}
                    if header in reached:
                        internal = {d.name for d in declared_in[header] if d.internal}
                        own |= {(name, header, name in internal) for name in file_names(declared_in[header])}
            own |= {(name, source, True) for name in file_names(declarations(text), functions_in_headers)}
            clash = next((name for name, path, strict in sorted(own)
                          if name in owner and owner[name][0] != path and (strict or owner[name][1])), None)
            if clash:
                reason = "defines " + clash + " as " + os.path.basename(owner[clash][0]) + " does"
            else:
                for name, path, strict in own:
                    owner.setdefault(name, (path, strict))
        if reason:
            keep_out[source] = reason

    # A header's macros reach the sources after the one that read it. A
    # source that does not read that header itself must not name them.
    for kind in (True, False):
        group = [source for source in sources if (source in windows) == kind]
        from_headers = set()
        for source in group:
            for header in reached_by[source]:
                if header.startswith((qt_source, arguments.qt_build)):
                    from_headers |= headers.macros(header)
        for header in seen_by_all:
            from_headers -= headers.macros(header)
        # Keywords and names kept for the compiler (__AVX__, _BSD_SOURCE)
        # are defined by headers only for other compilers than this one.
        from_headers = {name for name in from_headers
                        if name not in KEYWORD_MACROS and not re.match(r"__|_[A-Z]", name)}
        for source in group:
            if source in keep_out:
                continue
            met = set()
            own = headers.macros(source)
            # What the compiler's headers name is left to the grouping by
            # the Windows headers: followed here, with their #ifs ignored,
            # every source would stay out.
            for path in reached_by[source] | {source}:
                if path.startswith((qt_source, arguments.qt_build)):
                    own |= headers.macros(path)
                    met |= headers.tokens(path) & from_headers
            if met - own:
                keep_out[source] = "names " + min(met - own) + ", a macro of a header another source reads"

    # Every file that names one of the leaked macros, in one pass of grep.
    if leaked:
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as names:
            names.write("\n".join(leaked) + "\n")
            names.flush()
            # -R: the MinGW headers are links into another folder.
            found = subprocess.run(["grep", "-RowIF", "-f", names.name, os.path.join(qt_source, "src"), *system],
                                   capture_output=True, text=True, errors="replace").stdout
        users = {}
        for line in found.splitlines():
            path, _, name = line.rpartition(":")
            users.setdefault(name, set()).add(path)
        for name, definers in leaked.items():
            for source in definers:
                if users.get(name, set()) - {source} and source not in keep_out:
                    keep_out[source] = "leaves macro " + name + " defined"

    # The sources that read the Windows headers go in batches of their own:
    # their thousands of macros are then met only by sources that read them
    # anyway.
    counts = {"batch": 0, "windows": 0}
    for source in sources:
        if source in keep_out:
            print(f"{source}: {keep_out[source]}", file=sys.stderr)
            continue
        kind = "windows" if source in windows else "batch"
        print(f"{kind}{counts[kind] // BATCH}\t{source}")
        counts[kind] += 1


if __name__ == "__main__":
    main()
