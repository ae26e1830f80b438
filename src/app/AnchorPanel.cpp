/*
 * Keeps each child at a designed rectangle and, on every resize, moves or stretches it by the
 * difference between the panel's width and its designed width. Every arrangement starts from the
 * stored design, never from the current geometry, so repeated resizes never accumulate error.
 */
#include "app/AnchorPanel.h"

AnchorPanel::AnchorPanel(const QString& name, int designWidth, int height, QWidget* parent)
    : QFrame(parent), designWidth_(designWidth)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedHeight(height);
    resize(designWidth, height);
}

void AnchorPanel::Place(QWidget* child, const QRect& design, int anchors)
{
    child->setParent(this);
    items_.push_back({child, design, anchors});
    Arrange();
}

void AnchorPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Arrange();
}

void AnchorPanel::Arrange()
{
    // Example: designed at 400 and now 500, so delta is 100. A left-and-right child 380 wide
    // becomes 480, and a right-only child at x=300 moves to 400. On shrinking, a stretched width
    // stops at 0.
    const int delta = width() - designWidth_;
    for (const Item& item : items_) {
        QRect r = item.design;
        if ((item.anchors & Left) && (item.anchors & Right))
            r.setWidth(qMax(0, r.width() + delta));
        else if (item.anchors & Right)
            r.moveLeft(r.left() + delta);
        item.widget->setGeometry(r);
    }
}
