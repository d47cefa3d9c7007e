#!/usr/bin/python3
"""The chapter heading rules on books of real text: precision, recall and F1 of the smart
and the standard rule, per book and over the set, with the true headings known from how
each book is put together.

The books (none of their text is generated; bench/install-bench-deps.sh installs it):
  - web-novel downloads: the prose of Debian's Chinese documentation (debian-reference,
    maint-guide, the FAQ; their plain-text editions, paragraphs joined again) and of 古文观止
    (chinese-poetry), chapter titles from the documents' tables of contents and the pieces
    of 古文观止, laid out as such downloads are: a header with 书名/作者/简介, a 目录 at the
    start or the end, advertising lines, volumes, and one heading style a book;
  - classical books with their own sections (chinese-poetry): 论语 (学而篇 and 学而第一),
    孟子, 大学 with 中庸, and the four of them as one book whose top level is each book's
    title. Their top-level F1 counts only the top level: the sections under it are neither
    right nor wrong.
Each book in an encoding a download of its script comes in: GBK, GB18030, UTF-8 and
UTF-16LE for Simplified, Big5, GB18030 and UTF-16LE for Traditional.

The rules run as a user runs them: txtsplitter-cli chapters --details --rule RULE
--encoding ENCODING BOOK (the encoding given, so that a misread encoding never counts
against a rule). The sizes it lists place each heading at its byte offset, which names
the line; a heading counts when it is one of the book's true heading lines, a 目录 entry
or a repeated heading line that says the same words counts against it.
Deterministic: a fixed seed; the same packages give the same books.

Usage: bench/chapter-books.py BUILD_DIR [--seed N] [--keep DIR] [--misses N]
(--keep DIR keeps the books; --misses N prints up to N missed and N wrong lines of each
book and rule.)
"""

import argparse
import bisect
import gzip
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
POETRY = os.path.join(HERE, "out", "chinese-poetry", "node_modules", "chinese-poetry", "dist")
DOCS = {
    "simplified": ["/usr/share/debian-reference/debian-reference.zh-cn.txt.gz",
                   "/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz",
                   "/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz"],
    "traditional": ["/usr/share/debian-reference/debian-reference.zh-tw.txt.gz",
                    "/usr/share/doc/maint-guide-zh-tw/maint-guide.zh-tw.txt.gz"],
}
CODEC = {"gbk": "gbk", "gb18030": "gb18030", "big5": "cp950", "utf-8": "utf-8",
         "utf-16le": "utf-16-le"}
RULES = ["smart", "standard"]
HAN = re.compile(r"[\u3400-\u9fff]")
# A line that starts the way a heading does: never a paragraph of prose here.
HEADING_START = re.compile(r"^\s*(第\s*[0-9０-９零〇一二三四五六七八九十百千两]+\s*\S|章\s*\d|"
                           r"[卷部篇]\s*\S|chapter|part|\d|[０-９]|[一二三四五六七八九十]+[、.．]|"
                           r"(序章|楔子|尾声|尾聲|终章|終章|后记|後記|番外|外传|外傳|附录|附錄|目录|目錄))",
                           re.IGNORECASE)
DIGITS = "零一二三四五六七八九"
ADS = {
    "simplified": ["本书首发于起点中文网，欢迎广大书友光临阅读，最新、最快、最火的连载作品尽在起点原创！",
                   "求月票！求推荐票！求收藏！",
                   "手机用户请到m.qidian.com阅读。",
                   "（本章完）",
                   "PS：今天两更，求月票支持！"],
    "traditional": ["本書首發於起點中文網，歡迎廣大書友光臨閱讀，最新、最快、最火的連載作品盡在起點原創！",
                    "求月票！求推薦票！求收藏！",
                    "手機用戶請到m.qidian.com閱讀。",
                    "（本章完）",
                    "PS：今天兩更，求月票支持！"],
}
AUTHORS = ["佚名", "吳楚材", "半夏", "南山客", "青衫"]


# ---------------------------------------------------------------- the real texts

