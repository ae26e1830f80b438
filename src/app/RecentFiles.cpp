/*
 * Keeps the recent-proposal list and the last folder in QSettings, and mirrors the list in a
 * submenu. Each read and write opens a new QSettings object, so List and StartFolder need no
 * instance. Remember rewrites the stored list and rebuilds the menu, which is also rebuilt each
 * time it is about to show.
 */
#include "app/RecentFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace {

// The user's settings: ~/.config/Vertaluz/Ofertis.conf on Linux.
std::unique_ptr<QSettings> Settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Vertaluz"), QStringLiteral("Ofertis"));
}

const QString kRecentKey = QStringLiteral("Arquivos/Recentes");
const QString kLastFolderKey = QStringLiteral("Arquivos/UltimaPasta");

} // namespace

RecentFiles::RecentFiles(QWidget* window, QMenu* fileMenu, QAction* before, Opener open)
    : QObject(window), menu_(new QMenu(QStringLiteral("Abrir &recente"), window)),
      open_(std::move(open))
{
    menu_->setObjectName(QStringLiteral("mniAbrirRecente"));
    fileMenu->insertMenu(before, menu_);
    // Files may come and go while the program runs: checked again on showing.
    connect(menu_, &QMenu::aboutToShow, this, &RecentFiles::Refresh);
    Refresh();
}

QStringList RecentFiles::List()
{
    QStringList recent = Settings()->value(kRecentKey).toStringList();
    // Empty entries are dropped before the cut to kMaxFiles, so a stored list of six entries with
    // one empty still yields five paths.
    recent.removeAll(QString());
    return recent.mid(0, kMaxFiles);
}

QString RecentFiles::StartFolder()
{
    const QString last = Settings()->value(kLastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RecentFiles::Remember(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = List();
    // Removing the path first keeps it listed once: reopening the third file moves it to the
    // front, and the list keeps its length.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    const auto settings = Settings();
    settings->setValue(kRecentKey, recent.mid(0, kMaxFiles));
    settings->setValue(kLastFolderKey, QFileInfo(absolute).absolutePath());
    Refresh();
}

void RecentFiles::Refresh()
{
    menu_->clear();
    const QStringList recent = List();
    int number = 0;
    for (const QString& path : recent) {
        QString text = QDir::toNativeSeparators(path);
        // Ampersands are doubled, so a path like A&B shows literally instead of making B a menu
        // shortcut.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first file gets the text "&1 path", which makes 1 its keyboard shortcut.
        auto* action = menu_->addAction(QStringLiteral("&%1 %2").arg(++number).arg(text));
        action->setObjectName(QStringLiteral("acRecente%1").arg(number));
        action->setData(path);
        // A proposal that is gone stays listed, greyed.
        action->setEnabled(QFileInfo(path).isFile());
        // The path is captured by value, so each action opens its own file.
        connect(action, &QAction::triggered, this, [this, path] { open_(path); });
    }
    // With an empty list the submenu itself is disabled.
    menu_->setEnabled(!recent.isEmpty());
}
