#pragma once

// The report-view list of the dialogs: rows of texts under column headers, the whole row
// selected, no tree decoration, columns that stay where they are. Forms place it by
// promoting a QTreeWidget to txt::forms::ReportView.

#include <QTreeWidget>

namespace txt::forms {

class ReportView : public QTreeWidget {
    Q_OBJECT
    /// False: the selection stays visible when the list loses the focus. True (the
    /// default): it shows in the inactive colours of the style.
    Q_PROPERTY(bool hideSelection READ hideSelection WRITE setHideSelection)
public:
    explicit ReportView(QWidget* parent = nullptr);

    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);

private:
    bool hideSelection_ = true;
};

/// Drawing of a widget suspended for the life of the guard: it is drawn once afterwards.
class SuspendedDrawing {
public:
    explicit SuspendedDrawing(QWidget& widget) : widget_(widget) {
        widget_.setUpdatesEnabled(false);
    }
    ~SuspendedDrawing() { widget_.setUpdatesEnabled(true); }
    SuspendedDrawing(const SuspendedDrawing&) = delete;
    SuspendedDrawing& operator=(const SuspendedDrawing&) = delete;

private:
    QWidget& widget_;
};

}  // namespace txt::forms