def doc_paragraphs(path):
    """The paragraphs of prose of a plain-text document: blocks between blank lines, their
    wrapped lines joined, list marks dropped; code, tables, headings and entries of its
    contents left out."""
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        text = f.read()
    out = []
    for block in re.split(r"\n\s*\n", text):
        lines = [line.strip() for line in block.split("\n") if line.strip()]
        if not lines:
            continue
        lines[0] = re.sub(r"^[*+•-]\s+", "", lines[0])
        joined = lines[0]
        for line in lines[1:]:
            space = " " if joined[-1:].isascii() and line[:1].isascii() else ""
            joined += space + line
        han = len(HAN.findall(joined))
        visible = len(re.sub(r"\s", "", joined))
        if han < 15 or han < 0.5 * visible or "\ufffd" in joined or HEADING_START.match(joined):
            continue
        out.append(joined)
    return out


def doc_titles(path):
    """The entries of a document's contents without their numbers (识别使用文件和套接字的进程)."""
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        text = f.read()
    titles = []
    for m in re.finditer(r"^\s*(?:章\s*)?\d+(?:\.\d+)*\.\s+(\S.{1,22}?)\s*$", text, re.MULTILINE):
        title = m.group(1)
        if (HAN.search(title) and "\ufffd" not in title and not HEADING_START.match(title)
                and title[-1] not in "。，；：！？.,;:!?"):
            titles.append(title)
    return list(dict.fromkeys(titles))


def poetry(name):
    with open(os.path.join(POETRY, name), encoding="utf-8") as f:
        return json.load(f)


def guwen():
    """古文观止 as [(volume title, [(piece title, paragraphs)])]."""
    return [(volume["title"], [(piece["chapter"], piece["paragraphs"]) for piece in volume["content"]])
            for volume in poetry("mengxue/guwenguanzhi.json")["content"]]


def check_inputs():
    missing = [p for paths in DOCS.values() for p in paths if not os.path.exists(p)]
    missing += [] if os.path.isdir(POETRY) else [POETRY]
    if missing:
        sys.exit("missing (run bench/install-bench-deps.sh): " + " ".join(missing))


class Pools:
    def __init__(self):
        self.prose = {script: [p for path in DOCS[script] for p in doc_paragraphs(path)]
                      for script in DOCS}
        self.titles = {script: [t for path in DOCS[script] for t in doc_titles(path)] for script in DOCS}
        self.guwen = guwen()
        pieces = [piece for _, volume in self.guwen for piece in volume]
        self.prose["traditional"] += [p for _, paragraphs in pieces for p in paragraphs
                                      if not HEADING_START.match(p)]
        self.titles["traditional"] += [title for title, _ in pieces]


# ---------------------------------------------------------------- numbers

def chinese_number(n):
    """1 -> 一, 10 -> 十, 21 -> 二十一, 105 -> 一百零五, 1010 -> 一千零一十."""
    if n < 10:
        return DIGITS[n]
    if n < 20:
        return "十" + (DIGITS[n % 10] if n % 10 else "")
    out = ""
    zero = False
    for value, unit in ((1000, "千"), (100, "百"), (10, "十"), (1, "")):
        digit = n // value % 10
        if digit:
            out += ("零" if zero else "") + DIGITS[digit] + unit
            zero = False
        elif out:
            zero = True
    return out


# ---------------------------------------------------------------- the books

class Book:
    """A book's lines, each with what it is: None (text), "chapter" or "volume"."""

    def __init__(self, name, encoding, script, eol="\r\n", bom=False):
        self.name, self.encoding, self.script, self.eol, self.bom = name, encoding, script, eol, bom
        self.lines = []
        self.top = None  # the kinds scored by the top-level F1 (classical books)

    def add(self, text, kind=None):
        self.lines.append((text, kind))

    def encodable(self, text):
        try:
            text.encode(CODEC[self.encoding])
            return True
        except UnicodeEncodeError:
            return False

    def encode(self):
        """The file's bytes and the byte offset of each line."""
        data = bytearray(("\ufeff".encode(CODEC[self.encoding])) if self.bom else b"")
        offsets = []
        for text, _ in self.lines:
            offsets.append(len(data))
            data += (text + self.eol).encode(CODEC[self.encoding])
        return bytes(data), offsets


