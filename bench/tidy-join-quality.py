#!/usr/bin/python3
"""Joining hard-wrapped lines: txtsplitter-cli tidy --join beside calibre's heuristic unwrapping.

Real paragraphs (Debian's Chinese documentation, its <p> elements; Tang and Song poems from
fortunes-zh, one line a paragraph) are laid out as novels: a heading 第N章 <section title> before
each section, some first sentences set apart as dialogue (“…。”), paragraphs marked by a
two-full-width-space indent, by blank lines, or not at all; then hard-wrapped at a width of 20 to
60 characters the way readers and converters wrap: a line every N characters, closing marks kept
on the line they close, a Latin word (a run of ASCII characters but spaces) moved whole to the
next line when it is shorter than half a line, a space at the cut kept at the line's end. Each
book is written in UTF-8 and in GBK, joined by each tool, and the joined text compared with the
original, paragraph by paragraph: the exact-paragraph rate is the share of the original
paragraphs that come out exactly, as one line (indents and blank lines aside).

The rule was tuned on the tuning set only (debian-reference chapters 1-6, zh-cn); the figures
are for the measuring set (the other chapters, zh-tw, maint-guide, the poems), held out.

  bench/tidy-join-quality.py BUILD_DIR [--set measure|tune] [--widths 20,30,40,50,60]
                             [--no-calibre] [--keep DIR]

--keep DIR keeps each book as ours joined it (DIR/STYLE-WIDTH.ENCODING.txt), so that the output
of two builds can be compared byte for byte.
"""
import argparse
import difflib
import glob
import gzip
import html.parser
import os
import re
import subprocess
import sys
import tempfile

HAN = re.compile(r'[\u3400-\u9fff\uf900-\ufaff]')
CLOSING = set('，。！？”’」』：；、）》…')


class Paragraphs(html.parser.HTMLParser):
    """The <p> texts and section titles of a DocBook HTML page, in order."""

    def __init__(self):
        super().__init__()
        self.items = []  # ('h', title) or ('p', text)
        self.depth = 0
        self.kind = None
        self.text = []

    def handle_starttag(self, tag, attrs):
        if self.kind is None and tag in ('p', 'h2', 'h3'):
            self.kind = 'p' if tag == 'p' else 'h'
            self.text = []
            self.depth = 0
        elif self.kind is not None and tag == self.kind_tag():
            self.depth += 1

    def kind_tag(self):
        return 'p' if self.kind == 'p' else None

    def handle_endtag(self, tag):
        if self.kind is None:
            return
        if (self.kind == 'p' and tag == 'p') or (self.kind == 'h' and tag in ('h2', 'h3')):
            if self.depth > 0:
                self.depth -= 1
                return
            text = normalise(''.join(self.text))
            if text:
                self.items.append((self.kind, text))
            self.kind = None

    def handle_data(self, data):
        if self.kind is not None:
            self.text.append(data)


def normalise(text):
    text = re.sub(r'\s+', ' ', text).strip()
    # A line break in the HTML source between two Chinese characters is no space.
    text = re.sub(r'(?<=[^\x00-\x7f]) (?=[^\x00-\x7f])', '', text)
    return text


def prose(text):
    han = len(HAN.findall(text))
    return len(text) >= 4 and han >= 0.3 * len(text)


def documents(which):
    ref = '/usr/share/debian-reference'
    tune = [f'{ref}/ch{n:02d}.zh-cn.html' for n in range(1, 7)]
    measure = ([f'{ref}/ch{n:02d}.zh-cn.html' for n in range(7, 13)] +
               [f'{ref}/apa.zh-cn.html'] +
               sorted(glob.glob(f'{ref}/ch*.zh-tw.html')) +
               sorted(glob.glob('/usr/share/doc/maint-guide-zh-cn/html/*.zh-cn.html')))
    docs = []
    for path in (tune if which == 'tune' else measure):
        if not os.path.exists(path):
            continue
        parser = Paragraphs()
        with open(path, encoding='utf-8') as f:
            parser.feed(f.read())
        items = [(k, t) for k, t in parser.items if k == 'h' or prose(t)]
        docs.append((os.path.basename(path), items))
    if which == 'measure':
        for name in ('tang300', 'song100'):
            path = f'/usr/share/games/fortunes/{name}'
            if not os.path.exists(path):
                continue
            items = []
            with open(path, encoding='utf-8') as f:
                poems = f.read().split('\n%\n')
            for poem in poems:
                lines = [re.sub(r'\x1b\[[0-9;]*m', '', l).strip() for l in poem.split('\n')]
                lines = [l for l in lines if l]
                if not lines:
                    continue
                items.append(('h', lines[0].strip('《》')))
                items.extend(('p', l) for l in lines[1:])
            docs.append((name, items))
    return docs


def book(docs, style):
    """The original lines (headings, paragraphs) of one book and which are paragraphs."""
    lines = []
    chapter = 0
    count = 0
    for _, items in docs:
        for kind, text in items:
            if kind == 'h':
                chapter += 1
                lines.append(('h', f'第{chapter}章 {text}'))
                continue
            count += 1
            if count % 7 == 0 and '。' in text[:-1]:
                # Its first sentence said aloud, a paragraph of its own.
                first, rest = text.split('。', 1)
                rest = rest.strip()
                lines.append(('p', f'“{first}。”'))
                if rest:
                    lines.append(('p', rest))
                continue
            lines.append(('p', text))
    return lines


