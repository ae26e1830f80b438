/*
 * Obtains an RFC 3161 time-stamp token for a signature value and checks it before handing it back.
 * Request builds a DER request with a fresh 64-bit nonce and a SHA-256 imprint, and Transfer POSTs
 * it with OpenSSL's HTTP client, reading the body up to the authority's size limit. The response
 * is then parsed, its status checked, and its token passed to TimeStampCheck::CheckToken before
 * the token's DER is returned. With OFERTIS_TLS defined, https URLs go through TlsUpdate, which
 * layers TLS on the connection using the context MakeTls prepared; without it only http is
 * accepted. Failures become SignError causes, partly by reading OpenSSL's error queue in
 * TransferFailure, so the code clears that queue around its steps.
 */
#include "sign/TimeStampClient.h"

#include "sign/OpenSsl.h"

#include <QElapsedTimer>

#include <cstring>
#include <openssl/bn.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/http.h>
#include <openssl/httperr.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#ifdef OFERTIS_TLS
#include <openssl/ssl.h>
#endif

namespace TimeStampClient {

namespace {

using Request_ = ossl::Owned<TS_REQ, TS_REQ_free>;
using Response = ossl::Owned<TS_RESP, TS_RESP_free>;
using Imprint = ossl::Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free>;
using Algorithm = ossl::Owned<X509_ALGOR, X509_ALGOR_free>;
using Number = ossl::Owned<BIGNUM, BN_free>;

// HTTP headers holding a secret: wiped before they are freed.
struct Headers
{
    // Filled by AddAuthorization through X509V3_add_value and left null when no credentials are
    // set; in that case the destructor's loop runs zero times and the final pop frees nothing.
    STACK_OF(CONF_VALUE) * values = nullptr;
    ~Headers()
    {
        // Each header value is overwritten before X509V3_conf_free releases it, so an
        // Authorization secret does not stay behind in freed memory.
        for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
            CONF_VALUE* value = sk_CONF_VALUE_value(values, i);
            if (value->value)
                OPENSSL_cleanse(value->value, strlen(value->value));
        }
        sk_CONF_VALUE_pop_free(values, X509V3_conf_free);
    }
};

#ifdef OFERTIS_TLS
using Context = ossl::Owned<SSL_CTX, SSL_CTX_free>;

// The TLS of an https authority: the server's certificate checked against
// the system's web authorities (the transport's trust, not the signature's)
// and its name or address against the URL's host.
struct Tls
{
    // Holds the SSL_CTX that TlsUpdate builds its TLS BIO from. It must outlive the
    // OSSL_HTTP_transfer call, which is why Transfer keeps Tls on its own stack.
    Context context;
    // The host with any brackets removed, so it can be parsed as an address or matched as a name.
    QByteArray host;
};

// OSSL_HTTP_transfer's hook: TLS over the connection once it is made; the
// TLS layer taken off again when the exchange ends.
BIO* TlsUpdate(BIO* bio, void* argument, int connect, int detail)
{
    auto* tls = static_cast<Tls*>(argument);
    // When connect and detail are both set, the TCP connection is up and TLS is wanted, so a
    // client-mode SSL BIO (the 1 argument) is created for it. Returning null here makes the
    // transfer fail, and TransferFailure then reports it.
    if (connect && detail) {
        BIO* secure = BIO_new_ssl(tls->context.get(), 1);
        SSL* ssl = nullptr;
        if (!secure || BIO_get_ssl(secure, &ssl) != 1 || !ssl) {
            BIO_free(secure);
            return nullptr;
        }
        X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl);
        const bool address = X509_VERIFY_PARAM_set1_ip_asc(parameters, tls->host.constData()) == 1;
        if (!address) {
            ERR_clear_error();
            if (SSL_set_tlsext_host_name(ssl, tls->host.constData()) != 1 ||
                SSL_set1_host(ssl, tls->host.constData()) != 1) {
                BIO_free(secure);
                return nullptr;
            }
        }
        // The TLS BIO goes on top, so reads and writes pass through it to the plain connection
        // below.
        return BIO_push(secure, bio);
    }
    // A zero connect means the exchange is over, whether it succeeded or failed. The TLS layer is
    // shut down and popped, and the plain BIO below is handed back in place of the chain.
    if (!connect) {
        // Quietly: the shutdown of a connection that failed adds errors of
        // its own.
        ERR_set_mark();
        BIO_ssl_shutdown(bio);
        BIO* plain = BIO_pop(bio);
        ERR_pop_to_mark();
        // BIO_pop gives the BIO below. When there is one, the TLS BIO itself is freed here;
        // otherwise the BIO passed in is returned unchanged.
        if (plain && plain != bio) {
            BIO_free(bio);
            return plain;
        }
    }
    return bio;
}