class Maker:
    def __init__(self, pools, rng):
        self.pools, self.rng = pools, rng

    def paragraph(self, book):
        while True:
            text = self.rng.choice(self.pools.prose[book.script])
            if book.encodable(text):
                return text

    def title(self, book, used):
        while True:
            text = self.rng.choice(self.pools.titles[book.script])
            if text not in used and book.encodable(text):
                used.add(text)
                return text

    def body(self, book, indent="　　", chars=(1200, 3200), blank=True, ads=True):
        """A chapter's text: paragraphs of real prose to about a web-novel chapter's length,
        now and then an advertising line."""
        target = self.rng.randint(*chars)
        length = 0
        while length < target:
            text = self.paragraph(book)
            book.add(indent + text)
            length += len(text)
            if blank:
                book.add("")
        if ads and self.rng.random() < 0.3:
            book.add(indent + self.rng.choice(ADS[book.script][1:]))
            if blank:
                book.add("")

    def header(self, book, title):
        simplified = book.script == "simplified"
        book.add(f"《{title}》")
        book.add("作者：" + self.rng.choice(AUTHORS))
        book.add("")
        book.add("简介：" if simplified else "簡介：")
        for _ in range(self.rng.randint(1, 3)):
            book.add("　　" + self.paragraph(book))
        book.add("")
        book.add(ADS[book.script][0])
        book.add("")

    @staticmethod
    def contents(book, headings):
        book.add("目录" if book.script == "simplified" else "目錄")
        for text in headings:
            book.add(text)
        book.add("")

    def novel(self, book, headings, toc="start", first_line_repeats=False, indent="　　",
              blank=True):
        """A web-novel download: header, 目录 (at the start, the end or none), then each
        heading ("volume" ones with no text of their own) and its chapter's text, with or
        without blank lines between paragraphs."""
        self.header(book, self.title(book, set()))
        if toc == "start":
            self.contents(book, [text for text, _ in headings])
        for text, kind in headings:
            if blank and book.lines[-1][0] != "":
                book.add("")
            book.add(text, kind)
            if kind == "volume":
                continue
            if blank:
                book.add("")
            if first_line_repeats:
                book.add(text)
                if blank:
                    book.add("")
            self.body(book, indent=indent, blank=blank)
        if toc == "end":
            book.add("")
            self.contents(book, [text for text, _ in headings])
        return book


def numbered(maker, book, count, form, start=1, used=None):
    used = set() if used is None else used
    return [(form(n, maker.title(book, used)), "chapter") for n in range(start, start + count)]


def web_novels(pools, seed):
    books = []

    def make(name, encoding, script, build, **options):
        rng = random.Random(f"{seed}-{name}")
        book = Book(name, encoding, script, **options)
        build(Maker(pools, rng), book, rng)
        books.append(book)

    make("第N章 汉字数字 目录在前", "gbk", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 60, lambda n, t: f"第{chinese_number(n)}章 {t}")))
    make("第N章 阿拉伯数字", "utf-8", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 80, lambda n, t: f"第{n}章 {t}"), toc=None, blank=False), eol="\n")
    make("第N回", "big5", "traditional", lambda m, b, r: m.novel(
        b, numbered(m, b, 40, lambda n, t: f"第{chinese_number(n)}回　{t}"), toc=None))
    make("Chapter N", "utf-16le", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 50, lambda n, t: f"Chapter {n} {t}"), toc=None, indent="    "), bom=True)
    make("第N章 繁体 目录在前", "utf-16le", "traditional", lambda m, b, r: m.novel(
        b, numbered(m, b, 45, lambda n, t: f"第{chinese_number(n)}章 {t}")), bom=True)
    for separator, encoding in (("・", "gb18030"), ("‧", "big5"), ("•", "utf-16le")):
        make(f"卷一{separator}周文 古文观止", encoding, "traditional",
             lambda m, b, r, s=separator: guwen_novel(m, b, s), bom=encoding == "utf-16le")
    make("序章 楔子 尾聲 繁体", "big5", "traditional", lambda m, b, r: m.novel(b, named(m, b)))
    make("序章 楔子 尾声 简体", "gbk", "simplified", lambda m, b, r: m.novel(b, named(m, b), toc=None))
    make("标题超过 50 字", "gb18030", "simplified", lambda m, b, r: m.novel(b, long_headings(m, b, r), toc=None))
    make("001 标题 目录在前", "utf-8", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 70, lambda n, t: f"{n:03d} {t}")), eol="\n")
    make("标题在正文首行重复", "gbk", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 50, lambda n, t: f"第{chinese_number(n)}章 {t}"), toc=None,
        first_line_repeats=True))
    make("目录在书末", "utf-8", "simplified", lambda m, b, r: m.novel(
        b, numbered(m, b, 50, lambda n, t: f"第{chinese_number(n)}章 {t}"), toc="end"))
    make("下卷重新编号", "gbk", "simplified", lambda m, b, r: m.novel(b, restarting(m, b)))
    make("章 1. 標題 與 1.1. 小節", "big5", "traditional", lambda m, b, r: sections_book(m, b, r), eol="\n")
    make("第一卷 与其下的章", "gbk", "simplified", lambda m, b, r: m.novel(b, two_levels(m, b, r)))
    return books


