#pragma once

#include <QByteArray>
#include <QString>

// A time-stamp authority (ACT) to ask for RFC 3161 tokens over HTTP, as the
// settings or the command line name it. The password and the token are
// secrets: never logged, shown or written anywhere.
struct TimeStampAuthority
{
    QString url;             // http:// or https://…; empty: signatures stay without a time-stamp
    QString user;            // HTTP basic authentication, with `password`
    QByteArray password;     // secret
    QByteArray bearer;       // secret: "Authorization: Bearer …", in place of user and password
    int timeoutSeconds = 30; // the whole exchange, connection included
    qint64 maxBytes = qint64(1) << 20; // the largest answer taken

    bool Enabled() const { return !url.isEmpty(); }
    bool HasCredentials() const { return !bearer.isEmpty() || !user.isEmpty(); }
};
