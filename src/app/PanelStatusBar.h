#pragma once

#include <QStatusBar>

#include <functional>
#include <vector>

class QLabel;

// A status bar made of panels side by side, each with a width of its own and
// centred text.
class PanelStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    PanelStatusBar(const QString& name, int panelCount, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    int ClientWidth() const { return width(); }

    // Runs whenever the bar changes size.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    std::vector<QLabel*> panels_;
    std::vector<int> widths_;
};
