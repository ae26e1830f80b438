/*
 * Downloads one CRL over plain HTTP with OpenSSL's HTTP client, within the byte and time limits
 * given. Fetch rejects other schemes and unparsable addresses, sends a GET request, and reads the
 * body in chunks. It returns true only with a non-empty body; on every failure `body` is left
 * empty and `why` names the address and the cause.
 */
#include "sign/CrlDownload.h"

#include "sign/OpenSsl.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/http.h>

namespace CrlDownload {

bool Fetch(const QString& url, const Limits& limits, QByteArray& body, QString& why)
{
    // Cleared first so a failure never leaves a partial body.
    body.clear();
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        why = QStringLiteral("endereço não é http: %1").arg(url);
        return false;
    }
    const QByteArray text = url.toLatin1();
    ossl::UrlParts parts;
    int ssl = 0;
    // A parsed address that still asks for TLS is refused like an unparsable one.
    if (!OSSL_HTTP_parse_url(text.constData(), &ssl, nullptr, &parts.host, &parts.port, nullptr,
                             &parts.path, &parts.query, nullptr) ||
        ssl) {
        ERR_clear_error();
        why = QStringLiteral("endereço inválido: %1").arg(url);
        return false;
    }
    QByteArray path(parts.path);
    if (parts.query && *parts.query)
        path += '?' + QByteArray(parts.query);
    const QByteArray host(parts.host);
    // "": no proxy for the loopback address; null: the environment's.
    const char* proxy = ossl::Loopback(host) ? "" : nullptr;
    // A GET without TLS or keep-alive that expects an ASN.1 response, capped at maxBytes and
    // timeoutSeconds.
    BIO* response = OSSL_HTTP_transfer(
        nullptr, parts.host, parts.port, path.constData(), 0, proxy, nullptr, nullptr, nullptr,
        nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 1,
        static_cast<size_t>(limits.maxBytes), limits.timeoutSeconds, 0);
    if (!response) {
        const QString error = ossl::TakeErrors();
        why = QStringLiteral("%1 não pôde ser baixada (%2)")
                  .arg(url, error.isEmpty() ? QStringLiteral("sem resposta") : error);
        return false;
    }
    const ossl::Bio owner(response);
    char buffer[16384];
    int read = 0;
    while ((read = BIO_read(response, buffer, sizeof buffer)) > 0) {
        body.append(buffer, read);
        // The size is checked again while reading, discarding the whole body once it passes
        // maxBytes.
        if (body.size() > limits.maxBytes) {
            body.clear();
            why = QStringLiteral("%1: resposta grande demais").arg(url);
            return false;
        }
    }
    ERR_clear_error();
    // A read error ends the loop, so an empty result is reported as an empty response.
    if (body.isEmpty())
        why = QStringLiteral("%1: resposta vazia").arg(url);
    return !body.isEmpty();
}

} // namespace CrlDownload