def named(maker, book):
    """Named parts around numbered chapters: 楔子, 序章, 第N章, 终章, 尾声, 后记, 番外,
    外传, 附录 (or their Traditional forms)."""
    simplified = book.script == "simplified"
    used = set()
    t = lambda: maker.title(book, used)  # noqa: E731
    headings = [("楔子", "chapter"), (f"序章 {t()}", "chapter")]
    headings += numbered(maker, book, 24, lambda n, x: f"第{chinese_number(n)}章 {x}", used=used)
    headings += [(f"{'终章' if simplified else '終章'} {t()}", "chapter"),
                 ("尾声" if simplified else "尾聲", "chapter"),
                 ("后记" if simplified else "後記", "chapter"),
                 (f"番外一 {t()}", "chapter"), (f"番外二 {t()}", "chapter"),
                 (f"{'外传' if simplified else '外傳'} {t()}", "chapter"),
                 (f"{'附录' if simplified else '附錄'} {t()}", "chapter")]
    return headings


def long_headings(maker, book, rng):
    """第N章 标题 更新时间：… 本章字数：…, each longer than 50 characters."""
    headings = []
    used = set()
    for n in range(1, 41):
        text = f"第{chinese_number(n)}章 {maker.title(book, used)}"
        while len(text) < 24:
            text += "（求收藏求推荐）"
        text += (f" 更新时间：2023-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d} "
                 f"{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"
                 f" 本章字数：{rng.randint(2000, 6000)}")
        assert len(text) > 50, text
        headings.append((text, "chapter"))
    return headings


def restarting(maker, book):
    """上卷 and 下卷 (volumes), each numbering its chapters from 第一章."""
    used = set()
    headings = []
    for word in ("上卷", "下卷"):
        headings.append((f"{word} {maker.title(book, used)}", "volume"))
        headings += numbered(maker, book, 25, lambda n, t: f"第{chinese_number(n)}章 {t}", used=used)
    return headings


def two_levels(maker, book, rng):
    """第一卷 卷名 with chapters under it, numbered on over the volumes."""
    used = set()
    headings = []
    n = 1
    for volume in range(1, 6):
        headings.append((f"第{chinese_number(volume)}卷 {maker.title(book, used)}", "volume"))
        count = rng.randint(8, 14)
        headings += numbered(maker, book, count, lambda k, t: f"第{chinese_number(k)}章 {t}",
                             start=n, used=used)
        n += count
    return headings


def guwen_novel(maker, book, separator):
    """古文观止 as a download: its twelve volumes (卷一・周文) with their pieces as numbered
    chapters (第N章 鄭伯克段於鄢), each piece's own text."""
    maker.header(book, "古文觀止")
    n = 1
    for volume, pieces in maker.pools.guwen:
        book.add("")
        book.add(volume.replace("・", separator), "volume")
        for title, paragraphs in pieces:
            if not book.encodable(title):
                continue
            book.add("")
            book.add(f"第{chinese_number(n)}章 {title}", "chapter")
            n += 1
            for text in paragraphs:
                if book.encodable(text):
                    book.add("　　" + text)
            if maker.rng.random() < 0.2:
                book.add("　　" + maker.rng.choice(ADS[book.script][1:]))
    return book


