#pragma once

#include <QFrame>
#include <QRect>

#include <vector>

// A panel whose children keep a designed geometry and follow the panel's
// right edge as their anchors say: anchored left and right they stretch,
// anchored right only they move, anchored left only they stay.
class AnchorPanel : public QFrame
{
    Q_OBJECT
public:
    enum Anchor
    {
        Left = 1,
        Right = 2
    };

    AnchorPanel(const QString& name, int designWidth, int height, QWidget* parent = nullptr);

    // Places `child` at `design` (coordinates at the designed panel width).
    void Place(QWidget* child, const QRect& design, int anchors = Left);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item
    {
        QWidget* widget;
        QRect design;
        int anchors;
    };

    void Arrange();

    int designWidth_;
    std::vector<Item> items_;
};
