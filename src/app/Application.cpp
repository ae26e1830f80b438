/*
 * Sets up the process before any window exists. It sets Brazilian Portuguese as the default
 * locale, installs Qt's own Portuguese texts when found, sets the desktop entry name and window
 * icon, and makes 8-point Tahoma, with DejaVu Sans as its substitute, the default font. It ends by
 * installing the production message boxes. `notify` then runs every event dispatch inside
 * `RunGuarded`.
 */
#include "app/Application.h"

#include "app/EventGuard.h"
#include "app/QtMessageBox.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);

    auto* translator = new QTranslator(this);
    // When no Portuguese qtbase file is in Qt's translations path, the load fails, the translator
    // is not installed, and Qt's texts keep its default language.
    if (translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);

    // The desktop entry's name, so that task bars show its icon (Wayland too).
    setDesktopFileName(QStringLiteral("br.com.vertaluz.Ofertis"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/br.com.vertaluz.Ofertis.png")));

    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    InstallQtMessageBox();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    // `result` starts false, so if the dispatch doesn't complete, the event counts as not handled.
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
