#pragma once

// A static text used as a link: blue, hand cursor, clicked() on a left click.

#include <QLabel>
#include <initializer_list>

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

/// Closes the gaps of a sentence written in several labels on one line (a text, a link, its
/// full stop): each piece after the first moves left to where the text before it ends, so
/// that the sentence reads as one whatever the font's width. No piece moves right.
void JoinSentence(std::initializer_list<QLabel*> pieces);

}  // namespace txt::forms