bool MakeTls(Tls& tls, const QByteArray& host)
{
    tls.host = host;
    // When the host is bracketed, e.g. [::1], the brackets are dropped to leave ::1, which
    // X509_VERIFY_PARAM_set1_ip_asc can parse.
    if (tls.host.startsWith('[') && tls.host.endsWith(']'))
        tls.host = tls.host.mid(1, tls.host.size() - 2);
    tls.context.reset(SSL_CTX_new(TLS_client_method()));
    // Versions below TLS 1.2 are refused, and the server is verified against the system's default
    // certificate locations. If any of these steps fails, Transfer reports TLS as unavailable.
    if (!tls.context || SSL_CTX_set_min_proto_version(tls.context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(tls.context.get()) != 1)
        return false;
    // SSL_VERIFY_PEER with no callback means a server certificate that fails verification aborts
    // the handshake.
    SSL_CTX_set_verify(tls.context.get(), SSL_VERIFY_PEER, nullptr);
    return true;
}
#endif

// The request's DER: version 1, SHA-256 imprint of `value`, `nonce`,
// certReq true, no policy.
QByteArray RequestDer(const QByteArray& value, const ASN1_INTEGER* nonce)
{
    // Only the 32-byte SHA-256 digest is placed in the request; the value itself is not sent.
    const QByteArray digest = ossl::Sha256(value);
    const Request_ request(TS_REQ_new());
    const Imprint imprint(TS_MSG_IMPRINT_new());
    const Algorithm algorithm(X509_ALGOR_new());
    // Any failed allocation or setter yields an empty array, which Request reports as
    // SigningFailed.
    if (!request || !imprint || !algorithm ||
        !X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) ||
        !TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) ||
        !TS_MSG_IMPRINT_set_msg(imprint.get(),
                                reinterpret_cast<unsigned char*>(const_cast<char*>(digest.data())),
                                static_cast<int>(digest.size())) ||
        !TS_REQ_set_version(request.get(), 1) ||
        !TS_REQ_set_msg_imprint(request.get(), imprint.get()) ||
        !TS_REQ_set_nonce(request.get(), nonce) || !TS_REQ_set_cert_req(request.get(), 1))
        return {};
    return ossl::Der(request.get(), i2d_TS_REQ);
}

// A positive random nonce of 64 bits.
ossl::Integer NewNonce()
{
    // BN_RAND_TOP_ONE forces the top bit, so the nonce has exactly 64 bits, lies between 2^63 and
    // 2^64-1, and is never zero. A failure returns an empty Integer, which Request reports as
    // SigningFailed.
    const Number number(BN_new());
    if (!number || !BN_rand(number.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY))
        return {};
    return ossl::Integer(BN_to_ASN1_INTEGER(number.get(), nullptr));
}

bool AddAuthorization(const TimeStampAuthority& authority, Headers& headers)
{
    QByteArray value;
    // A bearer token wins over a user and password when both are set. With neither, no header is
    // added and the request goes without Authorization.
    if (!authority.bearer.isEmpty()) {
        value = QByteArrayLiteral("Bearer ") + authority.bearer;
    } else if (!authority.user.isEmpty()) {
        // Basic credentials are user:password in Base64. For example, user u with password p gives
        // u:p and the header value Basic dTpw. The clear pair is wiped once it is encoded.
        QByteArray pair = authority.user.toUtf8() + ':' + authority.password;
        value = QByteArrayLiteral("Basic ") + pair.toBase64();
        ossl::Wipe(pair);
    } else {
        return true;
    }
    // X509V3_add_value creates the stack on first use. The header value is wiped whether or not it
    // was added, and a failure makes Transfer return TimeStampInvalid.
    const bool added = X509V3_add_value("Authorization", value.constData(), &headers.values) == 1;
    ossl::Wipe(value);
    return added;
}

