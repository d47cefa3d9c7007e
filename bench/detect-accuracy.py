#!/usr/bin/python3
"""Detection accuracy, side by side with uchardet, enca and python3-chardet.

Snippets of real Chinese text, 16 B to 16 KiB, in GBK, GB18030, Big5, UTF-8, UTF-16LE and
UTF-16BE (no byte-order mark), each the first bytes of a text (so a snippet may end inside
a character). Half the snippets of a cell are runs of lines of real text, half novel-like
chapters made from the same lines: a heading "第N章 标题", dialogue in full-width
punctuation, paragraphs indented by tabs or full-width spaces, now and then a control byte
(a backspace, an escape, DEL). The texts come from packages the frequency tables were not
built from, or from files held out of them:
  - fortunes-zh (Simplified prose and poems; its "chinese" file holds the characters that
    need GB18030's four bytes: no-break spaces, U+2027, U+30FB),
  - the held-out quarter of manpages-zh's zh_CN and zh_TW pages (scripts/zh_man_text.py).
A GB18030 snippet holds at least one four-byte character (without one the text is GBK).
A tool is right when it names the snippet's encoding (GB2312 counts for GBK, as its
subset; GB18030 does not).

Usage: bench/detect-accuracy.py BUILD_DIR [SNIPPETS_PER_CELL]
Prints a Markdown table: encoding x size -> % right per tool (ours / uchardet / enca /
chardet).
"""

import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import zh_man_text  # noqa: E402

from detect_peers import by_file, chardet_answers, has_four_byte, run_batches  # noqa: E402

SIZES = [16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384]
ENCODINGS = ["gbk", "gb18030", "big5", "utf-8", "utf-16le", "utf-16be"]
PYTHON_CODEC = {"gbk": "gbk", "gb18030": "gb18030", "big5": "cp950", "utf-8": "utf-8",
                "utf-16le": "utf-16-le", "utf-16be": "utf-16-be"}
FORTUNES = "/usr/share/games/fortunes"
CJK = re.compile(r"[\u3400-\u9fff]")

# What each tool's answer must be for a snippet to count as right.
RIGHT = {
    "gbk": {"gbk", "gb2312", "cp936", "windows-936", "euc-cn"},
    "gb18030": {"gb18030"},
    "big5": {"big5", "cp950", "big5-hkscs", "big5hkscs"},
    "utf-8": {"utf-8", "utf8"},
    "utf-16le": {"utf-16le", "utf-16-le", "ucs-2le"},
    "utf-16be": {"utf-16be", "utf-16-be", "ucs-2be", "ucs-2"},
}


