// Draws the main window and every dialog of the program into PNG files, for the README and
// for looking at the windows as a user sees them:
//   txt-screenshots FOLDER
// The tool dialogs are shown in use: a user of the tool's own answers the choosers with
// small generated novels, so the lists show rows. Run it on an X server
// (scripts/screenshots.sh starts Xvfb) or offscreen.

#include <zip.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramIcon.h"
#include "app/UFrmMain.h"
#include "core/archive/NameEncodings.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/UFrmAbout.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmArchive.h"
#include "dialogs/UFrmChapter.h"
#include "dialogs/UFrmChinese.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UFrmEpub.h"
#include "dialogs/UFrmFeedBack.h"
#include "dialogs/UFrmHelp.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmPreview.h"
#include "dialogs/UFrmReplace.h"
#include "dialogs/UFrmTidy.h"
#include "forms/Application.h"
#include "forms/User.h"
#include "platform/text/CodePage.h"

namespace {

using txt::forms::MsgButtons;
using txt::forms::MsgIcon;
using txt::forms::MsgResult;

// Answers the open-file choosers from a queue and prints every message it is shown.
class ToolUser : public txt::forms::User {
public:
    // One entry is the whole answer to one chooser, so an entry of three paths picks three files
    // at once. main pushes an entry just before the click that asks for it; an entry nobody took
    // would go to the next dialog that asks.
    std::deque<QStringList> files;

