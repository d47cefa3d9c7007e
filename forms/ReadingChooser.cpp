/*
 * Asks which encoding is right for each file that detection left unsure, one modal dialog per
 * file. AskReadings turns the candidates into texts, shows a ReadingChooser through the current
 * User and reads its answer afterwards. Texts, radio buttons and candidates share one order, so
 * the index of the checked button is the index of the candidate. The answer starts as Cancelled,
 * so a dialog closed without Finish counts as cancelled.
 */
#include "forms/ReadingChooser.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/common/Errors.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/User.h"

namespace txt::forms {

namespace {

constexpr int WindowWidth = 460;
constexpr int Margin = 16;
constexpr int QuestionHeight = 32;
constexpr int ChoiceHeight = 22;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 8;

}  // namespace

ReadingChooser::ReadingChooser(QWidget* owner, const QString& file, const QStringList& choices,
                               bool offerSkip)
    : QDialog(owner != nullptr ? owner->window() : nullptr) {
    setObjectName(QStringLiteral("ReadingChooser"));
    setWindowTitle(QStringLiteral("提示"));
    const int textWidth = WindowWidth - 2 * Margin;
    // The same sum places the rows and the buttons below. Two choices give 16 + 32 + 6 + 44 + 12 +
    // 25 + 12 = 147: the rows end at 98 and the buttons start at 110.
    const int height = Margin + QuestionHeight + 6 +
                       ChoiceHeight * static_cast<int>(choices.size()) + 12 + ButtonHeight + 12;
    resize(WindowWidth, height);
    ApplyWindowFont(*this);  // the texts are fitted to the windows' font

    auto* question = new QLabel(this);
    question->setObjectName(QStringLiteral("LblQuestion"));
    question->setGeometry(Margin, Margin, textWidth, QuestionHeight);
    question->setWordWrap(true);
    const QFontMetrics metrics(font());
    // Cut in the middle, to 460 - 32 - 40 = 388 pixels, so that both the start of the path and the
    // file's name stay readable; the tip holds it whole.
    const QString shown = metrics.elidedText(file, Qt::ElideMiddle, textWidth - 40);
    question->setText(
        QStringLiteral("文件 \"%1\" 的编码无法确定，以下是它的一行按各编码读出的样子，"
                       "请选择正确的一种：")
            .arg(shown));
    question->setToolTip(file);

    int y = Margin + QuestionHeight + 6;
    for (int i = 0; i < choices.size(); ++i) {
        auto* choice = new QRadioButton(this);
        choice->setObjectName(QStringLiteral("RbReading%1").arg(i));
        choice->setGeometry(Margin + 8, y, textWidth - 8, ChoiceHeight);
        choice->setText(metrics.elidedText(choices[i], Qt::ElideRight, textWidth - 40));
        choice->setToolTip(choices[i]);
        // Radio buttons of one parent exclude each other, so with the first one checked 确定 has a
        // reading to return from the start.
        choice->setChecked(i == 0);
        choices_.push_back(choice);
        y += ChoiceHeight;
    }

    const int buttonsY = height - 12 - ButtonHeight;
    // Buttons are laid from the right: 取消 at 369, 跳过此文件 at 286, 确定 at 203. Without the skip button
    // x stays at 369 and 确定 moves up to 286.
    int x = WindowWidth - Margin - ButtonWidth;
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setGeometry(x, buttonsY, ButtonWidth, ButtonHeight);
    auto* skip = new QPushButton(QStringLiteral("跳过此文件"), this);
    skip->setObjectName(QStringLiteral("BtnSkip"));
    if (offerSkip) {
        x -= ButtonWidth + ButtonGap;
        skip->setGeometry(x, buttonsY, ButtonWidth, ButtonHeight);
    } else {
        // Hidden explicitly, it stays hidden when the dialog shows its children.
        skip->hide();
    }
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setGeometry(x - ButtonWidth - ButtonGap, buttonsY, ButtonWidth, ButtonHeight);
    ok->setDefault(true);

    connect(ok, &QPushButton::clicked, this, [this] { Finish(ReadingAnswer::Picked); });
    connect(skip, &QPushButton::clicked, this, [this] { Finish(ReadingAnswer::Skipped); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(ReadingAnswer::Cancelled); });
    ApplyDialogLook(*this);
    SetCancelButton(*this, *cancel);
    if (!choices_.empty()) {
        choices_.front()->setFocus();
    }
}

// Fills the answer before the dialog closes, since ShowModal's caller reads it next. The checked
// index is stored for a skip as well, so `choice` means something only with Picked.
void ReadingChooser::Finish(ReadingAnswer::Kind kind) {
    answer_.kind = kind;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i]->isChecked()) {
            answer_.choice = static_cast<int>(i);
        }
    }
    if (kind == ReadingAnswer::Cancelled) {
        reject();
    } else {
        // A skip accepts just as a pick does: the dialog's result code cannot tell them apart,
        // only the answer's kind can.
        accept();
    }
}

QString ReadingChoiceText(platform::Encoding candidate, const std::string& sample) {
    const std::string_view label = platform::EncodingLabel(candidate);
    QString text = QStringLiteral("按") +
                   QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    if (!sample.empty()) {
        text += QStringLiteral("：") + QString::fromStdString(sample);
    }
    return text;
}

// Cancelling at any file drops the readings already picked: a pick for the first of three files
// and 取消 at the second return nothing. An empty `unsure` returns an empty list, which is not a
// cancel.
std::optional<std::vector<PickedReading>> AskReadings(QWidget* owner,
                                                      const std::vector<UnsureReading>& unsure,
                                                      bool offerSkip) {
    std::vector<PickedReading> picked;
    for (const UnsureReading& reading : unsure) {
        QStringList choices;
        for (platform::Encoding candidate : reading.candidates) {
            choices.push_back(ReadingChoiceText(candidate, SampleLine(reading.file, candidate)));
        }
        ReadingChooser chooser(owner, QString::fromStdString(ShownPath(reading.file)), choices,
                               offerSkip);
        User::Current().ShowModal(chooser);
        const ReadingAnswer answer = chooser.Answer();
        if (answer.kind == ReadingAnswer::Cancelled) {
            return std::nullopt;
        }
        if (answer.kind == ReadingAnswer::Picked) {
            // The index counts in the order the texts were built, so a `choice` of 1 takes the
            // second candidate; a picked reading needs at least one candidate.
            picked.push_back(
                {reading.file, reading.candidates[static_cast<std::size_t>(answer.choice)]});
        }
    }
    return picked;
}

}  // namespace txt::forms
