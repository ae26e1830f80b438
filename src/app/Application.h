#pragma once

#include <QApplication>

// The application object: Brazilian Portuguese settings, Qt's own texts in
// Portuguese, the production message boxes, and a last guard around every
// event so that no exception crosses the event loop.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