def sections_book(maker, book, rng):
    """章 1. 標題 headings over text whose sections are numbered 1.1., 1.2. (no headings),
    as a manual's plain-text edition is."""
    used = set()
    maker.header(book, maker.title(book, used))
    for n in range(1, 31):
        book.add("")
        book.add(f"章 {n}. {maker.title(book, used)}", "chapter")
        book.add("")
        for k in range(1, rng.randint(3, 6)):
            book.add(f"{n}.{k}. {maker.title(book, used)}")
            book.add("")
            maker.body(book, indent="    ", chars=(300, 900), ads=False)
    return book


def classical(pools):
    """The classical books, each section's title (the source's own field) a heading line
    and each paragraph a line."""
    lunyu = [(e["chapter"], e["paragraphs"]) for e in poetry("lunyu/lunyu.json")]
    mengzi = [(e["chapter"], e["paragraphs"]) for e in poetry("sishuwujing/mengzi.json")]
    daxue, zhongyong = (poetry(f"sishuwujing/{name}.json") for name in ("daxue", "zhongyong"))
    books = []

    def sections(book, parts, kind="chapter"):
        for title, paragraphs in parts:
            book.add(title, kind)
            for text in paragraphs:
                if book.encodable(text):
                    book.add("　　" + text)
            book.add("")
        return book

    books.append(sections(Book("论语 学而篇", "utf-8", "simplified", eol="\n"), lunyu))
    ordinal = [(title.removesuffix("篇") + "第" + chinese_number(n), p)
               for n, (title, p) in enumerate(lunyu, 1)]
    books.append(sections(Book("论语 学而第一", "gbk", "simplified"), ordinal))
    books.append(sections(Book("孟子", "big5", "traditional"), mengzi))
    books.append(sections(Book("大学 中庸", "gb18030", "traditional"),
                          [(d["chapter"], d["paragraphs"]) for d in (daxue, zhongyong)]))
    four = Book("四书 两级", "utf-16le", "traditional", bom=True)
    four.top = {"volume"}
    sections(four, [(d["chapter"], d["paragraphs"]) for d in (daxue, zhongyong)], "volume")
    for name, parts in (("論語", lunyu), ("孟子", mengzi)):
        four.add(name, "volume")
        four.add("")
        sections(four, parts)
    books.append(four)
    for book in books:
        book.top = book.top or {"chapter"}
    return books


# ---------------------------------------------------------------- running the rules

def listed(cli, path, rule, encoding, size):
    """The byte offset and the level (volume, chapter, section, named) of each heading the
    rule lists."""
    run = subprocess.run([cli, "chapters", "--details", "--rule", rule, "--encoding", encoding, path],
                         capture_output=True)
    if run.returncode == 1:
        return []
    if run.returncode != 0:
        sys.exit(f"{cli} chapters failed on {path}: {run.stderr.decode(errors='replace')}")
    headings = []
    at = 0
    for row in run.stdout.decode("utf-8", errors="replace").splitlines():
        # N, bytes, numbering, level, heading (last: it may hold a tab)
        fields = row.split("\t", 4)
        if int(fields[0]) > 0:
            headings.append((at, fields[3]))
        at += int(fields[1])
    if at != size:
        sys.exit(f"the chapter sizes of {path} add up to {at} bytes, the file has {size}")
    return headings


class Score:
    def __init__(self, right=0, wrong=0, missed=0):
        self.right, self.wrong, self.missed = right, wrong, missed

    def __iadd__(self, other):
        self.right += other.right
        self.wrong += other.wrong
        self.missed += other.missed
        return self

    def found(self):
        return self.right + self.wrong

    def precision(self):
        return self.right / self.found() if self.found() else 0.0

    def recall(self):
        return self.right / (self.right + self.missed) if self.right + self.missed else 0.0

    def f1(self):
        p, r = self.precision(), self.recall()
        return 2 * p * r / (p + r) if p + r else 0.0

    def cells(self):
        return (f"{self.found():5d} {100 * self.precision():5.1f} {100 * self.recall():5.1f} "
                f"{100 * self.f1():5.1f}")


def score(book, offsets, found, kinds=None):
    """Right, wrong and missed headings, and the offsets missed and wrong; with `kinds`,
    only the true headings of those kinds are to be found and the other true headings
    count neither way."""
    truth = {offsets[i]: kind for i, (_, kind) in enumerate(book.lines) if kind}
    wanted = {at for at, kind in truth.items() if kinds is None or kind in kinds}
    found = set(found)
    wrong = {at for at in found if at not in truth}
    return Score(len(found & wanted), len(wrong), len(wanted - found)), sorted(wanted - found), sorted(wrong)


