/*
 * Gathers CRLs for checking a certificate chain at one moment. The constructor loads every CRL
 * found in a local folder. CoverChain then makes sure each issuer in the chain has a CRL usable at
 * that moment, looking first in a cache keyed by a hash of the URL, then downloading from the
 * certificate's http distribution points. Only usable downloads are cached and added. RevokedAt
 * looks certificates up in everything gathered, and notes_ collects why downloads failed.
 */
#include "sign/Revocation.h"

#include "file/SafeFile.h"
#include "sign/SignatureFiles.h"

#include <QDir>

#include <openssl/err.h>
#include <openssl/x509v3.h>

namespace {

QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

QStringList CrlAddresses(X509* certificate)
{
    QStringList addresses;
    auto* points = static_cast<STACK_OF(DIST_POINT)*>(
        X509_get_ext_d2i(certificate, NID_crl_distribution_points, nullptr, nullptr));
    for (int i = 0; i < sk_DIST_POINT_num(points); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points, i);
        // DIST_POINT_NAME type 0 is a full name; relative names are skipped. Of the full names,
        // only http URIs are kept.
        if (!point->distpoint || point->distpoint->type != 0)
            continue;
        const GENERAL_NAMES* names = point->distpoint->name.fullname;
        for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
            if (name->type != GEN_URI)
                continue;
            const QString uri = QString::fromLatin1(ossl::Bytes(name->d.uniformResourceIdentifier));
            if (uri.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
                addresses << uri;
        }
    }
    // The decoded stack is owned here; pop_free accepts the null returned when the extension is
    // absent.
    sk_DIST_POINT_pop_free(points, DIST_POINT_free);
    ERR_clear_error();
    return addresses;
}

CrlCollection::CrlCollection(const RevocationSources& sources, const QDateTime& at)
    : sources_(sources), at_(at), stack_(sk_X509_CRL_new_null())
{
    // The default cache folder is the data folder's "lcr". Files from crlFolder are read in name
    // order, unreadable ones are skipped, and each file may hold several CRLs, all added without a
    // usability check.
    if (sources_.cacheFolder.isEmpty())
        sources_.cacheFolder = SafeFile::DataFolder() + QStringLiteral("/lcr");
    if (sources_.crlFolder.isEmpty())
        return;
    const QDir folder(sources_.crlFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        QByteArray bytes;
        if (!SignatureFiles::Read(folder.filePath(name), bytes))
            continue;
        for (ossl::Crl& crl : ossl::CrlsIn(bytes))
            Add(std::move(crl));
    }
}

void CrlCollection::Add(ossl::Crl crl)
{
    // On a successful push the stack owns the CRL, so it is released; otherwise the Crl wrapper
    // frees it.
    if (crl && stack_ && sk_X509_CRL_push(stack_.get(), crl.get()) > 0)
        crl.release();
}

bool CrlCollection::Usable(X509_CRL* crl, X509* issuer, const QDateTime& at)
{
    // A CRL is usable only when its issuer name matches the issuer's subject, the issuer's key
    // verifies it, and thisUpdate <= at <= nextUpdate. A CRL with no nextUpdate fails that last
    // test.
    if (!crl || !issuer || X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(issuer)))
        return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool signedByIssuer = key && X509_CRL_verify(crl, key) == 1;
    ERR_clear_error();
    const QDateTime thisUpdate = ossl::ToDateTime(X509_CRL_get0_lastUpdate(crl));
    const QDateTime nextUpdate = ossl::ToDateTime(X509_CRL_get0_nextUpdate(crl));
    return signedByIssuer && thisUpdate.isValid() && nextUpdate.isValid() && thisUpdate <= at &&
           at <= nextUpdate;
}

bool CrlCollection::Covered(X509* issuer) const
{
    for (int i = 0; i < sk_X509_CRL_num(stack_.get()); ++i) {
        if (Usable(sk_X509_CRL_value(stack_.get(), i), issuer, at_))
            return true;
    }
    return false;
}

