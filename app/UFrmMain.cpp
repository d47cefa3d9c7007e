/*
 * Shows a fixed-size launcher window and turns its buttons, menu items and links into dialogs or
 * web addresses. The constructor builds the form, sets its look and size, adds the menu items that
 * the form does not hold, and connects the signals to handlers. The handlers are single calls that
 * go on to OpenDialog, TUtils or close(), and several buttons share theirs with a menu item. The
 * order in the constructor matters: the form's size is read before anything resizes the window.
 * The constructor also registers a fallback for links with TUtils, and the destructor takes it off
 * again.
 */
#include "app/UFrmMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <string>

#include "app/ProgramIcon.h"
#include "app/ui_UFrmMain.h"
#include "core/common/Constants.h"
#include "core/common/UUtils.h"
#include "dialogs/OpenDialog.h"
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
#include "dialogs/UFrmReplace.h"
#include "dialogs/UFrmTidy.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt {

namespace {

// In pixels. The bar is fixed to this height and the central widget gets the rest, so both uses
// must keep the same value.
constexpr int StatusBarHeight = 22;

}  // namespace

// The Ui object holds only pointers; the widgets themselves are children of this window and are
// deleted with it.
TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::TFrmMain) {
    ui->setupUi(this);
    // The form's size is the client area: the menu bar comes on top of it.
    const QSize client = size();
    setWindowTitle(QStringLiteral("沐篱Txt分割器 V2.0") + QStringLiteral("   ") +
                   QString::fromUtf8(HomePageAddress));
    setWindowIcon(ProgramIcon());
    // Single fixed border: system menu, minimise and close; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    forms::ApplyWindowFont(*this);
    forms::UseWindowKeys(*this);
    // A copy of the window's palette, so the new colour counts only once setPalette hands it back.
    // The local name hides the method palette(), hence the this->. Child widgets without colours
    // of their own inherit the result.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);

    // BtnExit is not in this list and keeps the font it already has.
    for (QPushButton* button : {ui->BtnCut, ui->BtnChapter, ui->BtnMerge, ui->BtnConvert,
                                ui->BtnReplace, ui->BtnAdd, ui->BtnDevelop, ui->BtnContact}) {
        forms::ApplyWindowFont(*button, 15, true);
    }
    // If the menu holds several separators they all get the same name, and a lookup by name then
    // gives just one of them.
    for (QAction* action : ui->N3->actions()) {
        if (action->isSeparator()) {
            action->setObjectName(QStringLiteral("N2"));
        }
    }
    // The tools beyond the buttons, after the separator that the book's item follows.
    QAction* chinese = ui->N3->addAction(QStringLiteral("简繁转换(&T)..."));
    // An action made in code has no object name until one is set, so a lookup by name would miss
    // it.
    chinese->setObjectName(QStringLiteral("MenuChinese"));
    // Written with its namespace because the using-declaration for Connect comes only further
    // down.
    forms::Connect(chinese, &QAction::triggered, this, &TFrmMain::MenuChineseClick);

    // One panel stretching over the whole bar.
    auto* panel = new QLabel(QStringLiteral(" 客服QQ：") + QString::fromUtf8(ServiceQQNumber) +
                                 QStringLiteral("  QQ交流群：") + QString::fromUtf8(QQGroupNumber) +
                                 QStringLiteral(" "),
                             ui->StatusBar1);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    // Without a minimum of its own a label asks for the width of its whole text; with one it can
    // shrink and the text is cut off instead.
    panel->setMinimumWidth(50);
    ui->StatusBar1->addWidget(panel, 1);
    ui->StatusBar1->setFixedHeight(StatusBarHeight);

    // The client area is the window below the menu bar: the buttons' area and the status
    // bar along its bottom edge.
    ui->centralwidget->setFixedSize(client.width(), client.height() - StatusBarHeight);
    // The window has not been shown, so the menu bar has no final height yet and its size hint is
    // used.
    setFixedSize(client.width(), ui->MainMenu1->sizeHint().height() + client.height());
    // Without a screen the window keeps its default place. The centring needs the final size, so
    // it must follow setFixedSize.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    using forms::Connect;
    Connect(ui->BtnCut, &QPushButton::clicked, this, &TFrmMain::BtnCutClick);
    Connect(ui->BtnChapter, &QPushButton::clicked, this, &TFrmMain::BtnChapterClick);
    Connect(ui->BtnMerge, &QPushButton::clicked, this, &TFrmMain::BtnMergeClick);
    Connect(ui->BtnConvert, &QPushButton::clicked, this, &TFrmMain::BtnConvertClick);
    Connect(ui->BtnReplace, &QPushButton::clicked, this, &TFrmMain::BtnReplaceClick);
    Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmMain::BtnAddClick);
    Connect(ui->BtnDevelop, &QPushButton::clicked, this, &TFrmMain::BtnDevelopClick);
    Connect(ui->BtnContact, &QPushButton::clicked, this, &TFrmMain::BtnContactClick);
    Connect(ui->BtnExit, &QPushButton::clicked, this, &TFrmMain::BtnExitClick);
    Connect(ui->TxtAd, &forms::LinkLabel::clicked, this, &TFrmMain::TxtAdClick);
    Connect(ui->TxtMethod, &forms::LinkLabel::clicked, this, &TFrmMain::TxtMethodClick);
    Connect(ui->StaticText2, &forms::LinkLabel::clicked, this, &TFrmMain::MenuHomePageClick);

    Connect(ui->MenuExit, &QAction::triggered, this, &TFrmMain::MenuExitClick);
    Connect(ui->N4, &QAction::triggered, this, &TFrmMain::BtnCutClick);
    Connect(ui->N5, &QAction::triggered, this, &TFrmMain::BtnChapterClick);
    Connect(ui->N6, &QAction::triggered, this, &TFrmMain::BtnMergeClick);
    Connect(ui->C1, &QAction::triggered, this, &TFrmMain::BtnConvertClick);
    Connect(ui->R1, &QAction::triggered, this, &TFrmMain::BtnReplaceClick);
    Connect(ui->A1, &QAction::triggered, this, &TFrmMain::BtnAddClick);
    Connect(ui->E1, &QAction::triggered, this, &TFrmMain::MenuEpubClick);
    Connect(ui->MenuTidy, &QAction::triggered, this, &TFrmMain::MenuTidyClick);
    Connect(ui->MenuHomePage, &QAction::triggered, this, &TFrmMain::MenuHomePageClick);
    Connect(ui->N7, &QAction::triggered, this, &TFrmMain::BtnDevelopClick);
    Connect(ui->MenuContact, &QAction::triggered, this, &TFrmMain::MenuContactClick);

    // The archive tools, with the other tools beyond the buttons.
    QAction* extract = ui->N3->addAction(QStringLiteral("解压缩文件(&Z)..."));
    extract->setObjectName(QStringLiteral("MenuExtract"));
    Connect(extract, &QAction::triggered, this, &TFrmMain::MenuExtractClick);
    QAction* names = ui->N3->addAction(QStringLiteral("修正文件名(&N)..."));
    names->setObjectName(QStringLiteral("MenuNames"));
    Connect(names, &QAction::triggered, this, &TFrmMain::MenuNamesClick);
    // The program's own help and its 关于 window, after the maker's items.
    ui->H1->addSeparator();
    QAction* help = ui->H1->addAction(QStringLiteral("使用帮助(&U)..."));
    help->setObjectName(QStringLiteral("MenuHelp"));
    Connect(help, &QAction::triggered, this, &TFrmMain::MenuHelpClick);
    QAction* about = ui->H1->addAction(QStringLiteral("关于(&A)..."));
    about->setObjectName(QStringLiteral("MenuAbout"));
    Connect(about, &QAction::triggered, this, &TFrmMain::MenuAboutClick);
    // A link that no browser takes shows the help page, naming the address.
    TUtils::SetUrlFallback([](const Utf8Text& address) {
        // The outer lambda captures nothing, so it does not depend on this window. The inner one
        // refers to address, so it has to run before the outer one returns.
        forms::Guarded([&] {
            TFrmHelp page(QString::fromStdString(address.Bytes()));
            forms::User::Current().ShowModal(page);
        });
    });
}

