/*
 * Converts one text file into another file with a chosen encoding, line end and, if wanted,
 * Chinese script form. The source comes from the chooser or a drop, both ending in TakeSource,
 * which puts its path into TxtFile; the convert click starts from that text. It then settles the
 * source's encoding, asks for the target, gathers everything in one options object and runs the
 * conversion, a second time if the user accepts losing undecodable bytes. The combo boxes carry
 * their meaning as item data, so the entries set up in the constructor and the casts in
 * BtnConvertClick must agree.
 */
#include "dialogs/UFrmConvert.h"

#include <QAbstractItemView>
#include <QFileInfo>

#include <iterator>
#include <optional>
#include <string_view>

#include "core/chinese/ChineseConvert.h"
#include "core/chinese/ChineseTransform.h"
#include "core/convert/ConvertMessages.h"
#include "core/convert/EncodedConvert.h"
#include "core/convert/UConvertRequest.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/ui_UFrmConvert.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/EncodingBox.h"
#include "forms/KeptChoices.h"
#include "forms/ProgressWindow.h"
#include "forms/ReadingChooser.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

TFrmConvert::TFrmConvert(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmConvert) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmConvert::BtnAddClick);
    forms::AcceptFileDrops(*ui->TxtFile, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, NovelOrArchiveFilter(), true, false,
                                [this](const QStringList& files) { TakeSource(files.front()); });
    });
    forms::Connect(ui->BtnConvert, &QPushButton::clicked, this, &TFrmConvert::BtnConvertClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmConvert::BtnCancelClick);
    for (std::size_t i = 0; i < std::size(ConvertTargets); ++i) {
        const std::string_view label = ConvertTargets[i].label;
        // The data is the index in ConvertTargets, so the entry finds its target again without its
        // label being compared.
        ui->CmbTarget->addItem(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
            static_cast<int>(i));
    }
    // Here the data is the LineEnding value itself, cast back in BtnConvertClick, so the order of
    // the entries is free to change.
    ui->CmbLineEnd->addItem(QStringLiteral("CR LF"), static_cast<int>(LineEnding::CrLf));
    ui->CmbLineEnd->addItem(QStringLiteral("LF"), static_cast<int>(LineEnding::Lf));
    ui->CmbLineEnd->addItem(QStringLiteral("保持不变"), static_cast<int>(LineEnding::Keep));
    // Simplified/Traditional on the way: none unless chosen. The longest labels are wider
    // than the box; its list shows them whole.
    ui->CmbChinese->addItem(QStringLiteral("不转换"), -1);
    // Indexes start at 0, so the -1 of the entry above can never be a configuration;
    // BtnConvertClick takes only values from 0 up as a choice.
    for (std::size_t i = 0; i < std::size(ChineseConfigs); ++i) {
        const std::string_view label = ChineseConfigs[i].label;
        ui->CmbChinese->addItem(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
            static_cast<int>(i));
    }
    // Must follow the loop: the size hint measures the entries present at the time of the call.
    ui->CmbChinese->view()->setMinimumWidth(ui->CmbChinese->view()->sizeHintForColumn(0) + 8);
    forms::ShowDetectionOfBox(*ui->CmbEncoding, *ui->TxtFile);
    // CmbChinese is not among the boxes kept.
    forms::KeepChoices(*this, {ui->CmbEncoding, ui->CmbTarget, ui->CmbLineEnd});
}

TFrmConvert::~TFrmConvert() = default;

void TFrmConvert::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要编码转换的Txt文件");
    chooser.filter = NovelOrArchiveFilter();
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeSource(chosen->front());
}

void TFrmConvert::TakeSource(const QString& chosen) {
    // An archive stands for one of its members, read through a copy.
    const std::optional<QString> novel = TArchiveMembers::Of(*this).OneNovel(chosen);
    // No member settled on: the box keeps the source it had.
    if (!novel) {
        return;
    }
    const QString& path = *novel;
    // Emptied first, so that the text changes even when the path already in the box is taken
    // again.
    ui->TxtFile->clear();
    ui->TxtFile->setText(path);
}

