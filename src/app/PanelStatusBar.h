#pragma once

#include <QStatusBar>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;

// A status bar made of panels side by side, each with a width of its own and
// centred text, and a name by which its owner addresses it. A text wider
// than its panel is shown shortened ("…"), the whole of it in the panel's
// tooltip; PanelText() is always the whole text.
class PanelStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    // One panel per name, from the left.
    PanelStatusBar(const QString& name, const QStringList& panelNames, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QString PanelText(const QString& panelName) const;
    void SetPanelText(const QString& panelName, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    int ClientWidth() const { return width(); }

    // Runs whenever the bar changes size.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    void Fit(std::size_t index);

    int IndexOf(const QString& panelName) const;

    std::vector<QLabel*> panels_;
    QStringList names_;
    QStringList texts_;
    std::vector<int> widths_;
};
