/*
 * Frames a grid as a stack, with no margins or gaps, of a GridTableView, its GridFooter and a
 * horizontal scroll bar of its own. The view's own horizontal bar is switched off and mirrored.
 * Range changes on it reach the outer bar through SyncScrollBar, and values pass both ways between
 * the two bars. When the view reports a new layout, the footer follows the view's FooterVisible
 * and the outer bar is synced again.
 */
#include "grid/DataGrid.h"

#include "grid/GridFooter.h"
#include "grid/GridTableView.h"

#include <QScrollBar>
#include <QVBoxLayout>

DataGrid::DataGrid(const QString& name, const QString& viewName, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    view_ = new GridTableView(viewName, this);
    view_->setFrameShape(QFrame::NoFrame);
    // The bar is shown under the footer, so the footer sits right under the rows.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_ = new GridFooter(view_, this);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(name + QStringLiteral("HorzScrollBar"));
    scrollBar_->hide();

    // The view alone takes stretch 1, so the footer and the bar keep their own heights and every
    // spare pixel goes to the rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(scrollBar_);
    // Focus given to the grid goes to the view, where keyboard navigation happens.
    setFocusProxy(view_);

    QScrollBar* inner = view_->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, &DataGrid::SyncScrollBar);
    // The two connections form a loop, but setValue emits valueChanged only when the value
    // changes, so one move stops after a single round.
    connect(inner, &QScrollBar::valueChanged, scrollBar_, &QScrollBar::setValue);
    connect(scrollBar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(view_, &GridTableView::LayoutChanged, this, [this] {
        footer_->setVisible(view_->FooterVisible());
        footer_->update();
        SyncScrollBar();
    });
}

// The range is copied before the value, so the value is not clamped to the bar's old range. The
// bar is shown only when there is something to scroll: a range of 0 to 0 hides it, and 0 to 300
// shows it.
void DataGrid::SyncScrollBar()
{
    const QScrollBar* inner = view_->horizontalScrollBar();
    scrollBar_->setRange(inner->minimum(), inner->maximum());
    scrollBar_->setPageStep(inner->pageStep());
    scrollBar_->setSingleStep(inner->singleStep());
    scrollBar_->setValue(inner->value());
    scrollBar_->setVisible(inner->maximum() > inner->minimum());
}
