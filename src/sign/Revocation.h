#pragma once

#include "sign/CrlDownload.h"
#include "sign/OpenSsl.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// Where certificate revocation lists (LCRs) come from, offline first.
struct RevocationSources
{
    QString crlFolder;     // the settings' folder of CRLs (LCRs=), PEM or DER files
    bool download = false; // BaixarLCR=sim: fetch them from the certificates' addresses
    QString cacheFolder;   // where downloads are kept; empty: SafeFile::DataFolder()/lcr
    CrlDownload::Limits limits;
};

// The CRLs of one verification: those inside the signature, those of the
// folder, and those downloaded (or taken from the cache of earlier
// downloads) for the certificates no CRL in force covers.
class CrlCollection
{
public:
    CrlCollection(const RevocationSources& sources, const QDateTime& at);

    void Add(ossl::Crl crl);
    // The time the CRLs must be in force at from now on.
    void SetTime(const QDateTime& at) { at_ = at; }
    // Each certificate of `chain` below its root: when no CRL in force from
    // its issuer is at hand and downloads are allowed, one is fetched from
    // the certificate's distribution points (HTTP), its signature and
    // validity checked, and kept in the cache.
    void CoverChain(STACK_OF(X509) * chain);

    // The CRLs at hand, for a verification (owned by the collection).
    STACK_OF(X509_CRL) * Stack() const { return stack_.get(); }
    // What went wrong while downloading, one line each.
    const QStringList& Notes() const { return notes_; }
    int Downloads() const { return downloads_; }

    // Whether `crl` is the issuer's (signature checked) and in force at `at`.
    static bool Usable(X509_CRL* crl, X509* issuer, const QDateTime& at);
    // The revocation date of `certificate` in the CRLs at hand; invalid when
    // none lists it.
    QDateTime RevokedAt(X509* certificate) const;

private:
    bool Covered(X509* issuer) const;
    bool FromCache(const QString& url, X509* issuer);
    void Download(const QString& url, X509* issuer);
    QString CachePath(const QString& url) const;

    RevocationSources sources_;
    QDateTime at_;
    ossl::Crls stack_;
    QSet<QString> tried_;
    QStringList notes_;
    int downloads_ = 0;
};

// The http:// addresses of a certificate's CRL distribution points.
QStringList CrlAddresses(X509* certificate);
