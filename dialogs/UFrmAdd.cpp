#include "dialogs/UFrmAdd.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/ui_UFrmAdd.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

/// The memo's lines in the code page; nothing when one of them is text the code page
/// cannot hold.
std::optional<std::vector<AnsiText>> AnsiLines(QPlainTextEdit& memo) {
    std::vector<AnsiText> lines;
    for (const QString& line : TFrmAdd::MemoLines(memo)) {
        std::optional<AnsiText> ansi = forms::ToAnsi(line);
        if (!ansi) {
            return std::nullopt;
        }
        lines.push_back(std::move(*ansi));
    }
    return lines;
}

}  // namespace

TFrmAdd::TFrmAdd(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmAdd) {
    ui->setupUi(this);
    list_ = new TFrmBatchList(*this, TFrmBatchList::HeaderClick::Ignored);
    forms::ApplyDialogLook(*this, 600, 502);
    forms::SetCancelButton(*this, *ui->BtbClose);
    for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo2}) {
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    forms::SetTabOrder({&list_->BtnAddFiles(), &list_->BtnDelete(), ui->Memo1, ui->Memo2,
                        ui->BtnAdd, ui->BtbClose, &list_->LvFiles()});
    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmAdd::BtnAddClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmAdd::BtbCloseClick);
}

TFrmAdd::~TFrmAdd() = default;

QStringList TFrmAdd::MemoLines(QPlainTextEdit& memo) {
    // The lines as the memo lays them out at its width (a memo that was never shown has
    // no width yet, and shows no lines to wrap).
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo.document()->documentLayout());
    QStringList lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        if (layout != nullptr) {
            layout->ensureBlockLayout(block);
        }
        const QString text = block.text();
        const QTextLayout* shown = block.layout();
        if (shown == nullptr || shown->lineCount() == 0) {
            lines.push_back(text);
            continue;
        }
        for (int i = 0; i < shown->lineCount(); ++i) {
            const QTextLine line = shown->lineAt(i);
            lines.push_back(text.mid(line.textStart(), line.textLength()));
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

void TFrmAdd::BtnAddClick() {
    auto refuse = [this](const char* message, QWidget& focus) {
        Application::MessageBox(this, QString::fromUtf8(message), MsgIcon::Warning);
        focus.setFocus();
    };
    if (list_->RowCount() == 0) {
        refuse(BatchMessages::NoFiles, list_->BtnAddFiles());
        return;
    }
    // Text the code page cannot hold is refused before any file is touched.
    if (!AnsiLines(*ui->Memo1)) {
        refuse(BatchMessages::LeadingNotAnsi, *ui->Memo1);
        return;
    }
    if (!AnsiLines(*ui->Memo2)) {
        refuse(BatchMessages::TrailingNotAnsi, *ui->Memo2);
        return;
    }

    forms::BusyCursor busy;
    WalkRewrites(list_->Paths(), [&](const std::string& path) { AddTextToFile(path); });
    Application::MessageBox(this, QString::fromUtf8(BatchMessages::AddDone), MsgIcon::Warning);
}

void TFrmAdd::AddTextToFile(const AnsiText& path) {
    // The memos are read for each file, as they stand.
    const auto leading = AnsiLines(*ui->Memo1);
    const auto trailing = AnsiLines(*ui->Memo2);
    if (!leading || !trailing) {
        throw TxtError(leading ? BatchMessages::TrailingNotAnsi : BatchMessages::LeadingNotAnsi);
    }
    TBatchEdit::AddTextToFile(path, *leading, *trailing);
}

void TFrmAdd::BtbCloseClick() {
    reject();
}

}  // namespace txt
