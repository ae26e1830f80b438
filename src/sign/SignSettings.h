#pragma once

#include "sign/TimeStampAuthority.h"

#include <QString>

// What the signature takes from the program's settings, handed in by whoever
// read them: the signature never reads a settings file itself.
struct SignSettings
{
    // The token's PKCS#11 module, used when a token's URI names none; empty:
    // the platform's default (p11-kit's proxy; none on Windows).
    QString pkcs11Module;
    // A folder of extra trusted roots, one or more PEM or DER certificates a file.
    QString rootsFolder;
    // A folder of certificate revocation lists, and whether lists may be
    // downloaded from the certificates' distribution points.
    QString crlFolder;
    bool downloadCrl = false;
    // The time-stamp authority asked for a token on every signature (AD-RT);
    // none: signatures without one (AD-RB).
    TimeStampAuthority timeStamp;
};
