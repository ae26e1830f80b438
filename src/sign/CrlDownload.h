#pragma once

#include <QByteArray>
#include <QString>

// Downloads a certificate revocation list over plain HTTP with OpenSSL's own
// client, bounded in time and size. Only asked for when the settings allow
// downloads.
namespace CrlDownload {

struct Limits
{
    int timeoutSeconds = 20;            // the whole transfer, connection included
    qint64 maxBytes = qint64(64) << 20; // the largest response taken
};

// The body of `url` (an http:// URL, at most one ASN.1 element); false with
// why (Portuguese) when it cannot be had. The system's proxy settings
// (http_proxy, no_proxy) apply, except to the loopback address.
bool Fetch(const QString& url, const Limits& limits, QByteArray& body, QString& why);

} // namespace CrlDownload
