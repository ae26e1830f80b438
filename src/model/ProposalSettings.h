#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's settings file, ofertis.conf (INI), read whole into typed
// values: the one beside the executable, else the installed one (looked for
// from the executable's own folder first, so that an installed tree moved
// under another root works). It holds the password of proposal files, which
// no source file carries, and the signature's settings.
//
// Section and key names ignore case; a value is taken without the blanks
// around it; the first of two keys of the same name wins; lines starting with
// ";" or "#" are comments. Whoever needs the settings reads them once and
// hands on what others need (the model its password, the signature its
// module and roots).
struct ProposalSettings
{
    // The file read; empty when none was found.
    QString file;

    // [Proposta] Senha: the password of proposal files as 8-bit text
    // (Windows-1252); empty when the file, the section or the key is missing,
    // and then passwordMissing says why in Portuguese (a missing file names
    // the folders searched). Neither text ever holds the password.
    QByteArray password;
    QString passwordMissing;

    // [Assinatura] ModuloPkcs11: the token's PKCS#11 module in place of the
    // platform's default; Raizes: a folder of extra trusted roots; LCRs: a
    // folder of certificate revocation lists; BaixarLCR=sim: revocation lists
    // may be downloaded.
    QString pkcs11Module;
    QString rootsFolder;
    QString crlFolder;
    bool downloadCrl = false;
    // [Assinatura] CarimboDoTempo: the time-stamp authority's http:// URL
    // (signatures with a time-stamp, AD-RT); CarimboDoTempoUsuario and
    // CarimboDoTempoSenha, or CarimboDoTempoToken (a bearer token), when it
    // asks for them. The password and the token are never shown.
    QString timeStampUrl;
    QString timeStampUser;
    QByteArray timeStampPassword;
    QByteArray timeStampToken;

    // The settings in `settingsFile`.
    static ProposalSettings Read(const QString& settingsFile);

    // The settings in `bytes`, the contents of `settingsFile`.
    static ProposalSettings Parse(const QByteArray& bytes, const QString& settingsFile);

    // Read(FindFile()); when no file is found, no value, and the folders
    // searched as the password's cause.
    static ProposalSettings Load();

    // Where the settings file is looked for, in order.
    static QStringList SearchPaths();

    // The first of SearchPaths() that exists; empty when none does.
    static QString FindFile();

    // For tests: the settings file is looked for at these paths instead of
    // the usual ones. An empty list puts back the usual ones.
    static void SetSearchPaths(const QStringList& paths);
};
