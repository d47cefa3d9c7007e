#pragma once

// A static text used as a link: blue, hand cursor, clicked() on a left click.

#include <QLabel>

namespace txt::forms {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace txt::forms
