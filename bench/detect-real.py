#!/usr/bin/python3
"""Detection accuracy on real Chinese text that the frequency tables never saw, side by side
with uchardet, enca (-L zh) and python3-chardet.

The texts (none from manpages-zh or fortunes-zh, which the tables and detect-accuracy.py
use):
  - messages: the msgstr strings of the zh_CN and zh_TW message catalogues of a handful of
    Debian packages (/usr/share/locale/zh_*/LC_MESSAGES/*.mo, read here without gettext);
  - docs: Debian's Chinese documentation (debian-reference, maint-guide and the FAQ, their
    plain-text editions; the HTML pages for the HTML remnants);
  - poetry: classical texts from the npm package chinese-poetry (论语, 诗经 and 宋词 in
    Simplified, 全唐诗 and 古文观止 in Traditional).
bench/install-bench-deps.sh installs them (the npm package into bench/out/).

Tables (% of the files each tool names right: ours / uchardet / enca / chardet):
  1. encoding x snippet size: the first SIZE bytes of a run of real lines (so a snippet may
     end inside a character), a third from each source, half with LF and half with CR LF
     line ends. GBK and GB18030 snippets are Simplified, Big5 ones Traditional, the UTF ones
     half of each. A GB18030 snippet holds a real line with a four-byte character (in the
     docs mostly a no-break space, in the poetry "・" or a rare Han; the messages have
     almost none, so their share goes to the other two). UTF-16 has no byte-order mark;
     "utf-8-bom" is UTF-8 with one.
  2. hard GBK cases, each with LF and with CR LF: mostly ASCII (English messages and C code
     with a few Chinese phrases), only Chinese punctuation among ASCII, HTML remnants (real
     pages of the docs, or prose in <p> and &nbsp; as scraped from a site), and plain prose.
  3. short real phrases (whole msgstr strings of 2 to 40 characters) saved as GBK, a file
     each: the misreads of each tool and the first 20 of ours.
  4. mixed files of about 128 KiB whose first 64 KiB (what the detector reads) mislead:
     UTF-8 with one GBK advertising line, UTF-8 with one broken byte, UTF-8 after a 64 KiB
     English preface, GBK after 64 KiB of ASCII with a few Han. Right is the file's main
     encoding.
A tool is right when it names the encoding: GB2312 counts for GBK (as its subset), GB18030
does not; CP950 and Big5-HKSCS count for Big5; UTF-8-SIG counts for UTF-8.
Deterministic: a fixed seed; the same packages give the same files.

Usage: bench/detect-real.py BUILD_DIR [--snippets N] [--hard N] [--phrases N] [--mixed N]
                            [--poetry DIR] [--keep DIR]
(--keep DIR keeps the files, named by table and case, to look at a misread.)
"""

import argparse
import gzip
import html
import json
import os
import random
import re
import shutil
import struct
import sys
import tempfile

from detect_peers import by_file, chardet_answers, has_four_byte, run_batches

HERE = os.path.dirname(os.path.abspath(__file__))
POETRY = os.path.join(HERE, "out", "chinese-poetry", "node_modules", "chinese-poetry", "dist")
LOCALE = "/usr/share/locale"
# The catalogues read, each in zh_CN and zh_TW (bench/install-bench-deps.sh names their
# packages).
CATALOGUES = ["bash", "coreutils", "diffutils", "dpkg", "gettext-tools", "git", "glib20",
              "gnupg2", "libc", "make", "tar", "wget"]
DOCS = {
    "simplified": ["/usr/share/debian-reference/debian-reference.zh-cn.txt.gz",
                   "/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz",
                   "/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz"],
    "traditional": ["/usr/share/debian-reference/debian-reference.zh-tw.txt.gz",
                    "/usr/share/doc/maint-guide-zh-tw/maint-guide.zh-tw.txt.gz"],
}
HTML_PAGES = ["/usr/share/debian-reference", "/usr/share/doc/maint-guide-zh-cn/html"]
C_HEADERS = ["/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/string.h",
             "/usr/include/unistd.h", "/usr/include/fcntl.h", "/usr/include/signal.h"]