    MsgResult MessageBox(QWidget*, const QString&, const QString& text, MsgIcon,
                         MsgButtons buttons) override {
        std::printf("  message: %s\n", qPrintable(text));
        // Answers at once, so a question raised during a click cannot hold up the run. A yes/no
        // question gets No, any other set of buttons Ok.
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    std::optional<QStringList> ChooseOpenFiles(QWidget*,
                                               const txt::forms::OpenFileChooser&) override {
        // front() on an empty deque is undefined, so an unexpected chooser gets no choice instead.
        if (files.empty()) {
            return std::nullopt;
        }
        QStringList chosen = files.front();
        files.pop_front();
        return chosen;
    }
    std::optional<QString> ChooseSaveFile(QWidget*, const txt::forms::SaveFileChooser&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    // Returns without running the dialog: nobody is there to close it, and a real modal loop would
    // wait forever.
    void ShowModal(QDialog&) override {}
};

// Shows the window, lets it settle, grabs it and hides it again, so the same window can be changed
// and saved a second time. A failed write is printed and returned as false.
bool Save(QWidget& window, const QString& path) {
    window.show();
    QElapsedTimer shown;
    shown.start();
    // Painting and layout arrive as events, so the loop keeps handling them for 300 ms before the
    // grab; each pass is limited to 20 ms, which keeps the end time close to that.
    while (shown.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const bool saved = window.grab().save(path, "PNG");
    window.hide();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Finds the button by its object name at any depth under the window. A name that matches no button
// does nothing, and a queued chooser answer then stays in the queue.
void Click(QWidget& window, const char* name) {
    if (auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name))) {
        button->click();
    }
}

// A small novel with a preface and a few chapters, in code page 936 or (`utf8`) in UTF-8.
QString WriteNovel(const QString& folder, const char* name, int chapters, bool utf8 = false) {
    std::string text = "序言\r\n";
    const char* titles[] = {"开端", "风云", "江湖", "重逢", "离别", "归来"};
    for (int i = 0; i < chapters; ++i) {
        // The titles repeat after six: i = 0 gives "第1章 开端", and a seventh chapter would get 开端
        // again.
        text += "第" + std::to_string(i + 1) + "章 " + titles[i % 6] + "\r\n正文。\r\n";
    }
    if (!utf8) {
        // The text is built in UTF-8 and converted as a whole. The result is dereferenced
        // directly, so every character added to the samples must exist in code page 936.
        text = *txt::platform::CodePage::Get(936).FromUtf8Exact(text);
    }
    const QString path = folder + QString::fromUtf8(name);
    // Binary mode keeps the \r\n pairs as written. The temporary stream closes at the end of the
    // statement, so the file is complete when the path is returned.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path;
}

// A zip archive as an archiver on Windows writes it: GBK names, no UTF-8 flag.
QString WriteWindowsZip(const QString& folder) {
    const QString path = folder + "novels.zip";
    const txt::platform::CodePage& gbk = txt::platform::CodePage::Get(936);
    // All four file members share this buffer. libzip neither copies nor frees it, and reads it
    // only in zip_close, so it has to live until then.
    static const std::string text = *gbk.FromUtf8Exact("第一章 开端\r\n正文。\r\n");
    int error = 0;
    zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const char* name : {"小说/", "小说/第一卷 风起.txt", "小说/第二卷 云涌.txt",
                             "小说/第三卷 山河.txt", "说明.txt"}) {
        const std::string stored = *gbk.FromUtf8Exact(name);
        // A trailing slash marks a folder entry. Testing the last byte works in GBK too, since the
        // second byte of a character is 0x40 or higher and '/' is 0x2F.
        if (stored.back() == '/') {
            zip_dir_add(zip, stored.c_str(), ZIP_FL_ENC_CP437);
            continue;
        }
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        // ZIP_FL_ENC_CP437 makes libzip store the name bytes as they are; declared as UTF-8, these
        // GBK bytes would be refused as invalid.
        zip_file_add(zip, stored.c_str(), source, ZIP_FL_ENC_CP437);
    }
    zip_close(zip);
    return path;
}

// A folder of names as unzip and other archivers leave them: GBK bytes, and GBK bytes read
// as code page 437.
QString WriteWrongNames(const QString& folder) {
    const QString names = folder + "names";
    QDir().mkpath(names);
    const txt::platform::CodePage& gbk = txt::platform::CodePage::Get(936);
    // Names are joined as byte strings because a QString could not carry the raw GBK bytes through
    // to the file system.
    const std::string base = names.toStdString() + "/";
    for (const char* name : {"第一卷 风起.txt", "第二卷 云涌.txt", "番外 少年时.txt"}) {
        std::ofstream(base + *gbk.FromUtf8Exact(name)) << "x";
    }
    for (const char* name : {"第三卷 山河.txt", "后记.txt"}) {
        // Each GBK byte becomes the character code page 437 has for it, then UTF-8: 第 is B5 DA in
        // GBK, so the name starts with "╡┌".
        std::ofstream(base + txt::Cp437ToUtf8(*gbk.FromUtf8Exact(name))) << "x";
    }
    // One name that is right already, beside the three raw and two misread ones.
    std::ofstream(base + "正确的名称.txt") << "x";
    return names;
}

}  // namespace

// Prepares the sample files, then handles the dialogs one after another, each in its own block so
// that it is destroyed before the next is built. The exit code is 64 for wrong arguments, 1 when a
// picture could not be written, otherwise 0.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(txt::forms::Application::Title());
    QApplication::setWindowIcon(txt::ProgramIcon());
    // Counted only after QApplication is built, because it removes the options it knows, such as
    // -platform offscreen, from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: txt-screenshots FOLDER\n");
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
    const QString samples = folder + "samples/";
    // Creates the output folder as well, since samples lies inside it; Save makes no folders.
    QDir().mkpath(samples);
    const QString novel = WriteNovel(samples, "novel.txt", 6);
    const QString second = WriteNovel(samples, "第二部.txt", 3);
    const QString utf8Novel = WriteNovel(samples, "utf8.txt", 6, true);