// Why the exchange failed, from OpenSSL's error queue (emptied) and the
// time it took.
SignFailure TransferFailure(qint64 elapsedMs, int timeoutSeconds)
{
    bool timeout = false, connect = false, large = false, refused = false, tls = false;
    // Every queued error is read, which also empties the queue; only each error's library and
    // reason codes matter.
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        const int library = ERR_GET_LIB(code);
        const int reason = ERR_GET_REASON(code);
        tls = tls || library == ERR_LIB_SSL;
        if (library == ERR_LIB_BIO) {
            timeout = timeout || reason == BIO_R_TRANSFER_TIMEOUT;
            connect = connect || reason == BIO_R_CONNECT_TIMEOUT || reason == BIO_R_CONNECT_ERROR;
        } else if (library == ERR_LIB_HTTP) {
            timeout = timeout || reason == HTTP_R_RETRY_TIMEOUT;
            connect = connect || reason == HTTP_R_CONNECT_FAILURE;
            large = large || reason == HTTP_R_MAX_RESP_LEN_EXCEEDED ||
                    reason == HTTP_R_ASN1_LEN_EXCEEDS_MAX_RESP_LEN;
            refused = refused || reason == HTTP_R_RECEIVED_ERROR ||
                      reason == HTTP_R_STATUS_CODE_UNSUPPORTED;
        }
    }
    // The causes are ranked in this order: a TLS error, then a failed connect, an oversize answer,
    // an HTTP refusal, a timeout, and otherwise an invalid answer.
    if (tls)
        return {SignError::TimeStampUnreachable,
                QStringLiteral("(a conexão segura falhou: o certificado do servidor não é de uma "
                               "autoridade web confiável ou não é deste endereço)")};
    if (connect)
        return {SignError::TimeStampUnreachable, {}};
    if (large)
        return {SignError::TimeStampTooLarge, {}};
    if (refused)
        return {SignError::TimeStampRefused, QStringLiteral("(erro HTTP)")};
    // Without a timeout code, an exchange that ran to within 250 ms of the limit still counts as a
    // timeout. With a 10-second limit, 9750 ms elapsed or more gives TimeStampTimeout.
    if (timeout || elapsedMs >= qint64(timeoutSeconds) * 1000 - 250)
        return {SignError::TimeStampTimeout, QStringLiteral("(%1 segundos)").arg(timeoutSeconds)};
    return {SignError::TimeStampInvalid, {}};
}

// The answer's body, whole, within `maxBytes`.
SignFailure Transfer(const TimeStampAuthority& authority, const QByteArray& request,
                     QByteArray& body)
{
    // The body starts empty and is cleared again on a size failure, so a caller does not receive a
    // partial answer.
    body.clear();
    const QByteArray text = authority.url.toLatin1();
    ossl::UrlParts parts;
    int ssl = 0;
    // The scheme is checked first so that other schemes get the message below. OSSL_HTTP_parse_url
    // then sets ssl for https and splits out the host, port, path and query.
    const bool web = authority.url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     authority.url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!web || !OSSL_HTTP_parse_url(text.constData(), &ssl, nullptr, &parts.host, &parts.port,
                                     nullptr, &parts.path, &parts.query, nullptr)) {
        ERR_clear_error();
        return {SignError::TimeStampUnreachable,
                QStringLiteral("(o endereço da autoridade deve começar por http:// ou https://)")};
    }
#ifdef OFERTIS_TLS
    Tls tls;
    // MakeTls runs only for https; for http the Tls object stays unused and no hook is passed.
    if (ssl && !MakeTls(tls, QByteArray(parts.host))) {
        ERR_clear_error();
        return {SignError::TimeStampUnreachable, QStringLiteral("(TLS indisponível)")};
    }
#else
    if (ssl)
        return {SignError::TimeStampUnreachable,
                QStringLiteral("(esta versão do Ofertis fala com a autoridade só por http://)")};
#endif
    // A password or token crosses the network only inside TLS; plain http
    // carries them only to this computer.
    if (!ssl && authority.HasCredentials() && !ossl::Loopback(QByteArray(parts.host)))
        return {SignError::TimeStampUnreachable,
                QStringLiteral("(o usuário e a senha, ou o token, da autoridade só são enviados "
                               "por https://)")};
    QByteArray path(parts.path);
    if (parts.query && *parts.query)
        path += '?' + QByteArray(parts.query);
    Headers headers;
    if (!AddAuthorization(authority, headers))
        return {SignError::TimeStampInvalid, {}};
    // "": no proxy for the loopback address; null: the environment's.
    const char* proxy = ossl::Loopback(QByteArray(parts.host)) ? "" : nullptr;
    // The DER request is fed to the transfer from a memory BIO. The queue is emptied just before,
    // so TransferFailure reads only this exchange's errors.
    const ossl::Bio query = ossl::ReadBio(request);
    ERR_clear_error();
    QElapsedTimer timer;
    timer.start();
