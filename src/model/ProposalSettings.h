#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's settings file, ofertis.conf (INI): the one beside the
// executable, else the installed one (looked for from the executable's own
// folder first, so that an installed tree moved under another root works). It holds the password of
// proposal files, which no source file carries.
class ProposalSettings
{
public:
    // Where the settings file is looked for, in order.
    static QStringList SearchPaths();

    // The first of SearchPaths() that exists; empty when none does.
    static QString FindFile();

    // The value of Senha in the section [Proposta] of `settingsFile`, as
    // 8-bit text (Windows-1252); empty when the file, the section or the key
    // is missing. Section and key names ignore case; the value is taken
    // without the blanks around it.
    static QByteArray ReadPassword(const QString& settingsFile);

    // ReadPassword(FindFile()).
    static QByteArray Password();

    // Why the last ReadPassword() or Password() of this thread gave no
    // password, in Portuguese (a missing file names the folders searched);
    // empty after one that gave a password. Never holds the password.
    static QString ErrorString();

    // For tests: the settings file is looked for at these paths instead of
    // the usual ones. An empty list puts back the usual ones.
    static void SetSearchPaths(const QStringList& paths);
};
