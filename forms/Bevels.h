#pragma once

// Frames drawn as the dialogs' forms give them, whatever the style: a panel with a one-pixel
// bevel (raised: light above and left, shadow below and right), and a group box whose
// caption sits on its frame line.

#include <QFrame>
#include <QGroupBox>

namespace txt::forms {

/// A panel: frameShadow Raised or Sunken gives the bevel, Plain none.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A group box: an etched frame whose top line runs through the middle of the caption.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent = nullptr);

    /// Where the caption is drawn, in the box's coordinates.
    QRect CaptionRect() const;
    /// The frame's rectangle, its top line through the caption's middle.
    QRect FrameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace txt::forms