// Returns the date from the first CRL, in the order added, that lists the certificate; returns an
// invalid date when none does. Usability is not rechecked here.
QDateTime CrlCollection::RevokedAt(X509* certificate) const
{
    for (int i = 0; i < sk_X509_CRL_num(stack_.get()); ++i) {
        X509_REVOKED* revoked = nullptr;
        if (X509_CRL_get0_by_cert(sk_X509_CRL_value(stack_.get(), i), &revoked, certificate) == 1 &&
            revoked)
            return ossl::ToDateTime(X509_REVOKED_get0_revocationDate(revoked));
    }
    return {};
}

QString CrlCollection::CachePath(const QString& url) const
{
    // The file name is the hex SHA-256 of the URL, so each URL has one fixed file, overwritten by
    // a newer download.
    return sources_.cacheFolder + QLatin1Char('/') +
           QString::fromLatin1(ossl::Sha256(url.toUtf8()).toHex()) + QStringLiteral(".crl");
}

bool CrlCollection::FromCache(const QString& url, X509* issuer)
{
    QByteArray bytes;
    if (!SignatureFiles::Read(CachePath(url), bytes))
        return false;
    for (ossl::Crl& crl : ossl::CrlsIn(bytes)) {
        // The first CRL in the file that is usable at at_ is added. The check is repeated here
        // because at_ may differ from the moment the file was cached.
        if (Usable(crl.get(), issuer, at_)) {
            Add(std::move(crl));
            return true;
        }
    }
    return false;
}

void CrlCollection::Download(const QString& url, X509* issuer)
{
    QByteArray body;
    QString why;
    // Counts attempts, including those that fail.
    ++downloads_;
    if (!CrlDownload::Fetch(url, sources_.limits, body, why)) {
        notes_ << QStringLiteral("LCR não obtida: %1.").arg(why);
        return;
    }
    std::vector<ossl::Crl> crls = ossl::CrlsIn(body);
    // The body must hold exactly one CRL; zero or several are rejected.
    if (crls.size() != 1) {
        notes_ << QStringLiteral("LCR não obtida: %1 não trouxe uma LCR.").arg(url);
        return;
    }
    X509_CRL* crl = crls.front().get();
    if (!Usable(crl, issuer, at_)) {
        const QDateTime next = ossl::ToDateTime(X509_CRL_get0_nextUpdate(crl));
        // An expiry before at_ is reported with its date; every other reason for being unusable
        // gets the general message naming the issuer.
        notes_ << (next.isValid() && next < at_
                       ? QStringLiteral("A LCR de %1 venceu em %2.").arg(url, DateText(next))
                       : QStringLiteral("A LCR de %1 não é de %2 ou não está em vigor.")
                             .arg(url, ossl::CommonName(X509_get_subject_name(issuer))));
        return;
    }
    // The cache is written only after the usability check, so a download that was never usable is
    // never stored.
    QDir().mkpath(sources_.cacheFolder);
    SafeFile::WriteWhole(CachePath(url), ossl::Der(crl, i2d_X509_CRL), nullptr);
    Add(std::move(crls.front()));
}

void CrlCollection::CoverChain(STACK_OF(X509) * chain)
{
    const int count = sk_X509_num(chain);
    // The chain runs from subject to issuer, so each certificate is paired with the one after it;
    // the last has no issuer and is not checked.
    for (int i = 0; i + 1 < count; ++i) {
        X509* certificate = sk_X509_value(chain, i);
        X509* issuer = sk_X509_value(chain, i + 1);
        if (Covered(issuer) || !sources_.download)
            continue;
        for (const QString& url : CrlAddresses(certificate)) {
            // tried_ persists across links and calls, so each URL is fetched or read from the
            // cache at most once per collection.
            if (tried_.contains(url))
                continue;
            tried_.insert(url);
            // Stops at the first URL whose cached or downloaded CRL covers the issuer.
            if (FromCache(url, issuer))
                break;
            Download(url, issuer);
            if (Covered(issuer))
                break;
        }
    }
}