def level_score(book, offsets, found, kinds):
    """Right, wrong and missed headings of one level: `found` are the headings listed at
    that level, the true headings of `kinds` are to be found, and any other line found at
    it (a chapter heading read as a volume included) counts wrong."""
    wanted = {offsets[i] for i, (_, kind) in enumerate(book.lines) if kind in kinds}
    found = set(found)
    return Score(len(found & wanted), len(found - wanted), len(wanted - found))


# The one more column of a set: its name, the kinds of true heading it scores, the measure
# it shows and the level whose headings alone it scores (None: every heading listed).
VOLUMES = ("volF1", lambda book: {"volume"}, Score.f1, "volume")
TOP_LEVEL = ("topF1", lambda book: book.top, Score.f1, None)


def run_set(title, books, cli, folder, misses, extra):
    label, kinds_of, measure, level = extra
    print(title)
    header = f"  {'book':<28} {'encoding':<9} {'true':>5}"
    for rule in RULES:
        header += f" | {rule + ': found':>11} {'P':>5} {'R':>5} {'F1':>5} {label:>5}"
    print(header)
    totals = {rule: [Score(), Score()] for rule in RULES}
    for n, book in enumerate(books):
        data, offsets = book.encode()
        path = os.path.join(folder, f"{title[:1]}{n:02d}.txt")
        with open(path, "wb") as f:
            f.write(data)
        kinds = kinds_of(book)
        scored = any(kind in kinds for _, kind in book.lines)
        true = sum(1 for _, kind in book.lines if kind)
        row = f"  {book.name:<{28 - wide(book.name)}} {book.encoding:<9} {true:5d}"
        notes = []
        for rule in RULES:
            headings = listed(cli, path, rule, book.encoding, len(data))
            found = [at for at, _ in headings]
            every, missed, wrong = score(book, offsets, found)
            if level:
                some = level_score(book, offsets, [at for at, lv in headings if lv == level], kinds)
            else:
                some, _, _ = score(book, offsets, found, kinds)
            totals[rule][0] += every
            totals[rule][1] += some
            row += " | " + every.cells().rjust(29)
            row += f" {100 * measure(some):5.1f}" if scored else f" {'-':>5}"
            for what, ats in (("missed", missed), ("wrong", wrong)):
                for at in ats[:misses]:
                    i = bisect.bisect_right(offsets, at) - 1
                    text = book.lines[i][0] if offsets[i] == at else f"(inside) {book.lines[i][0]}"
                    notes.append(f"      {rule} {what}: {text[:60]}")
        print(row)
        if notes:
            print("\n".join(notes))
    row = f"  {'all books':<28} {'':<9} {sum(1 for b in books for _, k in b.lines if k):5d}"
    for rule in RULES:
        row += f" | {totals[rule][0].cells():>29} {100 * measure(totals[rule][1]):5.1f}"
    print(row)
    print()


def wide(text):
    """How many columns beyond one each the text's wide characters take."""
    return sum(1 for c in text if ord(c) > 0x2e7f)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="keep the books in this folder")
    parser.add_argument("--misses", type=int, default=0)
    args = parser.parse_args()
    cli = os.path.join(args.build, "cli", "txtsplitter-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"no {cli}: build first")
    check_inputs()
    pools = Pools()
    print(f"books of real text (seed {args.seed}): {len(pools.prose['simplified'])} Simplified and "
          f"{len(pools.prose['traditional'])} Traditional paragraphs, "
          f"{len(pools.titles['simplified'])} and {len(pools.titles['traditional'])} titles")
    print("columns per rule: headings found, precision, recall, F1 (%); a 目录 entry or a repeated "
          "heading line found counts wrong")
    print("levels: P, R and F1 score every heading listed, whatever its level; volF1 scores the "
          "headings listed at the volume level alone (the standard rule reads no levels: 0)")
    print()
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        run_set("web-novel downloads (volF1: the volume level alone)",
                web_novels(pools, args.seed), cli, folder, args.misses, VOLUMES)
        run_set("classical books (topF1: the top level alone)", classical(pools), cli, folder,
                args.misses, TOP_LEVEL)


if __name__ == "__main__":
    main()
