#!/usr/bin/python3
"""Plants advertising lines in copies of novels, for bench/compare-tidy.sh.

  bench/plant-ads.py PRISTINE_DIR PLANTED_DIR [PER_FILE]

Each novel of PRISTINE_DIR (GBK, CR LF) is copied to PLANTED_DIR with PER_FILE (5) lines of
the kind web sites add (本书首发…, 求月票, 手机用户请到…阅读, a bare address, 最新章节…) put
between its lines at places drawn from a fixed seed; the pristine novel is what deleting them
must give back, byte for byte.
"""
import os
import random
import sys

ADS = [
    '本书首发于某某中文网，欢迎阅读正版',
    '　　求月票！求推荐票！',
    '手机用户请到m.example.com阅读最新章节。',
    '最新章节请到某某网www.example.com',
    '请记住本站域名：www.example.com',
    'https://www.example.com/book/12345.html',
    '本书首发某某小说网',
    '跪求收藏！',
]


def main():
    pristine, planted = sys.argv[1], sys.argv[2]
    per_file = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    os.makedirs(planted, exist_ok=True)
    rng = random.Random(20270101)
    total = 0
    for name in sorted(os.listdir(pristine)):
        if not name.endswith('.txt'):
            continue
        with open(os.path.join(pristine, name), 'rb') as f:
            lines = f.read().split(b'\r\n')
        # Between whole lines only, never after the last line end.
        body = lines[:-1] if lines and lines[-1] == b'' else lines
        for _ in range(per_file):
            at = rng.randrange(1, len(body) + 1)
            body.insert(at, rng.choice(ADS).encode('gbk'))
            total += 1
        text = b'\r\n'.join(body) + (b'\r\n' if lines and lines[-1] == b'' else b'')
        with open(os.path.join(planted, name), 'wb') as f:
            f.write(text)
    print(total)


if __name__ == '__main__':
    main()
