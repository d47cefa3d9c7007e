// The choice of encoding in the dialogs that read text, the conversion's target and line
// end, and the merge's question about files in different encodings, driven through the
// dialogs' controls with a scripted user.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;
using test::Control;
using test::Gbk;
using test::Q;
using test::ReadFile;

// Runs the dialogs on files in GBK, UTF-8, UTF-16 and Big5 and compares the resulting bytes and
// the message shown. A typical case writes its source files, chooses them through the scripted
// user, sets an encoding where the case names one, clicks the action button and then reads the
// files back. Choosing files comes before choosing an encoding, since in the single-file dialogs
// the box shows what was detected in the file. The cases of a table share one temporary directory
// and one scripted user, so messages, and in places output folders, are cleared between passes.
// Helpers build the expected bytes independently of the dialogs.
std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Writes each unit with its low byte first: 中 is U+4E2D and becomes 2D 4E. A character beyond
// U+FFFF arrives as two units and is written as two pairs. No byte order mark is added; the tests
// put it in front where they need it.
std::string Utf16Le(const std::u16string& units) {
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// 中 and 文 in Big5.
const std::string Big5Zhong = "\xA4\xA4";
const std::string Big5Wen = "\xA4\xE5";

class EncodingChoiceTest : public test::ScriptedUserTest {
protected:
    static void Click(QWidget& dialog, const char* name) {
        QTest::mouseClick(&Control<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    /// Picks the entry of the combo box `name` that reads `label`, as the user does.
    static void Choose(QWidget& dialog, const char* name, const char* label) {
        auto& box = Control<QComboBox>(dialog, name);
        const int index = box.findText(QString::fromUtf8(label));
        ASSERT_GE(index, 0) << name << " has no entry " << label;
        box.setCurrentIndex(index);
    }
    // Reads the text on display and not the index, because the entry for automatic detection
    // changes its label to name the encoding it found, as in 自动检测（GBK）.
    static QString Shown(QWidget& dialog, const char* name) {
        return Control<QComboBox>(dialog, name).currentText();
    }
    // The answer is queued before the click, because the chooser asks for it while the click is
    // being handled.
    void ChooseFiles(QWidget& dialog, const char* button, const std::vector<std::string>& paths) {
        QStringList chosen;
        for (const std::string& path : paths) {
            chosen.push_back(Q(path));
        }
        user.ChooseFiles(chosen);
        Click(dialog, button);
    }

    test::TempDir dir;
};

TEST_F(EncodingChoiceTest, TheNewControlsTakeOnlyRoomTheFormLeftFree) {
    TFrmCut cut;
    TFrmConvert convert;
    TFrmReplace replace;
    TFrmAdd add;
    struct Case {
        const char* name;
        // Plain pointers are enough here, as the four dialogs are locals that outlive the table.
        QWidget* dialog;
        std::vector<const char*> added;
    } cases[] = {
        {"split", &cut, {"LblEncoding", "CmbEncoding", "ChkPadNumbers", "ChkAtLineEnd"}},
        {"conversion",
         &convert,
         {"LblEncoding", "CmbEncoding", "LblTarget", "CmbTarget", "LblLineEnd", "CmbLineEnd"}},
        {"replace", &replace, {"LblEncoding", "CmbEncoding"}},
        {"add", &add, {"LblEncoding", "CmbEncoding"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : c.added) {
            SCOPED_TRACE(name);
            QWidget& control = Control(*c.dialog, name);
            QWidget* parent = control.parentWidget();
            // rect() and a child's geometry() both use the parent's coordinates, so this fails as
            // soon as a control sticks out of its group or form.
            EXPECT_TRUE(parent->rect().contains(control.geometry()));
            for (QObject* child : parent->children()) {
                auto* other = qobject_cast<QWidget*>(child);
                // children() also returns objects that are no widgets, which the cast turns into
                // null. A child that is a window of its own is placed on the screen and not in the
                // parent, so its rectangle would mean nothing here.
                if (other != nullptr && other != &control && !other->isWindow()) {
                    EXPECT_FALSE(other->geometry().intersects(control.geometry()))
                        << "overlaps " << other->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(EncodingChoiceTest, SplitCutsOnlyBetweenCharactersOfTheEncodingItReads) {
    // 中 is three bytes in UTF-8, all of them GBK lead bytes: read as GBK, a 2 KB part
    // takes 1024 byte pairs (and so cuts a character); read as UTF-8, 682 whole characters.
    const std::string utf8 = Repeat("中", 2000);
    // One leading ASCII byte shifts the pairs to odd offsets: 1 + 1023 × 2 = 2047 bytes fit into
    // 2048, and the next pair would end at 2049.
    const std::string gbk = "a" + Gbk(Repeat("中", 3000));
    struct Case {
        const char* name;
        std::string content;
        const char* choice;  // nullptr: the default
        const char* shown;
        // For UTF-8 the figure is 682 × 3 = 2046, as one more character would reach 2049. Read as
        // GBK, the same bytes fill the 2048 exactly.
        std::uintmax_t firstPart;
    } cases[] = {
        {"UTF-8 detected", utf8, nullptr, "自动检测（UTF-8）", 2046},
        {"UTF-8 read as GBK", utf8, "GBK", "GBK", 2048},
        // The last byte of the block leads a pair: the part ends before it.
        {"GBK detected", gbk, nullptr, "自动检测（GBK）", 2047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        const std::string out = dir / "out";
        // Parts of the previous case would otherwise stay in the folder and be joined to this
        // case's text below.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        TFrmCut frm;
        ChooseFiles(frm, "BtnAddFile", {dir.Write("novel.txt", c.content)});
        // Comes after the file is chosen, so the choice has to win over what detection found in
        // it.
        if (c.choice != nullptr) {
            Choose(frm, "CmbEncoding", c.choice);
        }
        EXPECT_EQ(Shown(frm, "CmbEncoding"), QString::fromUtf8(c.shown));
        Control<QLineEdit>(frm, "TxtFolderPath").setText(Q(out));
        // The size is entered in KB, so 2 allows parts of up to 2048 bytes.
        Control<QLineEdit>(frm, "TxtSize").setText(QStringLiteral("2"));
        Control<QAbstractButton>(frm, "ChBOpen").setChecked(false);
        Click(frm, "BtnCut");
        EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("分割文件成功!"));
        EXPECT_EQ(std::filesystem::file_size(out + "/novel01.txt"), c.firstPart);
        // Joining the parts in listed order must give back the source exactly, so no byte may be
        // lost, doubled or changed at a cut, not even where the GBK reading splits a UTF-8
        // character.
        std::string joined;
        for (const auto& part : test::ListFolder(out)) {
            joined += ReadFile(out + "/" + part);
        }
        EXPECT_EQ(joined, c.content);
    }
}

TEST_F(EncodingChoiceTest, ConversionReadsTheChosenEncodingAndWritesTheChosenTarget) {
    const std::string utf8 = "第一章\n正文";
    struct Case {
        const char* name;
        std::string content;
        const char* choice;  // nullptr: the default
        const char* shown;
        const char* target;  // nullptr: the default
        // As with the other choices, nullptr leaves the box alone; the cases that do so expect CR
        // LF.
        const char* lineEnd;
        // Line ends are unified and a last line without one receives it. Thus 第一章 LF 正文 CR and 第一章
        // LF 正文 both end up as two lines closed by CR LF. In the lossy case 𠀀 and 😀 take two
        // UTF-16 units each but count as one character, so the result has one ? for each and the
        // message says 2.
        std::string converted;
        const char* message;
    } cases[] = {
        {"UTF-8 to GBK", utf8, nullptr, "自动检测（UTF-8）", nullptr, nullptr,
         Gbk("第一章\r\n正文\r\n"), "转换成功!"},
        {"GBK as before", Gbk("第一章\n正文\r"), nullptr, "自动检测（GBK）", nullptr, nullptr,
         Gbk("第一章\r\n正文\r\n"), "转换成功!"},
        {"to UTF-8 with a mark and LF", utf8, nullptr, "自动检测（UTF-8）", "UTF-8 带BOM", "LF",
         "\xEF\xBB\xBF第一章\n正文\n", "转换成功!"},
        {"to UTF-8", Gbk("第一章\r\n正文"), nullptr, "自动检测（GBK）", "UTF-8", "CR LF",
         "第一章\r\n正文\r\n", "转换成功!"},
        {"to UTF-16LE", utf8, nullptr, "自动检测（UTF-8）", "UTF-16LE", nullptr,
         "\xFF\xFE" + Utf16Le(u"第一章\r\n正文\r\n"), "转换成功!"},
        {"characters GBK lacks", "𠀀a😀\n", nullptr, "自动检测（UTF-8）", "GBK", nullptr, "?a?\r\n",
         "转换成功!有 2 个字符在GBK中没有，已写成“?”。"},
        {"GB18030 holds them", "𠀀\n", nullptr, "自动检测（UTF-8）", "GB18030", nullptr,
         "\x95\x32\x82\x36\r\n", "转换成功!"},
        {"Big5 chosen", Big5Zhong + Big5Wen, "Big5", "Big5", "UTF-8", nullptr, "中文\r\n",
         "转换成功!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        TFrmConvert frm;
        const std::string target = dir / "converted.txt";
        // The source is rewritten under the same name in each case, and the target is overwritten
        // likewise, so the dialog must not rely on what it read earlier.
        ChooseFiles(frm, "BtnAdd", {dir.Write("source.txt", c.content)});
        if (c.choice != nullptr) {
            Choose(frm, "CmbEncoding", c.choice);
        }
        EXPECT_EQ(Shown(frm, "CmbEncoding"), QString::fromUtf8(c.shown));
        if (c.target != nullptr) {
            Choose(frm, "CmbTarget", c.target);
        }
        if (c.lineEnd != nullptr) {
            Choose(frm, "CmbLineEnd", c.lineEnd);
        }
        user.SaveTo(Q(target));
        Click(frm, "BtnConvert");
        EXPECT_EQ(ReadFile(target), c.converted);
        const test::ShownMessage& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
        // The warning icon is expected on a plain success too, not just when characters were lost.
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
    }
}

TEST_F(EncodingChoiceTest, ConversionDefaultsAreGbkAndCrLf) {
    TFrmConvert frm;
    // With no file chosen the label has no encoding in brackets yet.
    EXPECT_EQ(Shown(frm, "CmbEncoding"), QStringLiteral("自动检测"));
    EXPECT_EQ(Shown(frm, "CmbTarget"), QStringLiteral("GBK"));
    EXPECT_EQ(Shown(frm, "CmbLineEnd"), QStringLiteral("CR LF"));
    QStringList targets;
    for (int i = 0; i < Control<QComboBox>(frm, "CmbTarget").count(); ++i) {
        targets << Control<QComboBox>(frm, "CmbTarget").itemText(i);
    }
    // Compares the joined list, which fixes the order of the targets as well as their names.
    EXPECT_EQ(targets.join('|'),
              QStringLiteral("GBK|GB18030|UTF-8|UTF-8 带BOM|UTF-16LE|Big5|UTF-16BE"));
    EXPECT_EQ(Control<QComboBox>(frm, "CmbLineEnd").count(), 3);
    EXPECT_EQ(Control<QComboBox>(frm, "CmbLineEnd").itemText(2), QStringLiteral("保持不变"));
}

// Bytes that decode to no character are written as "?" only when the user says so.
TEST_F(EncodingChoiceTest, ASourceThatIsNoTextOfTheChosenEncodingIsAskedAboutBeforeAnyIsWritten) {
    // In GBK 第一章 is B5 DA D2 BB D5 C2. Read as UTF-8, B5 cannot start a character, DA and D5 are
    // not followed by a continuation byte, and C2 ends the text, while D2 BB forms a valid
    // character. That makes 4 bad places, the first at byte 3, right after ab.
    const std::string source = dir.Write("gbk.txt", "ab" + Gbk("第一章"));
    const QString question = Q("文件 \"" + source +
                               "\" 有 4 处无法按UTF-8解码的字节（第一处在第 3 字节）。\n"
                               "将其写成“?”并继续转换吗？");
    // No has to run first: its check that the folder holds gbk.txt alone would fail once Yes has
    // written out.txt.
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        const bool yes = answer == MsgResult::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        user.messages.clear();
        user.choosers.clear();
        TFrmConvert frm;
        Control<QLineEdit>(frm, "TxtFile").setText(Q(source));
        Choose(frm, "CmbEncoding", "UTF-8");
        // Queued for both answers, so with No a save path was available and still no file may
        // appear there.
        user.SaveTo(Q(dir / "out.txt"));
        user.AnswerMessage(answer);
        Click(frm, "BtnConvert");
        ASSERT_EQ(user.messages.size(), yes ? 2u : 1u);
        EXPECT_EQ(user.messages[0].icon, MsgIcon::Warning);
        EXPECT_EQ(user.messages[0].text, question);
        if (yes) {
            // (D2 BB of 一 is also U+04BB in UTF-8, which GBK lacks.)
            EXPECT_EQ(user.messages[1].text, Q("转换成功!有 1 个字符在GBK中没有，已写成“?”。有 4 "
                                               "处无法解码的字节，已写成“?”。"));
            // Five marks for the six bytes: four for the undecodable ones and one for the
            // character from D2 BB that GBK lacks. The two causes are counted apart in the
            // message.
            EXPECT_EQ(ReadFile(dir / "out.txt"), "ab?????\r\n");
        } else {
            EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"gbk.txt"});
        }
    }
}

TEST_F(EncodingChoiceTest, MergeAsksBeforeJoiningFilesOfDifferentEncodings) {
    const std::string gbk = dir.Write("a.txt", Gbk("第一章 开端\r\n"));
    const std::string utf8 = dir.Write("b.txt", "第二章 风云\r\n");
    const std::string target = dir / "merged.txt";
    // No comes first here too, because the check on the target would find the file that Yes leaves
    // behind.
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        const bool yes = answer == MsgResult::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        user.messages.clear();
        user.choosers.clear();
        TFrmMerge frm;
        ChooseFiles(frm, "BtnAdd", {gbk, utf8});
        user.AnswerMessage(answer);
        // With No, no save path is queued, as the merge must end before it asks for one.
        if (yes) {
            user.SaveTo(Q(target));
        }
        Click(frm, "BtnMerge");
        // Asserted and not just expected, since the lines below index into the list.
        ASSERT_EQ(user.messages.size(), yes ? 2u : 1u);
        const test::ShownMessage& question = user.messages[0];
        EXPECT_EQ(question.caption, QStringLiteral("提示"));
        EXPECT_EQ(
            question.text,
            QStringLiteral("所选文件的编码不一致(GBK、UTF-8)，合并后的文件将混有不同的编码。\n"
                           "是否继续合并？"));
        EXPECT_EQ(question.icon, MsgIcon::Warning);
        EXPECT_EQ(question.buttons, MsgButtons::YesNo);
        // No stops before the save chooser: nothing is asked for, nothing written.
        EXPECT_EQ(user.choosers.size(), yes ? 2u : 1u);
        EXPECT_EQ(std::filesystem::exists(target), yes);
        if (yes) {
            EXPECT_EQ(user.messages[1].text, QStringLiteral("恭喜，文件合并成功！"));
            // The files are joined byte for byte, so the GBK part stays GBK and the UTF-8 part
            // stays UTF-8, which is what the question warned of.
            EXPECT_EQ(ReadFile(target), ReadFile(gbk) + ReadFile(utf8));
        }
    }
}

TEST_F(EncodingChoiceTest, MergeOfOneEncodingAsksNothing) {
    // ASCII text reads the same in every encoding.
    const std::string gbk = dir.Write("a.txt", Gbk("第一章 开端\r\n"));
    const std::string ascii = dir.Write("b.txt", "Chapter 2\r\n");
    TFrmMerge frm;
    // The same file is listed twice and must appear twice in the result, in the order chosen.
    ChooseFiles(frm, "BtnAdd", {gbk, ascii, gbk});
    user.SaveTo(Q(dir / "merged.txt"));
    Click(frm, "BtnMerge");
    // A question about encodings would be a second message, so the success note being the single
    // one shows that none was asked.
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("恭喜，文件合并成功！"));
    EXPECT_EQ(ReadFile(dir / "merged.txt"), ReadFile(gbk) + ReadFile(ascii) + ReadFile(gbk));
}

TEST_F(EncodingChoiceTest, ReplaceWorksInEachFilesEncoding) {
    struct File {
        const char* name;
        std::string content;
        // An empty string stands for the original content in the check at the end, so a file that
        // should really become empty cannot be described here.
        std::string replaced;  // empty: left unchanged
    };
    struct Case {
        const char* name;
        const char* choice;  // nullptr: the default
        const char* source;
        const char* target;
        std::vector<File> files;
        // The names listed here make up the whole expected text: when a file is refused, the
        // message holds the refusals and no count of files rewritten.
        std::vector<const char*> unchanged;  // files named in the message
    } cases[] = {
        {"a batch of mixed encodings",
         nullptr,
         "江湖",
         "武林",
         {{"gbk.txt", Gbk("江湖中人\n"), Gbk("武林中人\r\n")},
          {"utf8.txt", "笑傲江湖\n", "笑傲武林\r\n"},
          {"utf16.txt", "\xFF\xFE" + Utf16Le(u"江湖"), "\xFF\xFE" + Utf16Le(u"武林\r\n")}},
         {}},
        {"a text GBK cannot hold",
         nullptr,
         "江湖",
         "😀",
         {{"gbk.txt", Gbk("江湖中人\n"), ""}, {"utf8.txt", "笑傲江湖\n", "笑傲😀\r\n"}},
         {"gbk.txt"}},
        {"Big5 chosen", "Big5", "中", "文", {{"big5.txt", Big5Zhong, Big5Wen + "\r\n"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        TFrmReplace frm;
        std::vector<std::string> paths;
        for (const File& file : c.files) {
            paths.push_back(dir.Write(file.name, file.content));
        }
        ChooseFiles(frm, "BtnAddFiles", paths);
        // Unlike in the split and conversion dialogs, the label names no encoding after files are
        // added, because a batch may mix several.
        EXPECT_EQ(Shown(frm, "CmbEncoding"), QStringLiteral("自动检测"));
        if (c.choice != nullptr) {
            Choose(frm, "CmbEncoding", c.choice);
        }
        Control<QLineEdit>(frm, "TxtSource").setText(QString::fromUtf8(c.source));
        Control<QLineEdit>(frm, "TxtTarget").setText(QString::fromUtf8(c.target));
        Click(frm, "BtnReplace");
        QStringList told;
        for (const char* name : c.unchanged) {
            // The dialog shows the path with two slashes between folder and name, so the expected
            // text is put together the same way.
            told << Q("文件 \"" + dir.Path() + "//" + name +
                      "\" 的编码(GBK)不能表示替换为的字符，未作修改");
        }
        // Each file holds the text once.
        const QString files = QString::number(c.files.size());
        // One call of arg fills all three places, since it replaces each occurrence of %1. For the
        // mixed batch this gives 3 files rewritten, 3 with a match and 3 replacements.
        const QString done =
            QStringLiteral("替换字符成功！\n共改写 %1 个文件，其中 %1 个文件有替换，共替换 %1 处。")
                .arg(files);
        const test::ShownMessage& shown = user.OnlyMessage();
        // Refusals take the place of the success text, although in that case utf8.txt was
        // rewritten.
        EXPECT_EQ(shown.text, told.isEmpty() ? done : told.join('\n'));
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(c.files[i].name);
            const std::string& replaced = c.files[i].replaced;
            // A refused file has to keep its bytes exactly, including its lone LF, which a rewrite
            // would have turned into CR LF.
            EXPECT_EQ(ReadFile(paths[i]), replaced.empty() ? c.files[i].content : replaced);
        }
    }
}

TEST_F(EncodingChoiceTest, TheCompletionNoteTellsOfTheBytesAFileKept) {
    // Two lines are damaged in different ways: FF occurs nowhere in UTF-8, and E4 B8 is a
    // three-byte character lacking its last byte. Hence the 2 lines in the note.
    const std::string bytes = "第一章 ab\xFF\r\n\xE4\xB8\r\n";
    const QString kept =
        Q("文件 \"" + dir.Path() + "//mixed.txt\" 有 2 行含有无法按UTF-8解码的字节，已原样保留");
    {
        TFrmReplace frm;
        const std::string path = dir.Write("mixed.txt", bytes);
        ChooseFiles(frm, "BtnAddFiles", {path});
        Choose(frm, "CmbEncoding", "UTF-8");
        // The file contains ab in lower case, so the replacement has to ignore case to find its
        // one match.
        Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("AB"));
        Control<QLineEdit>(frm, "TxtTarget").setText(QStringLiteral("章"));
        Click(frm, "BtnReplace");
        const test::ShownMessage& shown = user.OnlyMessage();
        EXPECT_EQ(shown.text,
                  QStringLiteral(
                      "替换字符成功！\n共改写 1 个文件，其中 1 个文件有替换，共替换 1 处。\n") +
                      kept);
        // Just the match has changed; FF right behind it and the cut-off E4 B8 are still there as
        // raw bytes and not as question marks.
        EXPECT_EQ(ReadFile(path), "第一章 章\xFF\r\n\xE4\xB8\r\n");
    }
    user.messages.clear();
    {
        TFrmAdd frm;
        // Puts the damaged content back under the same name, as the replacement above has changed
        // the file.
        const std::string path = dir.Write("mixed.txt", bytes);
        ChooseFiles(frm, "BtnAddFiles", {path});
        Choose(frm, "CmbEncoding", "UTF-8");
        Control<QPlainTextEdit>(frm, "Memo1").setPlainText(QStringLiteral("头"));
        Click(frm, "BtnAdd");
        const test::ShownMessage& shown = user.OnlyMessage();
        EXPECT_EQ(shown.text, QStringLiteral("添加字符成功！\n共改写 1 个文件。\n") + kept);
        // The new line goes in front with its own CR LF, and the rest of the file follows
        // unaltered, bad bytes included.
        EXPECT_EQ(ReadFile(path), "头\r\n" + bytes);
    }
}

TEST_F(EncodingChoiceTest, AtMostTenUnchangedFilesAreNamedThenHowManyMore) {
    TFrmReplace frm;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        // Adding 10 gives the names gbk10 to gbk21, whose order by name equals the order in which
        // they are added.
        paths.push_back(dir.Write("gbk" + std::to_string(i + 10) + ".txt", Gbk("江湖\n")));
    }
    paths.push_back(dir.Write("utf8.txt", "江湖\n"));
    ChooseFiles(frm, "BtnAddFiles", paths);
    Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("江湖"));
    Control<QLineEdit>(frm, "TxtTarget").setText(QStringLiteral("😀"));
    Click(frm, "BtnReplace");
    const QStringList lines = user.OnlyMessage().text.split('\n');
    // Twelve files are refused: ten lines name gbk10 to gbk19, and the eleventh sums up gbk20 and
    // gbk21. The size is asserted because fixed positions are read next.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], Q("文件 \"" + dir.Path() +
                          "//gbk10.txt\" 的编码(GBK)不能表示替换为的字符，未作修改"));
    EXPECT_TRUE(lines[9].contains(QStringLiteral("gbk19.txt")));
    EXPECT_EQ(lines[10], QStringLiteral("……另有 2 个文件同样未作修改"));
    // gbk21.txt is among the files merely counted, and it is untouched like the named ones.
    EXPECT_EQ(ReadFile(paths[11]), Gbk("江湖\n"));
    // The UTF-8 file is last in the list and is still rewritten after twelve refusals.
    EXPECT_EQ(ReadFile(paths[12]), "😀\r\n");
}

TEST_F(EncodingChoiceTest, AddWritesTheLinesInEachFilesEncoding) {
    struct File {
        const char* name;
        std::string content;
        // Every expected result has the original text closed by CR LF, whether or not trailing
        // text follows. The trailing text itself gets no line end: with 完 the file ends in 完, and
        // without it in the CR LF after 正文.
        std::string added;  // empty: left unchanged
    };
    struct Case {
        const char* name;
        const char* choice;  // nullptr: the default
        const char* leading;
        const char* trailing;
        std::vector<File> files;
        std::vector<const char*> unchanged;
    } cases[] = {
        {"a batch of mixed encodings",
         nullptr,
         "序",
         "完",
         {{"gbk.txt", Gbk("正文"), Gbk("序\r\n正文\r\n完")},
          {"utf8.txt", "正文", "序\r\n正文\r\n完"}},
         {}},
        {"a line GBK cannot hold",
         nullptr,
         "序😀",
         "",
         {{"gbk.txt", Gbk("正文"), ""}, {"utf8.txt", "正文", "序😀\r\n正文\r\n"}},
         {"gbk.txt"}},
        {"Big5 chosen",
         "Big5",
         "中",
         "",
         {{"big5.txt", Big5Wen, Big5Zhong + "\r\n" + Big5Wen + "\r\n"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        TFrmAdd frm;
        std::vector<std::string> paths;
        for (const File& file : c.files) {
            paths.push_back(dir.Write(file.name, file.content));
        }
        ChooseFiles(frm, "BtnAddFiles", paths);
        if (c.choice != nullptr) {
            Choose(frm, "CmbEncoding", c.choice);
        }
        Control<QPlainTextEdit>(frm, "Memo1").setPlainText(QString::fromUtf8(c.leading));
        Control<QPlainTextEdit>(frm, "Memo2").setPlainText(QString::fromUtf8(c.trailing));
        Click(frm, "BtnAdd");
        QStringList told;
        for (const char* name : c.unchanged) {
            // The message says that the text for the start of the file could not be encoded, which
            // fits the case, as its 😀 is in the leading box.
            told << Q("文件 \"" + dir.Path() + "//" + name +
                      "\" 的编码(GBK)不能表示文件开头字符，未作修改");
        }
        const QString done =
            QStringLiteral("添加字符成功！\n共改写 %1 个文件。").arg(c.files.size());
        const test::ShownMessage& shown = user.OnlyMessage();
        // As in the replace dialog, the count of files appears only when none was refused.
        EXPECT_EQ(shown.text, told.isEmpty() ? done : told.join('\n'));
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(c.files[i].name);
            const std::string& added = c.files[i].added;
            // A refused file must be left without even the 序 that GBK could hold: the leading text
            // goes in whole or not at all.
            EXPECT_EQ(ReadFile(paths[i]), added.empty() ? c.files[i].content : added);
        }
    }
}

}  // namespace
}  // namespace txt
