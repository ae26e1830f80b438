#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The proposals opened last, kept in the user's settings (QSettings), and
// the File menu's "Abrir recente" submenu that lists them.
class RecentFiles : public QObject
{
public:
    // Opens a proposal chosen in the menu.
    using Opener = std::function<void(const QString& path)>;

    // The submenu, owned by `window`, goes into `fileMenu` before `before`.
    RecentFiles(QWidget* window, QMenu* fileMenu, QAction* before, Opener open);

    static constexpr int kMaxFiles = 5;

    // The proposals opened last, the latest first (at most kMaxFiles).
    static QStringList List();

    // The folder the open dialog starts in: that of the proposal opened
    // last, else the user's Documents folder, else the home folder.
    static QString StartFolder();

    // Puts `path` first in the list, and its folder as the start folder.
    void Remember(const QString& path);

private:
    void Refresh();

    QMenu* menu_;
    Opener open_;
};
