#pragma once

// The choice of a text file's encoding, one combo box for every dialog that reads text:
// 自动检测 (the default), then GBK, GB18030, Big5, UTF-8, UTF-16LE and UTF-16BE. The
// automatic entry can carry what detection found for the file the dialog names:
// "自动检测（UTF-8）".

#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <optional>

#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt::forms {

/// "自动检测", or "自动检测（UTF-8）" with what detection found.
QString AutoDetectLabel(std::optional<platform::Encoding> found);

class EncodingBox : public QComboBox {
    Q_OBJECT
public:
    explicit EncodingBox(QWidget* parent = nullptr);

    /// What the user chose: detection, or one encoding.
    platform::EncodingChoice Choice() const;
    void SetChoice(platform::EncodingChoice choice);

    /// Names `found` in the automatic entry; nothing shows it plain.
    void ShowDetected(std::optional<platform::Encoding> found);
    /// Shows what detection finds in the file at `path` (a path as a box holds it: spaces
    /// and control characters at its ends do not count); plain when there is no file
    /// there or it cannot be read.
    void ShowDetectionOf(const QString& path);

    /// The list opens at least as wide as its longest entry, however narrow the box.
    void showPopup() override;

    /// Compact: the closed box shows only the encoding's name (what detection found, in
    /// italics, when the automatic entry is chosen), so that a box as
    /// narrow as a button shows its choice whole; the tip names the whole entry.
    void SetCompact(bool compact);
    /// The text the closed box shows.
    QString ShownText() const;
    /// The width the closed box gives its text.
    int ShownTextRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<platform::Encoding> found_;
    bool compact_ = false;
};

/// Keeps the automatic entry of `box` naming what detection finds in the file whose path
/// `pathBox` holds, whenever that path changes.
void ShowDetectionOfBox(EncodingBox& box, QLineEdit& pathBox);

}  // namespace txt::forms