// Defined here, where Ui::TFrmMain is a complete type, because the unique_ptr has to delete it.
TFrmMain::~TFrmMain() {
    // An empty function replaces the lambda, so the fallback lasts no longer than the window.
    TUtils::SetUrlFallback({});
}

void TFrmMain::MenuHelpClick() {
    OpenDialog<TFrmHelp>();
}

void TFrmMain::MenuAboutClick() {
    OpenDialog<TFrmAbout>();
}

void TFrmMain::BtnCutClick() {
    OpenDialog<TFrmCut>();
}

// Unlike the other handlers, this one hands its dialog a member of the window, which outlives the
// dialog.
void TFrmMain::BtnChapterClick() {
    OpenDialog<TFrmChapter>(chapterNovel_);
}

void TFrmMain::BtnMergeClick() {
    OpenDialog<TFrmMerge>();
}

void TFrmMain::BtnConvertClick() {
    OpenDialog<TFrmConvert>();
}

void TFrmMain::BtnReplaceClick() {
    OpenDialog<TFrmReplace>();
}

void TFrmMain::BtnAddClick() {
    OpenDialog<TFrmAdd>();
}

void TFrmMain::MenuEpubClick() {
    OpenDialog<TFrmEpub>();
}

void TFrmMain::MenuChineseClick() {
    OpenDialog<TFrmChinese>();
}

void TFrmMain::MenuTidyClick() {
    OpenDialog<TFrmTidy>();
}

void TFrmMain::BtnDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

void TFrmMain::BtnContactClick() {
    OpenDialog<TFrmFeedBack>();
}

void TFrmMain::MenuExtractClick() {
    OpenDialog<TFrmExtract>();
}

void TFrmMain::MenuNamesClick() {
    OpenDialog<TFrmNames>();
}

// Opens the same dialog as BtnContactClick; the button and the menu item have a handler each, so a
// change to one belongs in the other too.
void TFrmMain::MenuContactClick() {
    OpenDialog<TFrmFeedBack>();
}

void TFrmMain::MenuHomePageClick() {
    TUtils::OpenHomePage();
}

// The path brings its own slash, so HomePageAddress has to end without one.
void TFrmMain::TxtAdClick() {
    TUtils::OpenUrl(Utf8Text(HomePageAddress) + Utf8Text("/novels.html"));
}

void TFrmMain::TxtMethodClick() {
    TUtils::OpenUrl(Utf8Text(HomePageAddress) + Utf8Text("/htmls/004html"));
}

// Closing the last window ends the event loop by Qt's default, and with it the program.
void TFrmMain::MenuExitClick() {
    close();
}

void TFrmMain::BtnExitClick() {
    close();
}

}  // namespace txt
