#include "forms/EncodingBox.h"

#include <QAbstractItemView>
#include <QFont>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <exception>
#include <string>

#include "core/common/Trim.h"
#include "core/encodings/TextEncodings.h"
#include "forms/Application.h"
#include "platform/files/FileServices.h"

namespace txt::forms {

namespace {

// The item data of the automatic entry; the others hold their Encoding.
constexpr int AutoData = -1;

// The path without the bytes of value 0x20 or below at its ends, as the tools trim it.
FsPath Trimmed(const QString& path) {
    return FsPath(TrimText(ToPath(path).Bytes()));
}

}  // namespace

QString AutoDetectLabel(std::optional<platform::Encoding> found) {
    QString label = QStringLiteral("自动检测");
    if (found) {
        label += QStringLiteral("（") + QString::fromUtf8(platform::EncodingLabel(*found)) +
                 QStringLiteral("）");
    }
    return label;
}

EncodingBox::EncodingBox(QWidget* parent) : QComboBox(parent) {
    addItem(AutoDetectLabel(std::nullopt), AutoData);
    for (const platform::EncodingInfo& row : platform::Encodings) {
        // Reading a file as ASCII is reading it as GBK: no entry of its own.
        if (row.choosable) {
            addItem(QString::fromUtf8(row.label), static_cast<int>(row.encoding));
        }
    }
}

platform::EncodingChoice EncodingBox::Choice() const {
    const int data = currentData().toInt();
    if (data == AutoData) {
        return {};
    }
    return {static_cast<platform::Encoding>(data)};
}

void EncodingBox::SetChoice(platform::EncodingChoice choice) {
    setCurrentIndex(findData(choice.fixed ? static_cast<int>(*choice.fixed) : AutoData));
}

void EncodingBox::ShowDetected(std::optional<platform::Encoding> found) {
    found_ = found;
    setItemText(0, AutoDetectLabel(found));
}

void EncodingBox::SetCompact(bool compact) {
    compact_ = compact;
    update();
}

QString EncodingBox::ShownText() const {
    if (compact_ && currentIndex() == 0 && found_) {
        return QString::fromUtf8(platform::EncodingLabel(*found_));
    }
    return currentText();
}

namespace {

// The room of a compact box's text: the edit field, from closer to the frame.
constexpr int CompactTextInset = 2;

}  // namespace

int EncodingBox::ShownTextRoom() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return compact_ ? field.right() + 1 - CompactTextInset : field.width();
}

void EncodingBox::paintEvent(QPaintEvent* event) {
    if (!compact_) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QRect room(CompactTextInset, field.top(), ShownTextRoom(), field.height());
    const bool detected = currentIndex() == 0 && found_;
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    if (detected) {
        // Found, not chosen: in italics, so that the box does not look disabled.
        QFont italic = font();
        italic.setItalic(true);
        painter.setFont(italic);
    }
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(ShownText(), Qt::ElideRight, room.width()));
}

void EncodingBox::ShowDetectionOf(const QString& path) {
    const FsPath file = Trimmed(path);
    std::optional<platform::Encoding> found;
    // Only a regular file is read: a pipe typed into a box would block the window.
    if (platform::FileExists(file)) {
        try {
            // What the tool will read it in, not only detection's first answer.
            found = ResolveEncoding(file, {});
        } catch (const std::exception&) {
            // No file there, a folder, or one that cannot be read: the tool's own checks
            // say so when it runs.
        }
    }
    ShowDetected(found);
}

void EncodingBox::showPopup() {
    view()->setMinimumWidth(sizeHint().width());
    QComboBox::showPopup();
}

void ShowDetectionOfBox(EncodingBox& box, QLineEdit& pathBox) {
    QObject::connect(&pathBox, &QLineEdit::textChanged, &box,
                     [&box](const QString& path) { box.ShowDetectionOf(path); });
}

}  // namespace txt::forms
