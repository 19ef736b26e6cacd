#!/usr/bin/env python3
"""Prints the APART entries of zedi_unity_build() for a library (cmake/ZediBuildSpeed.cmake).

Usage: scripts/unity-apart.py <library folder> <source.cpp>...

Two sources that define a file-local name alike (a static function or variable, a member of an
anonymous namespace, a macro, a type or a meta-type declaration of the .cpp) do not compile in one
unity batch. Each line printed lists such files, relative to the library folder, followed by the
names they share. Needs universal-ctags (package universal-ctags).
"""
import collections
import json
import os
import re
import subprocess
import sys

DECLARATIONS = re.compile(r'^\s*(Q_DECLARE_METATYPE|Q_LOGGING_CATEGORY|Q_DECLARE_LOGGING_CATEGORY)\s*\(\s*([^,)]+)')
# ctags loses its way in some files: definitions at the start of a line inside an anonymous
# namespace or declared static are read from the text too.
DEFINITION = re.compile(r'^(?:static\s+)?(?:inline\s+)?(?:constexpr\s+|const\s+)*[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*(?:\(|=|\[|\{|;)')


def text_names(path):
    names = set()
    depth = 0
    anonymous_at = None
    with open(path, encoding='utf-8', errors='replace') as source:
        for line in source:
            if re.match(r'^namespace\s*\{', line):
                anonymous_at = depth
            elif line[:1].isalpha() and not line.startswith(('return', 'using', 'namespace', 'template', 'typedef')):
                match = DEFINITION.match(line)
                inside = anonymous_at is not None and depth == anonymous_at + 1
                if match and '::' not in match.group(0).split('(')[0].split('=')[0] and (inside or (depth == 0 and line.startswith('static '))):
                    names.add(match.group(1))
            code = re.sub(r'//.*|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', '', line)
            depth += code.count('{') - code.count('}')
            if anonymous_at is not None and depth <= anonymous_at:
                anonymous_at = None
    return names


def local_names(files):
    names = collections.defaultdict(set)
    out = subprocess.run(['ctags-universal', '--output-format=json', '--language-force=C++',
                          '--fields=+{file}+s+K', '-o', '-'] + files,
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get('_type') != 'tag':
            continue
        kind, scope, name = tag.get('kind'), tag.get('scope', ''), tag['name']
        if name.startswith('__anon') or kind == 'namespace':
            continue
        in_anonymous = scope.startswith('__anon') and '::' not in scope
        if (in_anonymous or (tag.get('file') and not scope) or kind == 'macro'
                or (kind in ('class', 'struct', 'enum', 'union', 'typedef', 'alias') and not scope)
                or (kind == 'enumerator' and (not scope or in_anonymous))):
            names[name].add(tag['path'])
    for path in files:
        for name in text_names(path):
            names[name].add(path)
        with open(path, encoding='utf-8', errors='replace') as source:
            for line in source:
                match = DECLARATIONS.match(line)
                if match:
                    names['%s(%s)' % (match.group(1), match.group(2).strip())].add(path)
    return names


def header_names(folder, opened):
    """Free functions and variables the library's headers declare in the global namespace or in
    a namespace that a source opens with a using-directive (names in other namespaces do not
    meet a file-local one)."""
    headers = [os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.endswith('.h')]
    if not headers:
        return set()
    out = subprocess.run(['ctags-universal', '--output-format=json', '--language-force=C++',
                          '--kinds-C++=+p', '--fields=+s+K', '-o', '-'] + headers,
                         capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        tag = json.loads(line)
        if (tag.get('_type') == 'tag' and tag.get('kind') in ('function', 'prototype', 'variable')
                and (not tag.get('scope') or (tag.get('scopeKind') == 'namespace'
                                              and tag['scope'] in opened))):
            names.add(tag['name'])
    return names


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    files = [os.path.abspath(f) for f in sys.argv[2:]]
    shared = collections.defaultdict(list)
    texts = {}
    for path in files:
        with open(path, encoding='utf-8', errors='replace') as source:
            texts[path] = source.read()
    opened = {name for text in texts.values()
              for name in re.findall(r'^\s*using\s+namespace\s+([\w:]+)\s*;', text, re.M)}
    declared = header_names(folder, opened)
    for name, paths in local_names(files).items():
        # A file-local name that a header declares too makes a call ambiguous in every file
        # of the batch that uses the declared one.
        if name in declared:
            word = re.compile(r'\b%s\b' % re.escape(name))
            paths = paths | {p for p in files if word.search(texts[p])}
        if len(paths) > 1:
            shared[tuple(sorted(os.path.relpath(p, folder) for p in paths))].append(name)
    for paths, names in sorted(shared.items()):
        print('  "%s" # %s' % (' '.join(paths), ' '.join(sorted(names))))


if __name__ == '__main__':
    main()
