/*
 * Places a fixed number of labelled panels side by side on a status bar and keeps each one's shown
 * text in step with its width. Arrange sets every panel's geometry and then calls Fit; Fit
 * shortens the stored text to that width. texts_ always holds the whole text, so resizing a panel
 * can restore what an earlier Fit cut off.
 */
#include "app/PanelStatusBar.h"

#include <QLabel>

#include <algorithm>

// Every panel starts 50 pixels wide with empty text; Arrange then lays them out from the left
// edge.
PanelStatusBar::PanelStatusBar(const QString& name, const QStringList& panelNames, QWidget* parent)
    : QStatusBar(parent), names_(panelNames)
{
    setObjectName(name);
    setSizeGripEnabled(false);
    // The bar's height is fixed, and Arrange gives each panel that full height.
    setFixedHeight(19);
    for (int i = 0; i < panelNames.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(name + QStringLiteral("Panel%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_.push_back(label);
        widths_.push_back(50);
        texts_ << QString();
    }
    Arrange();
}

QString PanelStatusBar::PanelText(int index) const
{
    return texts_.at(index);
}

// Only this panel is refitted; its width and position stay as they are.
void PanelStatusBar::SetPanelText(int index, const QString& text)
{
    texts_[index] = text;
    Fit(static_cast<std::size_t>(index));
}

// The room left for text is the panel width minus both frames, both margins and 4 pixels, never
// below 0. For example, 50 wide with a frame of 1 and no margin leaves 44.
void PanelStatusBar::Fit(std::size_t index)
{
    QLabel* label = panels_.at(index);
    const QString& text = texts_.at(static_cast<qsizetype>(index));
    const int room = widths_.at(index) - 2 * label->frameWidth() - 2 * label->margin() - 4;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
    label->setText(shown);
    // The tooltip is empty unless the text was shortened.
    label->setToolTip(shown == text ? QString() : text);
}

// A name that is not among the panel names trips the assertion.
int PanelStatusBar::IndexOf(const QString& panelName) const
{
    const qsizetype index = names_.indexOf(panelName);
    Q_ASSERT(index >= 0);
    return static_cast<int>(index);
}

QString PanelStatusBar::PanelText(const QString& panelName) const
{
    return PanelText(IndexOf(panelName));
}

void PanelStatusBar::SetPanelText(const QString& panelName, const QString& text)
{
    SetPanelText(IndexOf(panelName), text);
}

int PanelStatusBar::PanelWidth(int index) const
{
    return widths_.at(static_cast<std::size_t>(index));
}

void PanelStatusBar::SetPanelWidth(int index, int width)
{
    widths_.at(static_cast<std::size_t>(index)) = width;
    Arrange();
}

// OnResize runs before Arrange, so widths the owner sets in it are the ones laid out.
void PanelStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    if (OnResize)
        OnResize();
    Arrange();
}

// Each panel's left edge is the sum of the widths before it.
void PanelStatusBar::Arrange()
{
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setGeometry(x, 0, widths_[i], height());
        Fit(i);
        x += widths_[i];
    }
}
