#pragma once

#include "sign/Certificate.h"
#include "sign/SignError.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where PKCS#11 modules are looked for, with no configuration needed:
// p11-kit's proxy (every module registered on the system), then the common
// vendors' module files where their installers put them, then the module
// named in the settings (ModuloPkcs11=), handed in.
struct ModuleSearch
{
    QString proxy;             // empty: none (Windows)
    QStringList vendorModules; // full paths; those that exist are tried
    QString configured;        // tried even when missing, to say so

    // The system's: p11-kit's proxy on Linux, and the vendors' table.
    static ModuleSearch Default(const QString& configured = {});
    // The vendors' module files: Linux's library folders, Windows' System32.
    static QStringList VendorTable();

    // The modules to try, in order, each once.
    QStringList Candidates() const;
    // The places looked in, for a message when nothing is found.
    QStringList Places() const;
};

// What a search for tokens found: each module tried, each token, each
// certificate (`ofertis --certificados` prints it; the window lists the
// certificates).
struct TokenDiagnosis
{
    struct Token
    {
        QString label;
        QString manufacturer;
        QString model;
        QString serial;
        bool pinLocked = false;
        bool pinFinalTry = false;
        bool pinCountLow = false;
        int certificates = 0;
    };

    struct Module
    {
        enum class State
        {
            Missing, // no file there
            Failed,  // it would not load or start: `cause`
            NoToken, // loaded, no token present
            Tokens,  // loaded, with tokens
        };
        QString path;
        State state = State::Missing;
        QString cause;
        QList<Token> tokens;
    };

    struct Certificate
    {
        QString module; // the module that reached it
        QString uri;    // the pkcs11: URI that names it
        QString tokenLabel;
        CertificateInfo info;
        SignFailure unfit; // why it cannot sign now; None when it can
    };

    QList<Module> modules;
    QList<Certificate> certificates;
    QStringList places; // where modules were looked for

    // One fact a line: modules, tokens, certificates, and a plain sentence
    // naming the places looked in when no certificate was found.
    QString Text() const;
};
