#!/usr/bin/python3
"""The names tool side by side with convmv on real Chinese names, in one run.

Names: the section titles of the Debian reference in Simplified and Traditional Chinese
(debian-reference-zh-cn, debian-reference-zh-tw) and the titles of the poems of
fortunes-zh (tang300, song100), each made a file name. None of them was looked at while
the rules were made (the table of common characters comes from manpages-zh). For each way a
name goes wrong, a folder of such names is mended by `txtsplitter-cli names --apply` and
by the convmv passes a user would run, and the names each gives are compared with the
names meant; the right UTF-8 names (and those of the manual pages in\nfourteen other languages)
show how many renames each would propose where none is due.

    bench/names-accuracy.py BUILD_DIR   (needs convmv and the packages named above)
"""
import glob, gzip, html, os, re, shutil, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
cli = os.path.join(build, "cli", "txtsplitter-cli")
LIMIT = 1000


def clean(text):
    text = re.sub(r"\\f[BIRP]|\\-|\\\(..|\\&|\\", "", text)
    text = re.sub(r"[/\x00-\x1f]", " ", text).strip(" .。")
    return text[:40].strip()


def manual_names(language, pattern):
    names = []
    for path in sorted(glob.glob(f"/usr/share/man/{language}/man*/*.gz")):
        try:
            lines = gzip.open(path, "rt", encoding="utf-8", errors="strict").read().splitlines()
        except (UnicodeDecodeError, OSError):
            continue
        for i, line in enumerate(lines):
            if re.match(r"\.SH\s+\"?(NAME|名称|名字|NOM|BEZEICHNUNG)", line) and i + 1 < len(lines):
                text = lines[i + 1]
                text = text.split("\\-", 1)[-1] if "\\-" in text else text
                text = clean(text)
                if text and re.search(pattern, text):
                    names.append(text + ".txt")
                break
    return names


def poem_titles():
    names = []
    for book in ("tang300", "song100"):
        path = f"/usr/share/games/fortunes/{book}.u8"
        if not os.path.exists(path):
            continue
        for poem in open(path, encoding="utf-8", errors="replace").read().split("\n%\n"):
            lines = [line.strip() for line in poem.splitlines() if line.strip()]
            if lines:
                text = clean(re.sub(r"\s+", " ", lines[0]))
                if re.search(r"[\u4e00-\u9fff]", text) and len(text) <= 20:
                    names.append(text + ".txt")
    return names


def reference_titles(variant):
    names = []
    for path in sorted(glob.glob(f"/usr/share/doc/debian-reference-{variant}/docs/*.{variant}.html")):
        page = open(path, encoding="utf-8").read()
        for title in re.findall(r'<h[23] class="title"[^>]*>(.*?)</h[23]>', page, re.S):
            text = clean(html.unescape(re.sub(r"<[^>]+>", "", title)))
            text = re.sub(r"^[0-9.]+\s*", "", text)
            if re.search(r"[\u4e00-\u9fff]", text):
                names.append(text + ".txt")
    return names


def unique(names, encoding):
    seen, kept = set(), []
    for name in names:
        try:
            raw = name.encode(encoding)
        except UnicodeEncodeError:
            continue
        if name not in seen and len(raw) < 250:
            seen.add(name)
            kept.append(name)
    return kept[:LIMIT]


def as_bytes(name, form):
    code, misread = form
    raw = name.encode(code)
    return raw if misread is None else raw.decode(misread).encode("utf-8")


def make(folder, names, form):
    os.makedirs(folder)
    for name in names:
        with open(os.path.join(os.fsencode(folder), as_bytes(name, form)), "wb"):
            pass


def listing(folder):
    return sorted(os.listdir(os.fsencode(folder)))


def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def right(folder, names):
    meant = {name.encode("utf-8") for name in names}
    return sum(1 for name in listing(folder) if name in meant)


def main():
    if not shutil.which("convmv"):
        sys.exit("convmv is not installed")
    simplified = unique(reference_titles("zh-cn") + poem_titles(), "gbk")
    traditional = unique(reference_titles("zh-tw"), "big5")
    others = []
    for language in ("fr", "de", "es", "it", "pt_BR", "pl", "cs", "hu", "sv", "ru", "uk", "el",
                     "ja", "ko"):
        others += manual_names(language, r"[^\x00-\x7f]")
    others = unique(others, "utf-8")
    work = tempfile.mkdtemp(prefix="names-bench-")
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
    os.environ.update(env)
    cases = [
        ("unzip (GBK read as CP437)", simplified, ("gbk", "cp437"),
         [["-f", "utf8", "-t", "cp437"], ["-f", "gbk", "-t", "utf8"]]),
        ("GBK bytes", simplified, ("gbk", None), [["-f", "gbk", "-t", "utf8"]]),
        ("Big5 bytes", traditional, ("big5", None), [["-f", "big5", "-t", "utf8"]]),
        ("GBK read as Latin-1", simplified, ("gbk", "latin-1"),
         [["-f", "utf8", "-t", "latin1"], ["-f", "gbk", "-t", "utf8"]]),
    ]
    print(f"{'names gone wrong':28} {'names':>6} {'ours right':>11} {'convmv right':>13} "
          f"{'ours s':>8} {'convmv s':>9}")
    for what, names, form, passes in cases:
        ours, theirs = os.path.join(work, what + " ours"), os.path.join(work, what + " convmv")
        make(ours, names, form)
        make(theirs, names, form)
        ours_time = run([cli, "names", "--apply", "--quiet", ours])
        theirs_time = sum(run(["convmv", *p, "--notest", "-r", theirs]) for p in passes)
        print(f"{what:28} {len(names):6} {right(ours, names):11} {right(theirs, names):13} "
              f"{ours_time:8.3f} {theirs_time:9.3f}")
    print()
    print(f"{'right UTF-8 names':28} {'names':>6} {'ours proposed':>14}")
    for what, names in [("Simplified", simplified), ("Traditional", traditional),
                        ("other languages", others)]:
        folder = os.path.join(work, what + " right")
        make(folder, names, ("utf-8", None))
        out = subprocess.run([cli, "names", folder], capture_output=True, text=True).stdout
        proposed = 0 if out.startswith("没有") else len(out.splitlines())
        print(f"{what:28} {len(names):6} {proposed:14}")
    shutil.rmtree(work)


main()
