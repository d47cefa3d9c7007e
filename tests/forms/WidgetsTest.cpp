// The dialog look, the link label and the folder chooser.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "forms/Application.h"
#include "forms/Bevels.h"
#include "forms/DialogLook.h"
#include "forms/LinkLabel.h"
#include "forms/ReportView.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt::forms {
namespace {

// Builds widgets directly, many without ever showing them, and reads back size, flags, palette or
// position. Where the drawing itself matters, the widget is grabbed into an image and single
// pixels are compared with colours from its own palette, so the checks hold under any colour
// scheme that keeps these colours apart. Positions that depend on a font are computed from the
// font's measurements. The last test replaces the real user by a scripted one, whose answers must
// be queued before the call that asks for them.
TEST(DialogLook, FixedCentredDialogWithHelpAndCloseOnly) {
    QDialog dialog;
    // Resized first, because ApplyDialogLook fixes whatever size the dialog has at that moment as
    // both its minimum and its maximum.
    dialog.resize(600, 351);
    ApplyDialogLook(dialog);
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 351));
    EXPECT_EQ(dialog.maximumSize(), QSize(600, 351));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), dialog.palette().color(QPalette::Button));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Halving forgives some differences of one pixel from rounding: centres at 958 and 959 both
    // give 479.
    EXPECT_EQ(dialog.geometry().center().x() / 2, screen.center().x() / 2);
}

TEST(DialogLook, WindowFontSizes) {
    QWidget widget;
    ApplyWindowFont(widget, 15, true);
    EXPECT_EQ(widget.font().pixelSize(), 15);
    EXPECT_TRUE(widget.font().bold());
}

TEST(DialogLook, EscClicksTheCancelButton) {
    QDialog dialog;
    dialog.resize(200, 100);
    ApplyDialogLook(dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    auto* other = new QPushButton(QStringLiteral("开始"), &dialog);
    SetCancelButton(dialog, *cancel);
    int clicks = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] {
        ++clicks;
        // Closing a visible QDialog leads to reject() in its turn, so the count of 1 also shows
        // that this does not click the button again.
        dialog.close();
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The focus is on the other button, so Esc has to find its way to the cancel button through
    // the dialog.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(LinkLabel, BlueHandCursorAndClickedOnLeftClickOnly) {
    LinkLabel link(QStringLiteral("需要定制"));
    link.resize(52, 17);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link.textFormat(), Qt::PlainText);

    QSignalSpy clicked(&link, &LinkLabel::clicked);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(10, 8));
    EXPECT_EQ(clicked.count(), 1);
    // Pressed on the link, released beside it: no click.
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(10, 8));
    // At x = 80 the pointer is outside the link, which is 52 wide, yet the release is still sent
    // to the link; the link has to check the position itself.
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(80, 8));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ReportViewTest, RowsUnderHeadersAndTheSelectionShownWhereAsked) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "selection hidden without the focus" : "selection always shown");
        ReportView list;
        list.setHideSelection(hide);
        EXPECT_FALSE(list.rootIsDecorated());
        EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_FALSE(list.header()->sectionsMovable());
        EXPECT_FALSE(list.header()->stretchLastSection());
        const QPalette& palette = list.palette();
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
            // Inactive colours are used while the window lacks the focus. For a selection that is
            // always shown they must equal the active ones; for a hidden one they stay as in the
            // default palette.
            EXPECT_EQ(palette.color(QPalette::Inactive, role),
                      hide ? QPalette().color(QPalette::Inactive, role)
                           : palette.color(QPalette::Active, role));
        }
    }
}