def fortune_lines():
    lines = []
    for name in ("chinese", "tang300", "song100"):
        with open(os.path.join(FORTUNES, name + ".u8"), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = re.sub(r"\x1b\[[0-9;]*m", "", line).rstrip("\n")
                if line.strip() != "%" and "\ufffd" not in line:
                    lines.append(line)
    return lines


def pools():
    simplified = fortune_lines() + zh_man_text.prose("simplified", held=True)
    traditional = zh_man_text.prose("traditional", held=True)
    return simplified, traditional


CONTROLS = ["\b", "\x1b", "\x7f"]
PUNCTUATION = re.compile(r"[\s\u3000-\u303f\uff00-\uffef，。、！？：；]+")


def novel_lines(rng, lines, traditional, four_byte=False):
    """A novel-like chapter made of the characters of `lines`: a heading, dialogue and
    narration, indents of tabs or full-width spaces, a control byte now and then."""
    def phrase():
        while True:
            words = [w for w in PUNCTUATION.split(rng.choice(lines)) if CJK.search(w)]
            if words:
                return rng.choice(words)[:rng.randrange(2, 12)]
    quote = ("「", "」") if traditional else ("“", "”")
    said = "說" if traditional else "说"
    out = [f"第{rng.randrange(1, 2000)}章 {phrase()[:rng.randrange(2, 7)]}", ""]
    for _ in range(rng.randrange(20, 60)):
        indent = rng.choice(["\u3000\u3000", "\t", ""])
        if rng.random() < 0.5:
            line = f"{indent}{quote[0]}{phrase()}，{phrase()}？{quote[1]}他{said}。"
        else:
            line = f"{indent}{phrase()}，{phrase()}！{phrase()}。"
        if rng.random() < 0.15:
            i = rng.randrange(len(line) + 1)
            line = line[:i] + rng.choice(CONTROLS) + line[i:]
        if four_byte and rng.random() < 0.3:
            i = rng.randrange(len(line) + 1)
            line = line[:i] + rng.choice(["\u00a0", "\u2027", "\u30fb"]) + line[i:]
        out.append(line)
    return out


def snippet(rng, lines, encoding, size, novel=False, traditional=False):
    """The first `size` bytes of a run of lines from a random place, in `encoding`; of
    novel-like chapters made from them when `novel`."""
    codec = PYTHON_CODEC[encoding]
    eol = "\n" if encoding == "utf-8" else "\r\n"
    while True:
        data = b""
        if novel:
            while len(data) < size:
                chapter = novel_lines(rng, lines, traditional, encoding == "gb18030")
                # Characters the encoding lacks are left out of a made-up chapter.
                data += "".join(line + eol for line in chapter).encode(codec, errors="ignore")
        else:
            i = rng.randrange(len(lines))
            while len(data) < size and i < len(lines):
                try:
                    data += (lines[i] + eol).encode(codec)
                except UnicodeEncodeError:
                    break
                i += 1
        data = data[:size]
        if len(data) < size or not CJK.search(data.decode(codec, errors="ignore")):
            continue
        if novel and encoding == "gb18030" and not has_four_byte(data):
            continue
        return data


def four_byte_lines(lines):
    """The indexes of the lines that hold a four-byte character of GB18030."""
    return [i for i, line in enumerate(lines) if any(len(c.encode("gb18030")) == 4 for c in line)]


def make_corpus(root, per_cell, rng):
    simplified, traditional = pools()
    # GB18030 snippets start a little before a line with a four-byte character.
    four = four_byte_lines(simplified)
    cells = {}
    for encoding in ENCODINGS:
        for size in SIZES:
            folder = os.path.join(root, encoding, str(size))
            os.makedirs(folder)
            files = []
            for n in range(per_cell):
                novel = n % 2 == 1
                big5 = encoding == "big5" or (encoding.startswith("utf") and n % 4 >= 2)
                lines = traditional if big5 else simplified
                if encoding == "gb18030" and not novel:
                    data = gb18030_snippet(rng, simplified, four, size)
                else:
                    data = snippet(rng, lines, encoding, size, novel, big5)
                path = os.path.join(folder, f"{n:04d}.txt")
                with open(path, "wb") as f:
                    f.write(data)
                files.append(path)
            cells[(encoding, size)] = files
    return cells


def gb18030_snippet(rng, simplified, four, size):
    """A run of lines that starts a few lines before one with a four-byte character."""
    while True:
        i = max(0, rng.choice(four) - rng.randrange(0, 4))
        data = b""
        while len(data) < size and i < len(simplified):
            data += (simplified[i] + "\r\n").encode("gb18030")
            i += 1
        data = data[:size]
        if len(data) == size and has_four_byte(data):
            return data


def ours(cli):
    return lambda files: run_batches([cli, "detect"], files, lambda s, b: s.split())


def uchardet(files):
    return run_batches(["uchardet"], files, by_file)


def enca(files):
    return run_batches(["enca", "-L", "zh", "-i"], files, by_file)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = os.path.join(sys.argv[1], "cli", "txtsplitter-cli")
    per_cell = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    tools = [("ours", ours(cli)), ("uchardet", uchardet), ("enca", enca), ("chardet", chardet_answers)]
    rng = random.Random(20261221)
    with tempfile.TemporaryDirectory() as root:
        cells = make_corpus(root, per_cell, rng)
        print(f"{per_cell} snippets per cell; % named right: ours / uchardet / enca / chardet\n")
        print("| encoding | " + " | ".join(f"{s} B" if s < 1024 else f"{s // 1024} KiB" for s in SIZES) + " |")
        print("|---" * (len(SIZES) + 1) + "|")
        below = []
        for encoding in ENCODINGS:
            row = []
            for size in SIZES:
                files = cells[(encoding, size)]
                scores = []
                for _, tool in tools:
                    answers = tool(files)
                    scores.append(100.0 * sum(a in RIGHT[encoding] for a in answers) / len(files))
                row.append(" / ".join(f"{s:.0f}" for s in scores))
                if size >= 256 and scores[0] < max(scores[1:]):
                    below.append(f"{encoding} {size} B: ours {scores[0]:.1f} < best peer {max(scores[1:]):.1f}")
                if size == 1024 and scores[0] < 99:
                    below.append(f"{encoding} 1 KiB: ours {scores[0]:.1f} < 99")
            print(f"| {encoding} | " + " | ".join(row) + " |")
        print()
        print("\n".join(below) if below else "Targets met: from 256 B up at least the best peer, at least 99% at 1 KiB.")


if __name__ == "__main__":
    main()
