/*
 * Sets up a tree widget as a flat list of rows and recolours its unfocused selection through the
 * palette.
 */
#include "forms/ReportView.h"

#include <QHeaderView>
#include <QPalette>

namespace txt::forms {

ReportView::ReportView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    // Holds only while all rows are equally high: the view measures one for all.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
}

void ReportView::setHideSelection(bool hide) {
    hideSelection_ = hide;
    QPalette shown = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // True reads a fresh default palette, because an earlier false has overwritten this
        // widget's own inactive colours.
        shown.setColor(QPalette::Inactive, role,
                       hide ? QPalette().color(QPalette::Inactive, role)
                            : shown.color(QPalette::Active, role));
    }
    setPalette(shown);
}

}  // namespace txt::forms
