// The chapter dialog's heading rules, chapter sizes, ticks and padded names, driven
// headless.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/UFrmChapter.h"
#include "forms/Application.h"
#include "forms/EncodingBox.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgIcon;
using forms::MsgResult;
using test::Gbk;
using test::ListFolder;
using test::ReadFile;

// Types `text` into `box` key by key, as a keyboard (or an input method) does.
void Type(QWidget* box, const char* text) {
    for (const QChar c : QString::fromUtf8(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

class ChapterRulesDialogTest : public test::ScriptedUserTest {
protected:
    void TearDown() override { EXPECT_TRUE(user.ScriptUsedUp()) << "answers left unused"; }

    // Looks a child up by object name and type; a wrong type gives null just as a wrong name does.
    // The failure is not fatal and null is still returned, so a caller that goes on to use the
    // pointer needs its own ASSERT.
    template <typename T>
    T* Control(const char* name) {
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QTreeWidget* List() { return Control<QTreeWidget>("LvChapers"); }
    QComboBox* Rule() { return Control<QComboBox>("CbRule"); }
    QLineEdit* Pattern() { return Control<QLineEdit>("TxtPattern"); }
    // Each row as "ticked|number|heading|size".
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = List()->topLevelItem(i);
            // The QString around the conditional is needed, as two plain literals cannot be joined
            // with +. A partially checked row would read as unticked.
            rows << QString(row->checkState(0) == Qt::Checked ? "x" : " ") + "|" + row->text(0) +
                        "|" + row->text(1) + "|" + row->text(2);
        }
        return rows;
    }
    // The answer has to be queued first, because click() returns only after the handler has run
    // and asked for its file.
    void Open(const std::string& path) {
        user.ChooseFiles({forms::FromPath(FsPath(path))});
        Control<QPushButton>("BtnAddFile")->click();
    }
    // Queues a folder and then a No, both before the click. TearDown fails the test if either is
    // left over, so a split is expected to ask for both.
    void Split(const std::string& folder) {
        user.ChooseFolderAnswer(forms::FromPath(FsPath(folder)));
        user.AnswerMessage(MsgResult::No);
        Control<QPushButton>("BtnCut")->click();
    }

    // Built together with the fixture, so its constructor runs before SetUp empties
    // ChapterSourceFile.
    TFrmChapter dialog;
    test::TempDir dir;
    // Two headings only the smart rule reads, one both rules read; chapters of about
    // 1,100, 30 and 2,100 bytes.
    const std::string text = Gbk("序\r\n第一回 风雪\r\n") + std::string(1100, 'a') +
                             Gbk("\r\n　　第三回 惊变\r\n正文二\r\n第5章 归来\r\n") +
                             std::string(2100, 'b');
};

TEST_F(ChapterRulesDialogTest, AddsItsControlsWhereTheLayoutLeavesRoom) {
    struct Case {
        const char* name;
        QRect geometry;
    } cases[] = {
        {"CbRule", {505, 124, 75, 22}},      {"LblPattern", {505, 150, 75, 15}},
        {"TxtPattern", {505, 166, 75, 22}},  {"ChkPadNumbers", {505, 192, 75, 20}},
        {"LblEncoding", {505, 216, 75, 15}}, {"CmbEncoding", {505, 232, 75, 22}},
    };
    const char* const existing[] = {"LvChapers",   "BtnAddFile", "BtnCut",     "BtnCancel",
                                    "StaticText1", "TxtDevelop", "StaticText6"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = Control<QWidget>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
        EXPECT_TRUE(QRect(0, 0, 600, 351).contains(control->geometry()));
        // In the buttons' column, none standing past them.
        EXPECT_LE(control->geometry().right(), Control<QWidget>("BtnCut")->geometry().right());
        for (const char* other : existing) {
            EXPECT_FALSE(control->geometry().intersects(Control<QWidget>(other)->geometry()))
                << other;
        }
        for (const Case& other : cases) {
            EXPECT_TRUE(&other == &c || !c.geometry.intersects(other.geometry)) << other.name;
        }
    }
    QComboBox* encoding = Control<QComboBox>("CmbEncoding");
    QStringList choices;
    for (int i = 0; i < encoding->count(); ++i) {
        choices << encoding->itemText(i);
    }
    EXPECT_EQ(choices,
              (QStringList{"自动检测", "GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE", "UTF-16BE"}));
    EXPECT_EQ(encoding->currentIndex(), 0);
    EXPECT_EQ(Control<QLabel>("LblEncoding")->text(), "文件编码:");
    EXPECT_EQ(Control<QLabel>("LblPattern")->text(), "自定义规则:");
    EXPECT_EQ(Control<QLabel>("LblPattern")->buddy(), Pattern());
    EXPECT_EQ(Rule()->currentText(), "标准");
    EXPECT_EQ(Rule()->count(), 3);
    EXPECT_EQ(Rule()->itemText(1), "智能");
    EXPECT_EQ(Rule()->itemText(2), "自定义");
    EXPECT_FALSE(Pattern()->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>("ChkPadNumbers")->isChecked());
    EXPECT_EQ(Control<QCheckBox>("ChkPadNumbers")->text(), "编号补零");
}

TEST_F(ChapterRulesDialogTest, ListsUnderTheChosenRuleWithSizesAndTicks) {
    std::string novel = dir.Write("novel.txt", text);
    Open(novel);
    // Sizes are whole kilobytes with a floor of one: a little over 2,100 bytes shows as 2 KB, and
    // the chapter of about 30 bytes shows as 1 KB, not 0.
    EXPECT_EQ(Rows(), (QStringList{"x|1|第5章 归来|2 KB"}));  // the standard pattern

    // Setting the index from code emits currentIndexChanged but not activated, so the relisting
    // must not depend on activated.
    Rule()->setCurrentIndex(1);  // the list follows the rule at once
    EXPECT_EQ(Rows(),
              (QStringList{"x|1|第一回 风雪|1 KB", "x|2|第三回 惊变|1 KB", "x|3|第5章 归来|2 KB"}));
    // 第三回 follows 第一回: the jump is marked, not dropped.
    EXPECT_EQ(List()->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(List()->topLevelItem(1)->toolTip(0), "章节编号跳过了");
    EXPECT_EQ(List()->topLevelItem(0)->toolTip(0), "");
    // Going from 第三回 to 第5章 passes over a number too, yet no mark is expected here; the two
    // headings count in different units, 回 and 章.
    EXPECT_EQ(List()->topLevelItem(2)->toolTip(0), "");
    EXPECT_TRUE(user.messages.empty());

    // A second novel is listed under the same rule.
    std::string second = dir.Write("second.txt", Gbk("楔子\r\n正文\r\n第一章开端\r\n正文"));
    Open(second);
    // The rows of the first novel are replaced and numbering restarts at 1. 第一章开端 counts as a
    // heading though no space follows 章.
    EXPECT_EQ(Rows(), (QStringList{"x|1|楔子|1 KB", "x|2|第一章开端|1 KB"}));
}

TEST_F(ChapterRulesDialogTest, SplitsWhatTheListShows) {
    std::string novel = dir.Write("novel.txt", text);
    Rule()->setCurrentIndex(1);
    Open(novel);
    // Fatal, because row 1 is dereferenced below.
    ASSERT_EQ(List()->topLevelItemCount(), 3);

    // All ticked, names as always.
    test::TempDir plain;
    Split(plain.Path());
    // Three rows give four files: the text before the first heading, here 序, goes out as number 0.
    EXPECT_EQ(ListFolder(plain.Path()),
              (std::vector<std::string>{"0前言.txt", "1第一回 风雪.txt", "2第三回 惊变.txt",
                                        "3第5章 归来.txt"}));

    // The second row unticked: its text stays in the first chapter.
    List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    test::TempDir out;
    Split(out.Path());
    // Numbers are given to the ticked rows only, so 第5章 moves from 3 to 2 and leaves no gap.
    std::vector<std::string> names = {"0前言.txt", "1第一回 风雪.txt", "2第5章 归来.txt"};
    EXPECT_EQ(ListFolder(out.Path()), names);
    std::string joined;
    for (const std::string& name : names) {
        joined += ReadFile(out / name);
    }
    // Joined in order, the files must equal the novel byte for byte, so nothing is lost, repeated
    // or added at a cut.
    EXPECT_EQ(joined, text);
    EXPECT_NE(ReadFile(out / names[1]).find(Gbk("第三回 惊变")), std::string::npos);

    // Padded numbers, under the standard rule too.
    std::string eleven;
    // Eleven is the smallest count that shows padding here. The novel starts with a heading, so
    // there is no foreword and the chapters are numbered 0 to 10; ten chapters would end at 9 and
    // need one digit.
    for (int i = 1; i <= 11; ++i) {
        eleven += Gbk("第" + std::to_string(i) + "章 x\r\n正文\r\n");
    }
    Rule()->setCurrentIndex(0);
    Open(dir.Write("eleven.txt", eleven));
    Control<QCheckBox>("ChkPadNumbers")->setChecked(true);
    test::TempDir padded;
    Split(padded.Path());
    std::vector<std::string> files = ListFolder(padded.Path());
    // Fatal, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(files.size(), 11u);
    EXPECT_EQ(files.front(), "00第1章 x.txt");
    EXPECT_EQ(files.back(), "10第11章 x.txt");
}

TEST_F(ChapterRulesDialogTest, IndentsTheChaptersUnderTheirVolume) {
    const std::string book =
        Gbk("书名\r\n楔子\r\n正文\r\n第一卷 风起\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n正文\r\n"
            "第二卷 云涌\r\n第三章 归来\r\n正文\r\n");
    std::string novel = dir.Write("volumes.txt", book);
    Rule()->setCurrentIndex(1);
    Open(novel);
    // Before the first volume nothing is indented; a volume stands as it is, the headings
    // after it two full-width spaces in. The rows stay one list, numbered as before.
    EXPECT_EQ(Rows(), (QStringList{"x|1|楔子|1 KB", "x|2|第一卷 风起|1 KB",
                                   "x|3|　　第一章 开端|1 KB", "x|4|　　第二章 风云|1 KB",
                                   "x|5|第二卷 云涌|1 KB", "x|6|　　第三章 归来|1 KB"}));
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        EXPECT_EQ(List()->topLevelItem(i)->childCount(), 0);
    }
    // The standard rule reads no volumes: nothing is indented.
    Rule()->setCurrentIndex(0);
    EXPECT_EQ(Rows(), (QStringList{"x|1|第一章 开端|1 KB", "x|2|第二章 风云|1 KB",
                                   "x|3|第三章 归来|1 KB"}));
    // The split names the files after the headings, never after the indented text.
    Rule()->setCurrentIndex(1);
    List()->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    test::TempDir out;
    Split(out.Path());
    std::vector<std::string> names = {"0前言.txt",        "1楔子.txt",        "2第一卷 风起.txt",
                                      "3第一章 开端.txt", "4第二章 风云.txt", "5第三章 归来.txt"};
    EXPECT_EQ(ListFolder(out.Path()), names);
    std::string joined;
    for (const std::string& name : names) {
        joined += ReadFile(out / name);
    }
    EXPECT_EQ(joined, book);
    EXPECT_NE(ReadFile(out / names[4]).find(Gbk("第二卷 云涌")), std::string::npos);
}

TEST_F(ChapterRulesDialogTest, RefusesACustomPatternThatDoesNotCompile) {
    std::string novel = dir.Write("novel.txt", text);
    Rule()->setCurrentIndex(2);
    EXPECT_TRUE(Pattern()->isEnabled());
    // No pattern yet: the novel is not listed, the box says what it needs.
    Open(novel);
    EXPECT_EQ(user.OnlyMessage().text, "请输入自定义的章节规则！");
    EXPECT_EQ(user.OnlyMessage().icon, MsgIcon::Warning);
    EXPECT_EQ(List()->topLevelItemCount(), 0);

    user.messages.clear();
    Pattern()->setText("第(.回");
    emit Pattern()->editingFinished();
    EXPECT_EQ(
        user.OnlyMessage().text,
        "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）");
    EXPECT_EQ(List()->topLevelItemCount(), 0);

    // The same pattern again shows nothing twice; 开始分割 says what is wrong with the
    // pattern, not that the novel cannot be split.
    user.messages.clear();
    emit Pattern()->editingFinished();
    EXPECT_TRUE(user.messages.empty());
    Control<QPushButton>("BtnCut")->click();
    EXPECT_EQ(
        user.OnlyMessage().text,
        "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）");
    user.messages.clear();
    Pattern()->setText("^第.{1,4}[回章]");
    emit Pattern()->editingFinished();
    EXPECT_EQ(Rows(), (QStringList{"x|1|第一回|1 KB", "x|2|第5章|2 KB"}));

    // Back to the standard rule: the pattern box is off, the list the standard one.
    Rule()->setCurrentIndex(0);
    EXPECT_FALSE(Pattern()->isEnabled());
    EXPECT_EQ(Rows(), (QStringList{"x|1|第5章 归来|2 KB"}));
}

TEST_F(ChapterRulesDialogTest, ReadsTheNovelInItsDetectedOrChosenEncoding) {
    QComboBox* encoding = Control<QComboBox>("CmbEncoding");
    const std::string utf8 = "序\r\n第一回 风雪\r\n" + std::string(1100, 'a') +
                             "\r\n　　第三回 惊变\r\n正文二\r\n第5章 归来\r\n" +
                             std::string(2100, 'b');
    const QStringList rows{"x|1|第一回 风雪|1 KB", "x|2|第三回 惊变|1 KB", "x|3|第5章 归来|2 KB"};
    Rule()->setCurrentIndex(1);
    // UTF-16 takes two bytes for each letter, so 1,100 and 2,100 letters become about 2 KB and 4
    // KB. The GB18030 novel is expected to show as GBK because these characters have the same
    // bytes in both.
    struct Case {
        const char* name;
        platform::Encoding encoding;
        bool mark;
        const char* shown;
        QStringList rows;  ///< sizes in the novel's own bytes
    } cases[] = {
        {"GBK", platform::Encoding::Gbk, false, "自动检测（GBK）", rows},
        {"UTF-8", platform::Encoding::Utf8, false, "自动检测（UTF-8）", rows},
        {"UTF-16LE with a mark",
         platform::Encoding::Utf16LE,
         true,
         "自动检测（UTF-16LE）",
         {"x|1|第一回 风雪|2 KB", "x|2|第三回 惊变|1 KB", "x|3|第5章 归来|4 KB"}},
        {"GB18030", platform::Encoding::Gb18030, false, "自动检测（GBK）", rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        encoding->setCurrentIndex(0);
        const platform::TextCodec codec = platform::TextCodec::Of(c.encoding);
        const std::string bytes = (c.mark ? std::string(codec.ByteOrderMark()) : std::string()) +
                                  codec.FromUtf8Exact(utf8).value();
        // Each pass writes under the same name, so the dialog has to read the content again even
        // though the path has not changed.
        std::string novel = dir.Write("novel.txt", bytes);
        Open(novel);
        EXPECT_EQ(encoding->itemText(0), c.shown);
        EXPECT_EQ(encoding->toolTip(), c.shown);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_TRUE(user.messages.empty());

        // The chapters keep the novel's bytes, so its encoding.
        test::TempDir out;
        Split(out.Path());
        std::vector<std::string> names = ListFolder(out.Path());
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[1], "1第一回 风雪.txt");
        std::string joined;
        for (const std::string& name : names) {
            joined += ReadFile(out / name);
        }
        // The byte order mark is part of the comparison: it must survive once, at the start, and
        // not be repeated in later chapters.
        EXPECT_EQ(joined, bytes);
        // Drops what the split reported, so the check for no messages in the next pass covers only
        // the opening.
        user.messages.clear();
    }

    // Read in an encoding it is not in, the UTF-8 novel lists nothing; chosen right, it
    // lists its headings again.
    std::string novel = dir.Write("novel.txt", utf8);
    Open(novel);
    // Fixes the starting point, so that the empty list below can only come from the change of
    // encoding.
    ASSERT_EQ(Rows(), rows);
    encoding->setCurrentIndex(encoding->findText("UTF-16BE"));
    EXPECT_TRUE(Rows().isEmpty());
    // The novel is not opened again; choosing an encoding is enough to list it anew.
    encoding->setCurrentIndex(encoding->findText("UTF-8"));
    EXPECT_EQ(Rows(), rows);
}

TEST_F(ChapterRulesDialogTest, TheEncodingBoxShowsEveryChoiceWhole) {
    auto* encoding = Control<forms::EncodingBox>("CmbEncoding");
    // Measured in italics too: what detection found shows in them.
    QFont italic = encoding->font();
    italic.setItalic(true);
    const auto fits = [&] {
        const int room = encoding->ShownTextRoom();
        return QFontMetrics(encoding->font()).horizontalAdvance(encoding->ShownText()) <= room &&
               QFontMetrics(italic).horizontalAdvance(encoding->ShownText()) <= room;
    };
    for (int i = 0; i < encoding->count(); ++i) {
        encoding->setCurrentIndex(i);
        EXPECT_TRUE(fits()) << encoding->ShownText().toStdString();
    }
    // What detection found stands in the closed box by its name; the tip says it whole.
    const platform::TextCodec codec = platform::TextCodec::Of(platform::Encoding::Utf16LE);
    Open(dir.Write("novel.txt", std::string(codec.ByteOrderMark()) +
                                    codec.FromUtf8Exact("第一章 开端\r\n正文").value()));
    encoding->setCurrentIndex(0);
    EXPECT_EQ(encoding->ShownText(), "UTF-16LE");
    EXPECT_EQ(encoding->toolTip(), "自动检测（UTF-16LE）");
    EXPECT_TRUE(fits());
}

TEST_F(ChapterRulesDialogTest, ACustomPatternTakesEffectAsItIsTyped) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    std::string novel = dir.Write("novel.txt", text);
    Rule()->setCurrentIndex(1);
    Open(novel);
    Rule()->setCurrentIndex(2);
    user.messages.clear();
    // Half typed, the pattern does not compile: nothing is said while the typing goes on.
    Pattern()->setFocus();
    Type(Pattern(), "第(");
    QTest::qWait(700);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    // Completed, it lists after a pause without Enter.
    Type(Pattern(), ".{1,4})回.*");
    EXPECT_TRUE(QTest::qWaitFor([&] { return List()->topLevelItemCount() == 2; }, 3000));
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(List()->topLevelItem(0)->text(1), "第一回 风雪");
    EXPECT_EQ(List()->topLevelItem(1)->text(1), "第三回 惊变");
    EXPECT_TRUE(user.messages.empty());
    // A broken one is told when the box is left.
    Type(Pattern(), "(");
    Control<QPushButton>("BtnAddFile")->setFocus();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].icon, MsgIcon::Warning);
    user.messages.clear();
}

