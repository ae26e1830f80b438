#pragma once

#include <QString>
#include <QStringList>

// The program's command line: nothing, or one proposal file to open.
struct CommandLine
{
    bool valid = true;
    QString file;

    // `arguments` as QCoreApplication::arguments() gives them (the program
    // first, Qt's own options already taken out).
    static CommandLine Parse(const QStringList& arguments);

    static QString Usage();
};