SOURCES = ["messages", "docs", "poetry"]
SIZES = [16, 64, 256, 1024, 4096, 16384]
HARD_SIZES = [64, 256, 1024, 4096, 16384]
ENCODINGS = ["gbk", "gb18030", "big5", "utf-8", "utf-8-bom", "utf-16le", "utf-16be"]
CODEC = {"gbk": "gbk", "gb18030": "gb18030", "big5": "cp950", "utf-8": "utf-8",
         "utf-8-bom": "utf-8", "utf-16le": "utf-16-le", "utf-16be": "utf-16-be"}
UTF8 = {"utf-8", "utf8", "utf-8-sig"}
RIGHT = {
    "gbk": {"gbk", "gb2312", "cp936", "windows-936", "euc-cn"},
    "gb18030": {"gb18030"},
    "big5": {"big5", "cp950", "big5-hkscs", "big5hkscs"},
    "utf-8": UTF8,
    "utf-8-bom": UTF8,
    "utf-16le": {"utf-16le", "utf-16-le", "ucs-2le"},
    "utf-16be": {"utf-16be", "utf-16-be", "ucs-2be", "ucs-2"},
}
TOOLS = ["ours", "uchardet", "enca", "chardet"]
PREFIX = 64 * 1024
HAN = re.compile(r"[\u3400-\u9fff\U00020000-\U0002ffff]")


# ---------------------------------------------------------------- the real texts

def mo_strings(path):
    """The translations of a .mo catalogue, each plural form apart, in the catalogue's
    order (the header entry left out)."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    count, _, table = struct.unpack(order + "3I", data[8:20])
    out = []
    for n in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * n:table + 8 * n + 8])
        if length == 0:
            continue
        for form in data[offset:offset + length].split(b"\0"):
            text = form.decode("utf-8", errors="replace")
            if text and "\ufffd" not in text:
                out.append(text)
    return out


def mo_ids(path):
    """The English originals of a .mo catalogue."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    count, table, _ = struct.unpack(order + "3I", data[8:20])
    out = []
    for n in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * n:table + 8 * n + 8])
        out.extend(s for s in data[offset:offset + length].decode("ascii", "replace").split("\0") if s)
    return out


def english_lines():
    """The lines of the English originals of the catalogues, ASCII only."""
    return [line for path in catalogue("simplified") for s in mo_ids(path)
            for line in s.split("\n") if line.strip() and "\ufffd" not in line]


def catalogue(script):
    folder = "zh_CN" if script == "simplified" else "zh_TW"
    return [os.path.join(LOCALE, folder, "LC_MESSAGES", name + ".mo") for name in CATALOGUES]


def message_lines(script):
    lines = []
    for path in catalogue(script):
        for text in mo_strings(path):
            lines.extend(line.strip() for line in text.split("\n") if HAN.search(line))
    return lines


def doc_lines(script):
    lines = []
    for path in DOCS[script]:
        with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
            lines.extend(line.rstrip() for line in f if "\ufffd" not in line)
    return lines


def poem_lines(entry):
    title = entry.get("title") or entry.get("chapter") or entry.get("rhythmic") or ""
    body = entry.get("paragraphs") or entry.get("content") or []
    lines = [title] if title else []
    if body and isinstance(body[0], str):
        lines.extend(body)
    else:
        for part in body:
            lines.extend(poem_lines(part))
    return lines + [""]


def poetry_lines(script, root):
    if script == "simplified":
        files = ["lunyu/lunyu.json", "shijing/shijing.json"] + \
                [f"songci/ci.song.{n}.json" for n in range(0, 5000, 1000)]
    else:
        files = ["mengxue/guwenguanzhi.json"] + \
                [f"quantangshi/poet.tang.{n}.json" for n in range(0, 10000, 1000)]
    lines = []
    for name in files:
        with open(os.path.join(root, name), encoding="utf-8") as f:
            data = json.load(f)
        for entry in data if isinstance(data, list) else [data]:
            lines.extend(line for line in poem_lines(entry) if "\ufffd" not in line)
    return lines