TEST_F(ChapterRulesDialogTest, UntickingMovesTheSizeToTheChapterThatTakesTheText) {
    Rule()->setCurrentIndex(1);
    Open(dir.Write("novel.txt", text));
    struct Case {
        const char* name;
        std::vector<int> unticked;  ///< rows, from 0
        QStringList sizes;
    } cases[] = {
        {"all ticked", {}, {"1 KB", "1 KB", "2 KB"}},
        {"the second", {1}, {"1 KB", "1 KB", "2 KB"}},
        {"the second and third", {1, 2}, {"3 KB", "1 KB", "2 KB"}},
        {"the third", {2}, {"1 KB", "2 KB", "2 KB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            const bool off = std::find(c.unticked.begin(), c.unticked.end(), i) != c.unticked.end();
            List()->topLevelItem(i)->setCheckState(0, off ? Qt::Unchecked : Qt::Checked);
        }
        QStringList sizes;
        for (int i = 0; i < 3; ++i) {
            sizes << List()->topLevelItem(i)->text(2);
        }
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(ChapterRulesDialogTest, TheNumberColumnShowsLargeNumbersWhole) {
    std::string many;
    for (int i = 1; i <= 3196; ++i) {
        many += Gbk("第" + std::to_string(i) + "章 x\r\n");
    }
    Open(dir.Write("many.txt", many));
    ASSERT_EQ(List()->topLevelItemCount(), 3196);
    QTreeWidgetItem* last = List()->topLevelItem(3195);
    EXPECT_EQ(last->text(0), "3196");
    QStyleOptionViewItem option;
    option.initFrom(List());
    const int needed =
        List()->itemDelegate()->sizeHint(option, List()->indexFromItem(last, 0)).width();
    EXPECT_GE(List()->header()->sectionSize(0), needed);
    // The name column gives way, the size column stays in view.
    EXPECT_EQ(List()->header()->sectionSize(0) + List()->header()->sectionSize(1), 410);
}

TEST_F(ChapterRulesDialogTest, KeysTickPreviewAndRenameTheChapters) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Rule()->setCurrentIndex(1);
    std::string novel = dir.Write("novel.txt", text);
    Open(novel);
    List()->setFocus();
    List()->setCurrentItem(List()->topLevelItem(1), 1);

    // Space ticks and unticks the current row, whichever column is current.
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(List()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(List()->topLevelItem(1)->checkState(0), Qt::Checked);

    // Enter and a double-click open the preview of the row's chapter.
    QString shown;
    QString title;
    const auto look = [&](QDialog& preview) {
        title = preview.windowTitle();
        shown = preview.findChild<QPlainTextEdit*>("TxtOpening")->toPlainText();
    };
    user.OnModal(look);
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_EQ(user.modalDialogs, (std::vector<QString>{"txt::TFrmPreview"}));
    EXPECT_EQ(title, "章节预览 - 第三回 惊变");
    EXPECT_EQ(shown, "　　第三回 惊变\n正文二\n");
    user.OnModal(look);
    List()->setCurrentItem(List()->topLevelItem(2));
    emit List()->itemDoubleClicked(List()->topLevelItem(2), 1);
    ASSERT_EQ(user.modalDialogs.size(), 2u);
    EXPECT_TRUE(shown.startsWith("第5章 归来\n" + QString(40, 'b')));

    // F2 edits the title; the file takes it, the text keeps its heading.
    List()->setCurrentItem(List()->topLevelItem(0), 1);
    QTest::keyClick(List(), Qt::Key_F2);
    auto* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Type(editor, "风雪夜归人");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the edit is committed once the key is handled
    EXPECT_EQ(List()->topLevelItem(0)->text(1), "风雪夜归人");
    test::TempDir out;
    Split(out.Path());
    EXPECT_EQ(ListFolder(out.Path()),
              (std::vector<std::string>{"0前言.txt", "1风雪夜归人.txt", "2第三回 惊变.txt",
                                        "3第5章 归来.txt"}));
    EXPECT_EQ(ReadFile(out / "1风雪夜归人.txt").substr(0, 13), Gbk("第一回 风雪\r\n"));

    // A title the novel's encoding cannot hold is refused; an empty one gives the heading
    // back.
    List()->topLevelItem(1)->setText(1, "惊变😀");
    ASSERT_EQ(user.messages.size(), 2u);  // the split's question, then the refusal
    EXPECT_EQ(user.messages[1].icon, MsgIcon::Warning);
    EXPECT_EQ(List()->topLevelItem(1)->text(1), "第三回 惊变");
    List()->topLevelItem(0)->setText(1, " ");
    EXPECT_EQ(List()->topLevelItem(0)->text(1), "第一回 风雪");
}

}  // namespace
}  // namespace txt
