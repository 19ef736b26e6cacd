#!/usr/bin/env python3
"""Every relative link and picture of the project's Markdown documents resolves: the file
exists, a "#anchor" names a heading of that file, and a linked SVG is well-formed XML.
Usage: markdown_links_test.py <source folder>"""
import os
import re
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
SKIPPED_DIRS = {'.git', 'run', 'node_modules'}


def slug(heading):
    # GitHub's anchor of a heading: lower case, punctuation dropped, blanks to "-".
    text = re.sub(r'`|\*|_(?=\W)|(?<=\W)_', '', heading.strip().lower())
    out = []
    for ch in text:
        if ch in ' -':
            out.append('-')
        elif ch == '_' or unicodedata.category(ch)[0] in 'LN':
            out.append(ch)
    return ''.join(out)


def anchors(path):
    found, seen, fenced = set(), {}, False
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.lstrip().startswith('```'):
                fenced = not fenced
                continue
            m = None if fenced else re.match(r'#{1,6}\s+(.*?)\s*#*\s*$', line)
            if m:
                base = slug(m.group(1))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else '%s-%d' % (base, n))
    return found


def documents(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith('build')]
        for name in files:
            if name.endswith('.md'):
                yield os.path.join(top, name)


def problems(root):
    found = []
    for doc in sorted(documents(root)):
        fenced = False
        with open(doc, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                if line.lstrip().startswith('```'):
                    fenced = not fenced
                if fenced:
                    continue
                text = re.sub(r'`[^`]*`', '', line)
                for target in LINK.findall(text):
                    if re.match(r'[a-z][a-z0-9+.-]*:', target, re.I):
                        continue  # an outside address: not checked here
                    where = '%s:%d: %s' % (os.path.relpath(doc, root), number, target)
                    path, _, anchor = target.partition('#')
                    file = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
                    if not os.path.exists(file):
                        found.append(where + ' (no such file)')
                        continue
                    if anchor and file.endswith('.md') and anchor not in anchors(file):
                        found.append(where + ' (no such heading)')
                    if file.endswith('.svg'):
                        try:
                            ET.parse(file)
                        except ET.ParseError as e:
                            found.append('%s (not well-formed: %s)' % (where, e))
    return found


def self_check():
    # The checker must see a missing file, a missing heading and a broken picture.
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, 'a.md'), 'w', encoding='utf-8') as f:
            f.write('# Title\n## Установка `run.sh`\n[ok](#title) [ok](#установка-runsh) [ok](b.svg)\n'
                    '[bad](missing.md) [bad](#nowhere) ![bad](c.svg) [out](https://example.org/x)\n'
                    '```\n[inside a fence](nothing.md)\n```\n')
        with open(os.path.join(tmp, 'b.svg'), 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg"/>')
        with open(os.path.join(tmp, 'c.svg'), 'w') as f:
            f.write('<svg>')
        got = problems(tmp)
        want = ['missing.md (no such file)', '#nowhere (no such heading)', 'c.svg (not well-formed']
        if len(got) != 3 or not all(any(w in g for g in got) for w in want):
            print('the link checker itself is wrong:', got)
            return False
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not self_check():
        return 1
    found = problems(sys.argv[1])
    for line in found:
        print(line)
    print('%d broken link(s)' % len(found) if found else 'every relative link resolves')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
