#!/usr/bin/python3
"""Writes a generated novel with volumes for the EPUB benchmark: SIZE bytes in GBK (or
UTF-8), a volume heading every 40 chapters, a chapter heading every ~8 KiB of text, lines
of common characters indented with two full-width spaces.
    make-volume-novel.py SIZE_BYTES OUTPUT [gbk|utf-8]"""
import random
import sys

COMMON = ("的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家"
          "可下而过天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情"
          "己面最女但现前些所同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身"
          "者被高已亲其进此话常与活正感见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全"
          "信重三机工物气每并别真打太新比才便夫再书部水像眼等体却加电主界门利海受听表德少克代员"
          "许稜先口由死安写性马光白或住难望教命花结乐色更拉东神记处让母父应直字场平报友关放至张"
          "认接告入笑内英军候民岁往何度山觉路带万男边风解叫任金快原吃妈变通师立象数四失满战远格"
          "士音轻目条呢病始达深完今提求清王化空业思切怎非找片罗钱紶吗语元喜曾离飞科言干流欢约各")
PUNCT = "，，，。！？；"


def line(rng):
    n = rng.randint(30, 160)
    chars = []
    for i in range(n):
        chars.append(rng.choice(COMMON))
        if i % rng.randint(8, 20) == 0 and i > 0:
            chars.append(rng.choice(PUNCT))
    return "\u3000\u3000" + "".join(chars) + "。\r\n"


def main():
    size = int(sys.argv[1])
    out = sys.argv[2]
    encoding = sys.argv[3] if len(sys.argv) > 3 else "gbk"
    rng = random.Random(20)
    pool = [line(rng) for _ in range(4000)]
    written = 0
    chapter = 0
    with open(out, "wb") as f:
        f.write("书名：基准之书\r\n作者：生成器\r\n\r\n".encode(encoding))
        while written < size:
            if chapter % 40 == 0:
                text = "第%d卷 卷名%d\r\n" % (chapter // 40 + 1, chapter // 40 + 1)
            else:
                text = ""
            chapter += 1
            text += "第%d章 标题%d\r\n" % (chapter, chapter)
            body = []
            length = 0
            while length < 8000:
                sentence = rng.choice(pool)
                body.append(sentence)
                length += len(sentence) * 2
            data = (text + "".join(body)).encode(encoding)
            f.write(data)
            written += len(data)


main()