    // The sample files chosen for the pictures stay out of the folders the user's own
    // choosers open in.
    QTemporaryDir configHome;
    // Set before the first window is built, so that settings looked up from then on resolve here.
    // The folder is deleted when configHome goes out of scope.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    ToolUser user;
    // Declared after `user`, so it is destroyed first and does not outlive the object it refers
    // to.
    txt::forms::ScopedUser userGuard(user);
    bool ok = true;
    {
        txt::TFrmMain main;
        // With &= the call is made even when ok is already false, so one failed picture does not
        // stop the others; && would skip them.
        ok &= Save(main, folder + "main-window.png");
    }
    {
        txt::TFrmCut cut;
        user.files.push_back({utf8Novel});
        Click(cut, "BtnAddFile");
        ok &= Save(cut, folder + "split-dialog.png");
    }
    {
        txt::TFrmChapter chapter;
        user.files.push_back({utf8Novel});
        Click(chapter, "BtnAddFile");
        ok &= Save(chapter, folder + "chapter-dialog.png");
    }
    {
        txt::TFrmPreview preview(QStringLiteral("第1章 开端"),
                                 QStringLiteral("第1章 开端\n正文。\n"));
        ok &= Save(preview, folder + "preview-dialog.png");
    }
    {
        txt::TFrmAbout about;
        ok &= Save(about, folder + "about-dialog.png");
    }
    {
        txt::TFrmHelp help;
        ok &= Save(help, folder + "help-dialog.png");
    }
    {
        txt::TFrmMerge merge;
        // The same novel is given twice in one answer, so the chosen list holds three paths but
        // two files.
        user.files.push_back({novel, second, novel});
        Click(merge, "BtnAdd");
        ok &= Save(merge, folder + "merge-dialog.png");
    }
    {
        txt::TFrmConvert convert;
        user.files.push_back({utf8Novel});
        Click(convert, "BtnAdd");
        ok &= Save(convert, folder + "convert-dialog.png");
        // With a Simplified/Traditional conversion and Big5 chosen, the 简繁 list open.
        auto* chinese = convert.findChild<QComboBox*>("CmbChinese");
        // Entries are looked up by their exact shown text. If one is reworded, findText gives -1
        // and the box is left blank in the picture, with no error.
        chinese->setCurrentIndex(chinese->findText(QStringLiteral("简体→台湾正体")));
        auto* target = convert.findChild<QComboBox*>("CmbTarget");
        target->setCurrentIndex(target->findText(QStringLiteral("Big5")));
        ok &= Save(convert, folder + "convert-dialog-chinese.png");
    }
    {
        txt::TFrmChinese chinese;
        // Mixes encodings: the first two novels are in code page 936, the third in UTF-8.
        user.files.push_back({novel, second, utf8Novel});
        Click(chinese, "BtnAddFiles");
        ok &= Save(chinese, folder + "chinese-dialog.png");
    }
    {
        txt::TFrmReplace replace;
        user.files.push_back({novel, second});
        Click(replace, "BtnAddFiles");
        // 江湖 is the title of chapter 3, so both chosen novels contain the word. The fields must
        // exist under these object names, as the pointers are used unchecked.
        replace.findChild<QLineEdit*>("TxtSource")->setText(QStringLiteral("江湖"));
        replace.findChild<QLineEdit*>("TxtTarget")->setText(QStringLiteral("武林"));
        ok &= Save(replace, folder + "replace-dialog.png");
    }
    {
        txt::TFrmAdd add;
        user.files.push_back({novel, second});
        Click(add, "BtnAddFiles");
        add.findChild<QPlainTextEdit*>("Memo1")->setPlainText(QStringLiteral("本书来自某某书屋"));
        add.findChild<QPlainTextEdit*>("Memo2")->setPlainText(QStringLiteral("（全书完）"));
        ok &= Save(add, folder + "add-dialog.png");
    }
    {
        txt::TFrmExtract extract;
        user.files.push_back({WriteWindowsZip(samples)});
        Click(extract, "BtnAdd");
        // Text for the picture only: no button that would start extracting is clicked.
        extract.findChild<QLineEdit*>("TxtFolder")->setText(QStringLiteral("/home/user/小说"));
        ok &= Save(extract, folder + "extract-dialog.png");
    }
    {
        txt::TFrmMembers members(
            QStringLiteral("/home/user/小说.zip"),
            {QStringLiteral("小说/第一卷 风起.txt"), QStringLiteral("小说/第二卷 云涌.txt"),
             QStringLiteral("小说/第十卷 终章.txt"), QStringLiteral("说明.txt")});
        // Rows count from 0, so this selects the second name.
        members.ListMembers->setCurrentRow(1);
        ok &= Save(members, folder + "members-dialog.png");
    }
    {
        txt::TFrmNames names;
        // The folder goes straight into the field because ToolUser gives no answer to a folder
        // chooser, and it has to be there before BtnFind is clicked.
        names.findChild<QLineEdit*>("TxtFolder")->setText(WriteWrongNames(samples));
        Click(names, "BtnFind");
        ok &= Save(names, folder + "names-dialog.png");
    }
    {
        txt::TFrmEpub epub;
        user.files.push_back({novel, second});
        Click(epub, "BtnAdd");
        epub.findChild<QLineEdit*>("TxtTitle")->setText(QStringLiteral("江湖夜雨"));
        epub.findChild<QLineEdit*>("TxtAuthor")->setText(QStringLiteral("某某"));
        ok &= Save(epub, folder + "epub-dialog.png");
        // A novel copied out of a PDF: hard-wrapped, indented with ASCII spaces, a heading
        // repeated, an advertising line.
        std::string text = "第一章 开端\r\n第一章 开端\r\n";
        const char* paragraphs[] = {
            "天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。山路上起了雾，"
            "什么也看不清楚，只有风吹过树林的声音，一阵一阵地传过来。",
            "“你来得正好。”店主笑着说，“今天的茶是新的，昨天才从山里送下来。”",
            "他叹了一口气，转身回到屋里，点上了灯，坐在桌前，把那封信又读了一遍。信上的字迹"
            "他从来没有见过，可信里说的事，却只有他一个人知道。"};
        for (int round = 0; round < 4; ++round) {
            for (const char* paragraph : paragraphs) {
                // Cut in UTF-16 units, not bytes: every character here takes one unit, so 18 units
                // are 18 characters, while a cut in UTF-8 could split one.
                const std::u16string units = QString::fromUtf8(paragraph).toStdU16String();
                // The second paragraph has 34 characters and becomes lines of 18 and 16; only the
                // first of them is indented.
                for (std::size_t at = 0; at < units.size(); at += 18) {
                    text += (at == 0 ? "    " : "") +
                            QString::fromStdU16String(units.substr(at, 18)).toStdString() + "\r\n";
                }
            }
            // Placed once, after the second of four rounds, so the advertisement and the two empty
            // lines behind it fall amid the text.
            if (round == 1) {
                text += "本书首发某某中文网，求月票！\r\n\r\n\r\n";
            }
        }
        const QString path = samples + QStringLiteral("wrapped.txt");
        std::ofstream(path.toStdString(), std::ios::binary)
            << *txt::platform::CodePage::Get(936).FromUtf8Exact(text);
        txt::TFrmTidy tidy;
        user.files.push_back({path, novel});
        Click(tidy, "BtnAddFiles");
        // Comes after BtnAddFiles, so that the files are chosen before the preview is asked for.
        Click(tidy, "BtnPreview");
        ok &= Save(tidy, folder + "tidy-dialog.png");
    }
    {
        txt::TFrmDevelop notice;
        ok &= Save(notice, folder + "notice-dialog.png");
    }
    {
        txt::TFrmFeedBack contact;
        ok &= Save(contact, folder + "contact-dialog.png");
    }
    // By bytes: some sample names are no UTF-8, which QDir cannot name.
    std::error_code ignored;
    // The error_code overload does not throw; samples that cannot be removed stay behind and leave
    // the exit code as it is.
    std::filesystem::remove_all(samples.toStdString(), ignored);
    if (!ok) {
        return 1;
    }
    // Reached only when every window picture was written, so the icon's own result decides the
    // exit code.
    const QPixmap icon = txt::ProgramIcon().pixmap(64, 64);
    return icon.save(folder + "icon.png", "PNG") ? 0 : 1;
}