#ifdef OFERTIS_TLS
    OSSL_HTTP_bio_cb_t update = ssl ? TlsUpdate : nullptr;
    void* updateArgument = ssl ? &tls : nullptr;
#else
    OSSL_HTTP_bio_cb_t update = nullptr;
    void* updateArgument = nullptr;
#endif
    // This is a POST of application/timestamp-query with no keep-alive, expecting an ASN.1 answer
    // bounded by maxBytes and timeoutSeconds. A null result means failure, which is diagnosed from
    // the queued errors and the time taken.
    BIO* answer = OSSL_HTTP_transfer(
        nullptr, parts.host, parts.port, path.constData(), ssl, proxy, nullptr, nullptr, nullptr,
        update, updateArgument, 0, headers.values, "application/timestamp-query", query.get(),
        nullptr, 1, static_cast<size_t>(authority.maxBytes), authority.timeoutSeconds, 0);
    if (!answer)
        return TransferFailure(timer.elapsed(), authority.timeoutSeconds);
    const ossl::Bio owner(answer);
    char buffer[16384];
    int read = 0;
    // The answer is read to its end in 16 KiB chunks. Its size is checked again here, so a body
    // over maxBytes is dropped as TimeStampTooLarge.
    while ((read = BIO_read(answer, buffer, sizeof buffer)) > 0) {
        body.append(buffer, read);
        if (body.size() > authority.maxBytes) {
            body.clear();
            return {SignError::TimeStampTooLarge, {}};
        }
    }
    // A successful read leaves no errors behind for later checks to misread.
    ERR_clear_error();
    return {};
}

QString StatusText(long status)
{
    // These are the PKIStatus codes of RFC 3161: 2 to 5 get their own text, and any other value is
    // shown by its number.
    switch (status) {
    case 2:
        return QStringLiteral("(pedido rejeitado)");
    case 3:
        return QStringLiteral("(pedido em espera)");
    case 4:
    case 5:
        return QStringLiteral("(aviso de revogação do certificado da autoridade)");
    default:
        return QStringLiteral("(situação %1)").arg(status);
    }
}

} // namespace

SignFailure Request(const TimeStampAuthority& authority, const QByteArray& value,
                    const TrustAnchors& anchors, const QList<QByteArray>& trustPoints,
                    QByteArray& token, TimeStampCheck::Stamp& stamp)
{
    // Providers are loaded before any digest or random number is needed. The outputs are reset
    // first, so no earlier result survives a failure.
    ossl::LoadProviders();
    token.clear();
    stamp = {};
    const ossl::Integer nonce = NewNonce();
    // If no nonce was made, the request is not built. Either failure becomes SigningFailed, a
    // local fault rather than the authority's.
    const QByteArray request = nonce ? RequestDer(value, nonce.get()) : QByteArray();
    if (request.isEmpty()) {
        ERR_clear_error();
        return {SignError::SigningFailed, {}};
    }
    QByteArray body;
    SignFailure failure = Transfer(authority, request, body);
    if (failure)
        return failure;
    const auto* begin = reinterpret_cast<const unsigned char*>(body.constData());
    const unsigned char* p = begin;
    // d2i_TS_RESP advances p past what it parsed. A body that does not parse, or that has bytes
    // after the response, is TimeStampInvalid.
    const Response response(d2i_TS_RESP(nullptr, &p, static_cast<long>(body.size())));
    ERR_clear_error();
    if (!response || p != begin + body.size())
        return {SignError::TimeStampInvalid, {}};
    const long status =
        ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get())));
    // Only granted (0) and grantedWithMods (1) carry a token worth checking; every other status is
    // TimeStampRefused, with its text.
    if (status != 0 && status != 1)
        return {SignError::TimeStampRefused, StatusText(status)};
    PKCS7* answered = TS_RESP_get_token(response.get());
    // The token is checked at the current UTC time and must carry this request's nonce, so an
    // answer made for another request fails.
    failure = TimeStampCheck::CheckToken(answered, value, anchors, trustPoints,
                                         QDateTime::currentDateTimeUtc(), stamp, nonce.get());
    if (failure)
        return failure;
    // What is returned is the DER of the PKCS7 that was just checked, re-encoded from the parsed
    // response.
    token = ossl::Der(answered, i2d_PKCS7);
    if (token.isEmpty())
        return {SignError::TimeStampInvalid, {}};
    return {};
}

} // namespace TimeStampClient