TEST(ReportViewTest, DrawingResumesOnEveryWayOut) {
    ReportView list;
    try {
        // Switches updates off for its lifetime; its destructor switches them on again. The list
        // is declared outside the try block so that it is still there to be checked.
        SuspendedDrawing suspended(list);
        EXPECT_FALSE(list.updatesEnabled());
        // Leaves the scope by unwinding the stack, the way out that a plain call at the end of the
        // block would miss.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(list.updatesEnabled());
}

TEST(JoinSentenceTest, PiecesFollowTheTextBeforeThemAndNeverMoveRight) {
    QWidget window;
    ApplyWindowFont(window);
    auto* text = new QLabel(QStringLiteral("说明：一次批量替换"), &window);
    auto* link = new LinkLabel(QStringLiteral("需要定制"), &window);
    auto* stop = new QLabel(QStringLiteral("。"), &window);
    text->setGeometry(20, 384, 196, 17);  // wider than its text
    link->setGeometry(212, 384, 52, 17);
    stop->setGeometry(40, 384, 16, 17);  // already left of where the link's text ends
    JoinSentence({text, link, stop});
    const int textEnd = 20 + text->fontMetrics().horizontalAdvance(text->text());
    // Guards the premise: with a font so wide that the text reached 212, the link would have no
    // reason to move and the check on it would fail for the wrong cause.
    ASSERT_LT(textEnd, 212);
    EXPECT_EQ(text->geometry(), QRect(20, 384, 196, 17));
    // Only the left edge changes, to 20 plus the measured width of the text; top, width and height
    // stay.
    EXPECT_EQ(link->geometry(), QRect(textEnd, 384, 52, 17));
    // Following the link's text would push this piece from 40 to the right, so it keeps its place.
    EXPECT_EQ(stop->geometry(), QRect(40, 384, 16, 17));
}

TEST(BevelsTest, ARaisedPanelIsLightAboveAndLeftAndDarkBelowAndRight) {
    for (auto shadow : {QFrame::Raised, QFrame::Sunken}) {
        SCOPED_TRACE(shadow == QFrame::Raised ? "raised" : "sunken");
        Panel panel;
        panel.setFrameShape(QFrame::Panel);
        panel.setFrameShadow(shadow);
        panel.resize(60, 40);
        // grab() draws the panel into an image without showing it.
        const QImage image = panel.grab().toImage();
        const QRgb light = panel.palette().color(QPalette::Light).rgb();
        const QRgb dark = panel.palette().color(QPalette::Dark).rgb();
        const bool raised = shadow == QFrame::Raised;
        // The panel is 60 by 40, so the four points are the middles of the top, left, bottom and
        // right edges, away from the corners where light and dark meet. A sunken frame swaps the
        // two colours.
        EXPECT_EQ(image.pixel(30, 0), raised ? light : dark);
        EXPECT_EQ(image.pixel(0, 20), raised ? light : dark);
        EXPECT_EQ(image.pixel(30, 39), raised ? dark : light);
        EXPECT_EQ(image.pixel(59, 20), raised ? dark : light);
    }
}

TEST(BevelsTest, TheGroupBoxCaptionSitsOnTheFrameLine) {
    GroupBox box;
    ApplyWindowFont(box);
    box.setTitle(QStringLiteral("使用说明"));
    box.setGeometry(20, 91, 470, 240);
    const QRect caption = box.CaptionRect();
    const QRect frame = box.FrameRect();
    // The line runs at half the caption's height. The next two checks rule out a caption so flat
    // that this would hold by accident: with a height of 1, both sides would be 0.
    EXPECT_EQ(frame.top(), caption.height() / 2);
    EXPECT_GT(frame.top(), caption.top());
    EXPECT_LT(frame.top(), caption.bottom());
    EXPECT_EQ(frame.left(), 0);
    // The line stops beside the caption: the caption's background shows where it would run.
    const QImage image = box.grab().toImage();
    const QRgb background = box.palette().color(box.backgroundRole()).rgb();
    // One pixel left of the caption is already blank, so the gap in the line is wider than the
    // caption. Further left, at x = 4, the line must be there.
    EXPECT_EQ(image.pixel(caption.left() - 1, frame.top()), background);
    EXPECT_NE(image.pixel(4, frame.top()), background) << "the frame line left of it";
}

// Adds nothing to its base; it only gives the test a suite name of its own.
class BrowseForFolderTest : public test::ScriptedUserTest {};

TEST_F(BrowseForFolderTest, GivesTheConfirmedFolderAndNothingWhenCancelled) {
    QDialog owner;
    user.ChooseFolderAnswer(QStringLiteral("/tmp/输出"));
    // Filled beforehand to show that a confirmed choice replaces what was there.
    QString folder = QStringLiteral("stale");
    EXPECT_TRUE(BrowseForFolder(&owner, QStringLiteral("请选择输出目录"), folder));
    EXPECT_EQ(folder, QStringLiteral("/tmp/输出"));
    ASSERT_EQ(user.choosers.size(), 1u);
    EXPECT_EQ(user.choosers[0].kind, test::ShownChooser::Folder);
    EXPECT_EQ(user.choosers[0].title, QStringLiteral("请选择输出目录"));

    // The variable still holds the folder from the first call, so finding it empty afterwards
    // shows that a cancel clears it and does not merely leave it alone.
    user.CancelFolder();
    EXPECT_FALSE(BrowseForFolder(&owner, QStringLiteral("请选择输出目录"), folder));
    EXPECT_EQ(folder, QString()) << "cancelled: empty";
}

}  // namespace
}  // namespace txt::forms