def check_inputs(poetry):
    missing = [p for s in ("simplified", "traditional") for p in catalogue(s) + DOCS[s]
               if not os.path.exists(p)]
    missing += [p for p in [poetry] + C_HEADERS if not os.path.exists(p)]
    if missing:
        sys.exit("missing (run bench/install-bench-deps.sh): " + " ".join(missing))


def load_pools(poetry):
    return {(source, script): loader(script)
            for script in ("simplified", "traditional")
            for source, loader in (("messages", message_lines), ("docs", doc_lines),
                                   ("poetry", lambda s: poetry_lines(s, poetry)))}


# ---------------------------------------------------------------- making the files

def four_byte_line(line):
    """Whether GB18030 needs four bytes for a character of `line` (GBK cannot hold it)."""
    try:
        line.encode("gbk")
        return False
    except UnicodeEncodeError:
        return any(len(c.encode("gb18030")) == 4 for c in line)


def encode(text, encoding):
    data = text.encode(CODEC[encoding])
    return b"\xef\xbb\xbf" + data if encoding == "utf-8-bom" else data


def run_of_lines(rng, lines, encoding, size, eol, start=None):
    """At least `size` bytes of the lines from `start` (a random line when None) on, in
    `encoding`, leaving out the lines it cannot hold."""
    i = rng.randrange(len(lines)) if start is None else start
    out = []
    length = 0
    while length < size + 8:
        line = lines[i % len(lines)] + eol
        i += 1
        try:
            length += len(line.encode(CODEC[encoding]))
        except UnicodeEncodeError:
            continue
        out.append(line)
    return "".join(out)


def snippet(rng, lines, encoding, size, eol):
    while True:
        data = encode(run_of_lines(rng, lines, encoding, size, eol), encoding)[:size]
        if HAN.search(data.decode(CODEC[encoding], errors="ignore")):
            return data