void TFrmConvert::BtnConvertClick() {
    const Verdict<ConvertFocus, FsPath> verdict =
        CheckConvertRequest({FsPath(forms::ToPath(ui->TxtFile->text()))});
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](ConvertFocus focus) -> QWidget* {
            return focus == ConvertFocus::BtnAdd ? ui->BtnAdd : nullptr;
        });
        return;
    }
    const FsPath& source = verdict.accepted;
    ConvertOptions options;
    options.from = ui->CmbEncoding->Choice();
    // Nothing is written with a guess of the source's encoding: the user picks its reading.
    if (std::optional<UnsureReading> unsure = UnsureReadingOf(source, options.from)) {
        const std::optional<std::vector<PickedReading>> picked =
            forms::AskReadings(this, {*unsure}, false);
        // One file is asked about, so both no answer and an empty one leave no encoding to read it
        // in, and the click ends before a target is asked for.
        if (!picked || picked->empty()) {
            return;
        }
        // From here the picked reading stands in for the box's choice in each run of the
        // conversion.
        options.from = {picked->front().encoding};
    }
    // completeBaseName drops only the last suffix, so "book.part1.txt" keeps "book.part1" in the
    // proposed name. The spaces are removed from a copy of the entry's text, not from the box.
    forms::SaveFileChooser chooser;
    chooser.title = QStringLiteral("另存为");
    // The source's name with the encoding it is converted to: "novel_UTF-8.txt".
    chooser.proposedName =
        QFileInfo(forms::FromPath(source)).completeBaseName() + QLatin1Char('_') +
        ui->CmbTarget->currentText().remove(QLatin1Char(' ')) + QStringLiteral(".txt");
    const auto target = forms::ChooseFileToSave(this, chooser);
    if (!target) {
        return;
    }
    // The source is read whole and closed before the target is written, and an existing
    // target is replaced only once its new content is complete: the source itself may be
    // the target.
    options.to =
        ConvertTargets[static_cast<std::size_t>(ui->CmbTarget->currentData().toInt())].target;
    options.lineEnding = static_cast<LineEnding>(ui->CmbLineEnd->currentData().toInt());
    const FsPath targetPath(forms::ToPath(*target));
    // Declared outside the if because options.transform points into it: it has to outlive both
    // runs of the conversion. Whether it holds a value also tells the closing message if a script
    // conversion was asked for.
    std::optional<ChineseTransform> chinese;
    if (const int config = ui->CmbChinese->currentData().toInt(); config >= 0) {
        chinese.emplace(ChineseConfigs[static_cast<std::size_t>(config)]);
        options.transform = &*chinese;
    }
    ConvertOutcome converted;
    bool loaded = true;
    std::optional<UndecodableSource> undecodable;
    // Kept as a named lambda because it may run twice. It captures options by reference, so the
    // lossy flag set between the runs is seen by the second.
    auto convert = [&](Progress& progress) {
        try {
            converted = ConvertFileTo(source, targetPath, options, &progress);
        } catch (const UndecodableSource& error) {
            // Copied out because the exception object ends with its handler, while the question
            // needs its encoding, count and first position later.
            undecodable = error;  // asked about below, nothing written yet
        } catch (const TxtError& error) {
            // A source that cannot be read is told in the dialog's own words; every other
            // error goes to the error report.
            if (std::string_view(error.what()) != ConvertMessages::DecodeFailed) {
                throw;
            }
            loaded = false;
        }
    };
    forms::WorkOutcome outcome = forms::RunWithProgress(this, convert);
    // The question waits until the first run is over, and is not put after a cancelled one.
    if (!outcome.cancelled && undecodable) {
        // Bytes that decode to no character are written as "?" only when the user agrees.
        const QString question = QString::fromStdString(ConvertMessages::UndecodableQuestion(
            ShownPath(source), platform::EncodingLabel(undecodable->encoding), undecodable->count,
            undecodable->first));
        // An answer other than Yes ends the click without a second run.
        if (Application::MessageBox(this, question, MsgIcon::Warning, forms::MsgButtons::YesNo) !=
            forms::MsgResult::Yes) {
            return;
        }
        options.lossy = true;
        undecodable.reset();
        outcome = forms::RunWithProgress(this, convert);
    }
    // outcome was overwritten by a second run, so this one test covers the cancelling of either.
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ConvertMessages::Cancelled, outcome);
        return;
    }
    if (!loaded) {
        Application::MessageBox(this, QString::fromUtf8(ConvertMessages::DecodeFailed),
                                MsgIcon::Warning);
        return;
    }
    // converted holds the result of the last run, the lossy one if there were two.
    Application::MessageBox(
        this,
        QString::fromStdString(ChineseConvertedMessage(converted, options.to, chinese.has_value(),
                                                       source, SuggestionFor::Dialog)),
        MsgIcon::Warning);
}

void TFrmConvert::BtnCancelClick() {
    reject();
}

}  // namespace txt
