#include "app/PanelStatusBar.h"

#include <QLabel>

PanelStatusBar::PanelStatusBar(const QString& name, const QStringList& panelNames, QWidget* parent)
    : QStatusBar(parent), names_(panelNames)
{
    setObjectName(name);
    setSizeGripEnabled(false);
    setFixedHeight(19);
    for (int i = 0; i < panelNames.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(name + QStringLiteral("Panel%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_.push_back(label);
        widths_.push_back(50);
    }
    Arrange();
}

QString PanelStatusBar::PanelText(int index) const
{
    return panels_.at(static_cast<std::size_t>(index))->text();
}

void PanelStatusBar::SetPanelText(int index, const QString& text)
{
    panels_.at(static_cast<std::size_t>(index))->setText(text);
}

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
    panels_.at(static_cast<std::size_t>(IndexOf(panelName)))->setText(text);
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

void PanelStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    if (OnResize)
        OnResize();
    Arrange();
}

void PanelStatusBar::Arrange()
{
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setGeometry(x, 0, widths_[i], height());
        x += widths_[i];
    }
}