def four_byte_snippet(rng, lines, four, size, eol):
    """The first `size` bytes from a little before a line's four-byte character on."""
    while True:
        i = rng.choice(four)
        text = run_of_lines(rng, lines, "gb18030", size + 64, eol, start=i)
        at = next(n for n, c in enumerate(text) if len(c.encode("gb18030")) == 4)
        back = rng.randrange(0, min(at, size // 3) + 1)
        data = text[at - back:].encode("gb18030")[:size]
        if has_four_byte(data) and HAN.search(data.decode("gb18030", errors="ignore")):
            return data


def script_of(encoding, n):
    if encoding in ("gbk", "gb18030"):
        return "simplified"
    if encoding == "big5":
        return "traditional"
    return ("simplified", "traditional")[(n // len(SOURCES)) % 2]


def make_snippets(rng, pools, per_cell, write):
    """Table 1's files: {(encoding, size): [(source, path)]}."""
    four = {source: [i for i, line in enumerate(pools[(source, "simplified")]) if four_byte_line(line)]
            for source in SOURCES}
    cells = {}
    for encoding in ENCODINGS:
        for size in SIZES:
            files = []
            for n in range(per_cell):
                source = SOURCES[n % len(SOURCES)]
                lines = pools[(source, script_of(encoding, n))]
                eol = "\r\n" if (n // 2) % 2 else "\n"
                if encoding == "gb18030":
                    # A source with few four-byte characters (the messages have one)
                    # borrows the lines of the others.
                    rich = [s for s in SOURCES if len(four[s]) >= 100]
                    source = source if source in rich else rich[n % len(rich)]
                    data = four_byte_snippet(rng, pools[(source, "simplified")], four[source], size, eol)
                else:
                    data = snippet(rng, lines, encoding, size, eol)
                files.append((source, write(f"{encoding}-{size}-{n}", data)))
            cells[(encoding, size)] = files
    return cells, {s: len(v) for s, v in four.items()}


ASCII_PUNCTUATION = {",": "，", ".": "。", ":": "：", ";": "；", "?": "？", "!": "！"}


def chinese_punctuation(text, rng):
    """English text with the punctuation that ends a phrase made full-width (the space
    after it dropped), "..." made "……", brackets and quotes now and then “（ ）”."""
    text = text.replace("...", "……")
    text = re.sub(r"([,.:;?!])( +|$)",
                  lambda m: ASCII_PUNCTUATION[m.group(1)] if rng.random() < 0.7 else m.group(0), text)
    if rng.random() < 0.5:
        text = re.sub(r"\(([^()]*)\)", r"（\1）", text)
    return re.sub(r'"([^"]*)"', r"“\1”", text)


def mostly_ascii(rng, english, code, phrases, size):
    """English messages and C code with now and then a short Chinese phrase (a comment in
    the code): about 4 percent of the bytes are Chinese."""
    out = []
    length = 0
    while length < size + 8:
        if rng.random() < 0.5:
            i = rng.randrange(len(code))
            block = code[i:i + rng.randrange(3, 12)]
        else:
            i = rng.randrange(len(english))
            block = english[i:i + rng.randrange(2, 8)]
        block = [line for line in block if line.strip()]
        if not block:
            continue
        k = rng.randrange(len(block))
        phrase = rng.choice(phrases)
        if block[k].lstrip().startswith(("#", "/*", "extern", "int", "char")):
            block[k] += f"  /* {phrase} */"
        else:
            block[k] = f"{block[k]} ({phrase})"
        text = "\n".join(block) + "\n"
        out.append(text)
        length += gbk_length(text)
        # About one phrase in 200 to 400 bytes of ASCII.
        while length < size + 8 and rng.random() < 0.6:
            line = rng.choice(english if rng.random() < 0.5 else code)
            out.append(line + "\n")
            length += gbk_length(line) + 1
    return "".join(out)


def punctuation_only(rng, english, size):
    """English messages with Chinese punctuation, some in the first half of `size`."""
    while True:
        out = []
        length = 0
        while length < size + 8:
            line = chinese_punctuation(rng.choice(english), rng)
            out.append(line + "\n")
            length += gbk_length(line) + 1
        text = "".join(out)
        if any(ord(c) > 0x7F for c in text[:size // 2]):
            return text


def page_lines():
    lines = []
    for folder in HTML_PAGES:
        for name in sorted(os.listdir(folder)):
            if name.endswith(".zh-cn.html"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    text = f.read()
                # A page's own charset declaration would give the answer away.
                text = re.sub(r"<meta[^>]*charset[^>]*>", "", text, flags=re.I)
                lines.extend(line for line in text.split("\n") if line.strip())
    return lines


def scraped(rng, prose, size):
    """Prose as copied from a web page: each paragraph in <p> or after &nbsp; indents and
    <br />, now and then an entity, a link or a <div>."""
    out = []
    length = 0
    style = rng.randrange(3)
    while length < size + 8:
        line = html.escape(rng.choice(prose).strip(), quote=False)
        if not line:
            continue
        if style == 0:
            line = f"<p>{line}</p>"
        elif style == 1:
            line = f"&nbsp;&nbsp;&nbsp;&nbsp;{line}<br />"
        else:
            line = f"<div class=\"content\">&nbsp;&nbsp;{line}</div>"
        if rng.random() < 0.05:
            line += ' <a href="/book/12345/678.html">下一章</a>'
        out.append(line + "\n")
        length += gbk_length(line) + 1
    return "".join(out)


def gbk_length(text):
    return len(text.encode("gbk", errors="ignore"))


def gbk_bytes(text, size, eol):
    """`text` with line ends `eol` in GBK (what GBK cannot hold left out), cut to `size`."""
    return text.replace("\n", eol).encode("gbk", errors="ignore")[:size]


def make_hard(rng, pools, per_cell, write):
    """Table 2's files: {(case, eol, size): [path]}."""
    english = english_lines()
    code = []
    for path in C_HEADERS:
        with open(path, encoding="ascii", errors="replace") as f:
            code.extend(line.rstrip() for line in f if "\ufffd" not in line)
    phrases = [p for p in pools[("messages", "simplified")] if 2 <= len(p) <= 10]
    prose = [line for source in SOURCES for line in pools[(source, "simplified")] if HAN.search(line)]
    pages = page_lines()
    cases = {
        "mostly ASCII": lambda size: mostly_ascii(rng, english, code, phrases, size),
        "Chinese punctuation only": lambda size: punctuation_only(rng, english, size),
        "HTML remnants": lambda size: (
            scraped(rng, prose, size) if rng.random() < 0.5
            else run_of_lines(rng, pages, "gbk", size, "\n")),
        "prose": lambda size: run_of_lines(rng, prose, "gbk", size, "\n"),
    }
    cells = {}
    for case, make in cases.items():
        for eol, ends in (("\n", "LF"), ("\r\n", "CRLF")):
            for size in HARD_SIZES:
                files = []
                for n in range(per_cell):
                    while True:
                        data = gbk_bytes(make(size), size, eol)
                        if len(data) == size and any(b >= 0x80 for b in data):
                            break
                    files.append(write(f"hard-{case.split()[0].lower()}-{ends.lower()}-{size}-{n}", data))
                cells[(case, ends, size)] = files
    return cells


def make_phrases(rng, count, write):
    """Table 3's files: [(phrase, path)], whole msgstr strings of 2 to 40 characters."""
    seen = set()
    for path in catalogue("simplified"):
        for text in mo_strings(path):
            text = text.strip()
            if 2 <= len(text) <= 40 and HAN.search(text):
                try:
                    text.encode("gbk")
                except UnicodeEncodeError:
                    continue
                seen.add(text)
    chosen = rng.sample(sorted(seen), min(count, len(seen)))
    return [(p, write(f"phrase-{n}", p.encode("gbk"))) for n, p in enumerate(chosen)], len(seen)


ADVERTS = ["本书首发于{}，请支持正版阅读！", "本书由{}首发，转载请注明出处。",
           "更多精彩小说，请访问{}。", "{}提供本书免费阅读，最新章节请到{}查看"]
SITES = ["某某网", "起点中文网", "书香小说网", "文学城", "www.example.com"]


def make_mixed(rng, pools, per_case, write):
    """Table 4's files: {case: (encoding, [path])}."""
    prose = {s: [line for source in SOURCES for line in pools[(source, s)] if line.strip()]
             for s in ("simplified", "traditional")}
    english = english_lines()
    phrases = [p for p in pools[("messages", "simplified")] if 2 <= len(p) <= 8]
    cases = {}

    def chinese(script, size, encoding="utf-8"):
        return run_of_lines(rng, prose[script], encoding, size, "\n").encode(CODEC[encoding])

    def advert():
        site = rng.choice(SITES)
        return rng.choice(ADVERTS).format(site, site).encode("gbk") + b"\n"

    files = []
    for n in range(per_case):
        data = chinese(("simplified", "traditional")[n % 2], 2 * PREFIX)
        at = data.index(b"\n", rng.randrange(PREFIX - 256)) + 1
        files.append(write(f"mixed-advert-{n}", data[:at] + advert() + data[at:]))
    cases["UTF-8, one GBK advertising line"] = ("utf-8", files)

    files = []
    for n in range(per_case):
        data = bytearray(chinese(("simplified", "traditional")[n % 2], 2 * PREFIX))
        at = rng.randrange(PREFIX - 256)
        while data[at] < 0xC0:  # the lead byte of a character
            at += 1
        if n % 2:
            data[at] = 0xFF
        else:
            del data[at + 1]  # a character cut short
        files.append(write(f"mixed-broken-{n}", bytes(data)))
    cases["UTF-8, one broken byte"] = ("utf-8", files)

    def ascii_preface(size, han=0):
        out = []
        length = 0
        while length < size:
            line = rng.choice(english)
            out.append(line + "\n")
            length += len(line) + 1
        # The Han go into lines well inside the first 64 KiB.
        inside = total = 0
        while total + len(out[inside]) < PREFIX - 1024:
            total += len(out[inside])
            inside += 1
        for _ in range(han):
            i = rng.randrange(inside)
            out[i] = out[i].rstrip("\n") + " " + rng.choice(phrases) + "\n"
        return "".join(out)

    files = []
    for n in range(per_case):
        preface = ascii_preface(PREFIX + rng.randrange(4096)).encode("ascii", errors="ignore")
        files.append(write(f"mixed-preface-{n}", preface + chinese(("simplified", "traditional")[n % 2], PREFIX)))
    cases["UTF-8 after a 64 KiB English preface"] = ("utf-8", files)

    files = []
    for n in range(per_case):
        head = ascii_preface(PREFIX + rng.randrange(4096), han=rng.randrange(1, 6))
        files.append(write(f"mixed-gbk-{n}", head.encode("gbk", errors="ignore") + chinese("simplified", PREFIX, "gbk")))
    cases["GBK after 64 KiB of ASCII with a few Han"] = ("gbk", files)
    return cases


# ---------------------------------------------------------------- the tools

def one_a_line(stdout, batch):
    answers = [a.strip().lower() for a in stdout.splitlines()]
    return answers if len(answers) == len(batch) else ["?"] * len(batch)


def detect_all(cli, files):
    """{path: {tool: answer}} for every file."""
    answers = {
        "ours": run_batches([cli, "detect"], files, one_a_line),
        "uchardet": run_batches(["uchardet"], files, by_file),
        "enca": run_batches(["enca", "-L", "zh", "-i"], files, by_file),
        "chardet": chardet_answers(files),
    }
    return {path: {tool: answers[tool][i] for tool in TOOLS} for i, path in enumerate(files)}


# ---------------------------------------------------------------- the tables

def scores(answers, files, encoding):
    if not files:
        return []
    return [100.0 * sum(answers[f][t] in RIGHT[encoding] for f in files) / len(files) for t in TOOLS]


def cell(values):
    return " / ".join(f"{v:.0f}" for v in values) or "-"


def size_name(size):
    return f"{size} B" if size < 1024 else f"{size // 1024} KiB"


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|---" * len(header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--snippets", type=int, default=200, help="files per cell of table 1")
    parser.add_argument("--hard", type=int, default=100, help="files per cell of table 2")
    parser.add_argument("--phrases", type=int, default=3000, help="phrases of table 3")
    parser.add_argument("--mixed", type=int, default=40, help="files per case of table 4")
    parser.add_argument("--poetry", default=POETRY, help="the dist folder of chinese-poetry")
    parser.add_argument("--keep", metavar="DIR", help="write the files into DIR (made anew) and keep them")
    args = parser.parse_args()
    cli = os.path.join(args.build, "cli", "txtsplitter-cli")
    check_inputs(args.poetry)
    rng = random.Random(20260412)
    pools = load_pools(args.poetry)

    with tempfile.TemporaryDirectory() as scratch:
        root = args.keep or scratch
        if args.keep:
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)

        def write(name, data):
            path = os.path.join(root, name + ".txt")
            with open(path, "wb") as f:
                f.write(data)
            return path

        snippets, four = make_snippets(rng, pools, args.snippets, write)
        hard = make_hard(rng, pools, args.hard, write)
        phrases, distinct = make_phrases(rng, args.phrases, write)
        mixed = make_mixed(rng, pools, args.mixed, write)
        files = [p for v in snippets.values() for _, p in v] + [p for v in hard.values() for p in v] + \
                [p for _, p in phrases] + [p for _, v in mixed.values() for p in v]
        answers = detect_all(cli, files)

    print("Real texts: " + ", ".join(f"{s}/{k} {len(v)} lines" for (s, k), v in pools.items()))
    print("Lines with a GB18030 four-byte character: " + ", ".join(f"{s} {n}" for s, n in four.items()))
    print(f"\n### 1. Snippets of real text ({args.snippets} a cell; % right: ours / uchardet / enca / chardet)\n")
    table(["encoding"] + [size_name(s) for s in SIZES],
          [[e] + [cell(scores(answers, [p for _, p in snippets[(e, s)]], e)) for s in SIZES]
           for e in ENCODINGS])
    print("The commonest wrong answers, all sizes together (answer x files):\n")
    table(["encoding"] + TOOLS,
          [[e] + [commonest_wrong(answers, [p for s in SIZES for _, p in snippets[(e, s)]], e, t) for t in TOOLS]
           for e in ENCODINGS])
    print("By source, all sizes together:\n")
    table(["encoding"] + SOURCES,
          [[e] + [cell(scores(answers, [p for s in SIZES for src, p in snippets[(e, s)] if src == source], e))
                  for source in SOURCES] for e in ENCODINGS])

    print(f"### 2. Hard GBK cases ({args.hard} a cell; % right: ours / uchardet / enca / chardet)\n")
    table(["case", "line ends"] + [size_name(s) for s in HARD_SIZES],
          [[case, eol] + [cell(scores(answers, hard[(case, eol, s)], "gbk")) for s in HARD_SIZES]
           for case, eol in dict.fromkeys((c, e) for c, e, _ in hard)])
    print("The commonest wrong answers, all sizes and line ends together (answer x files):\n")
    table(["case"] + TOOLS,
          [[case] + [commonest_wrong(answers, [p for (c, _, _), v in hard.items() if c == case for p in v], "gbk", t)
                     for t in TOOLS] for case in dict.fromkeys(c for c, _, _ in hard)])

    print(f"### 3. Short real phrases in GBK ({len(phrases)} msgstr strings of 2-40 characters, "
          f"of {distinct} distinct)\n")
    table(["tool", "misread", "%"],
          [[t, str(n), f"{100.0 * n / len(phrases):.1f}"]
           for t in TOOLS for n in [sum(answers[p][t] not in RIGHT["gbk"] for _, p in phrases)]])
    wrong = [(text, answers[p]["ours"]) for text, p in phrases if answers[p]["ours"] not in RIGHT["gbk"]]
    print("Our first 20 misreads:\n")
    table(["phrase", "ours"], [[json.dumps(t, ensure_ascii=False).replace("|", "\\|"), a] for t, a in wrong[:20]])

    print(f"### 4. Mixed files ({args.mixed} a case, about 128 KiB; % right: ours / uchardet / enca / chardet)\n")
    table(["case", "right"] + TOOLS,
          [[case, encoding] + [f"{v:.0f}" for v in scores(answers, files, encoding)]
           for case, (encoding, files) in mixed.items()])
    print("Answers of ours in table 4: " + "; ".join(
        f"{case}: " + ", ".join(f"{a} {n}" for a, n in sorted(count_of(answers, files).items()))
        for case, (_, files) in mixed.items()))


def commonest_wrong(answers, files, encoding, tool, shown=3):
    counts = {}
    for f in files:
        answer = answers[f][tool]
        if answer not in RIGHT[encoding]:
            counts[answer] = counts.get(answer, 0) + 1
    top = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:shown]
    return ", ".join(f"{a.replace('|', '/')} {n}" for a, n in top) or "-"


def count_of(answers, files):
    counts = {}
    for f in files:
        counts[answers[f]["ours"]] = counts.get(answers[f]["ours"], 0) + 1
    return counts


if __name__ == "__main__":
    main()