def is_ascii_word(c):
    # A Latin word, name or path: a run of ASCII characters but spaces.
    return c.isascii() and not c.isspace()


def wrap(text, width):
    out = []
    line = ''
    i = 0
    while i < len(text):
        c = text[i]
        if len(line) >= width and c == ' ':
            line += c  # the space at a cut stays at the end of its line
            i += 1
            continue
        if len(line) >= width and c not in CLOSING:
            cut = len(line)
            if is_ascii_word(c):
                # A Latin word is moved whole to the next line (when it is short enough).
                start = cut
                while start > 0 and is_ascii_word(line[start - 1]):
                    start -= 1
                if start > 0 and cut - start < width // 2:
                    out.append(line[:start])
                    line = line[start:]
                    continue
            out.append(line)
            line = ''
        line += c
        i += 1
    if line:
        out.append(line)
    return out


def layout(lines, style, width):
    text = []
    for kind, content in lines:
        if kind == 'h':
            text.append(content)
        else:
            body = ('\u3000\u3000' if style == 'indent' else '') + content
            text.extend(wrap(body, width))
        if style == 'blank':
            text.append('')
    return '\r\n'.join(text) + '\r\n'


def comparable(text):
    return [l.strip(' \t\u3000') for l in text.splitlines() if l.strip(' \t\u3000')]


def exact_rate(lines, joined):
    expected = [c for _, c in lines]
    got = comparable(joined)
    matcher = difflib.SequenceMatcher(None, expected, got, autojunk=False)
    matched = [False] * len(expected)
    for block in matcher.get_matching_blocks():
        for k in range(block.size):
            matched[block.a + k] = True
    paragraphs = [i for i, (kind, _) in enumerate(lines) if kind == 'p']
    good = sum(1 for i in paragraphs if matched[i])
    return good, len(paragraphs)


def run_ours(cli, path, encoding, keep=None):
    subprocess.run([cli, 'tidy', '--quiet', '--join', '--encoding', encoding, path], check=True)
    with open(path, 'rb') as f:
        joined = f.read()
    if keep:
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, os.path.basename(path)), 'wb') as f:
            f.write(joined)
    return joined.decode(encoding)


def run_calibre(path, encoding, out):
    subprocess.run(['ebook-convert', path, out, '--enable-heuristics', '--input-encoding',
                    encoding, '--txt-output-encoding', 'utf-8'], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, 'rb') as f:
        return f.read().decode('utf-8', errors='replace')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build')
    ap.add_argument('--set', default='measure', choices=('measure', 'tune'))
    ap.add_argument('--widths', default='20,25,30,35,40,50,60')
    ap.add_argument('--styles', default='indent,blank,plain')
    ap.add_argument('--no-calibre', action='store_true')
    ap.add_argument('--keep', metavar='DIR', help='keep the books as ours joined them')
    args = ap.parse_args()
    cli = os.path.join(args.build, 'cli', 'txtsplitter-cli')
    docs = documents(args.set)
    calibre = not args.no_calibre and subprocess.run(
        ['sh', '-c', 'command -v ebook-convert'], stdout=subprocess.DEVNULL).returncode == 0
    totals = {}
    print(f'set: {args.set} ({", ".join(n for n, _ in docs)})')
    print(f'{"style":8} {"width":>5} {"enc":6} {"paragraphs":>10} {"ours":>8} '
          f'{"calibre":>8}')
    with tempfile.TemporaryDirectory() as work:
        for style in args.styles.split(','):
            lines = book(docs, style)
            # Paragraphs GBK cannot hold are left out of both encodings alike.
            lines = [(k, c) for k, c in lines if c.encode('gbk', errors='replace').decode('gbk') == c]
            for width in map(int, args.widths.split(',')):
                text = layout(lines, style, width)
                for encoding in ('utf-8', 'gbk'):
                    path = os.path.join(work, f'{style}-{width}.{encoding}.txt')
                    with open(path, 'wb') as f:
                        f.write(text.encode(encoding))
                    ours = exact_rate(lines, run_ours(cli, path, encoding, args.keep))
                    theirs = None
                    if calibre:
                        with open(path, 'wb') as f:
                            f.write(text.encode(encoding))
                        theirs = exact_rate(lines, run_calibre(path, encoding,
                                                               path + '.out.txt'))
                    for key, value in (('ours', ours), ('calibre', theirs)):
                        if value:
                            t = totals.setdefault((style, key), [0, 0])
                            t[0] += value[0]
                            t[1] += value[1]
                    print(f'{style:8} {width:5} {encoding:6} {ours[1]:10} '
                          f'{100 * ours[0] / ours[1]:7.2f}% ' +
                          (f'{100 * theirs[0] / theirs[1]:7.2f}%' if theirs else '       -'),
                          flush=True)
    print('all widths and both encodings:')
    for style in args.styles.split(','):
        ours = totals.get((style, 'ours'))
        theirs = totals.get((style, 'calibre'))
        print(f'  {style:8} ours {100 * ours[0] / ours[1]:6.2f}% of {ours[1]}' +
              (f'   calibre {100 * theirs[0] / theirs[1]:6.2f}%' if theirs else ''))


if __name__ == '__main__':
    main()
