/*
 * Locates the bundled ICP-Brasil data and loads trust certificates from it and from the configured
 * sources. BundledPki::Folder picks the first candidate folder that has a roots subfolder, unless
 * SetFolder has put another in place; the path helpers only append fixed names. TrustAnchors::Load
 * reads certificates into three lists (bundled roots, bundled authorities and configured ones),
 * silently skipping files it cannot read, and NewStore builds an OpenSSL store from them.
 * CheckAnchorFile explains, in Portuguese, why a --ca-file cannot serve.
 */
#include "sign/TrustAnchors.h"

#include "file/Process.h"
#include "sign/SignatureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <openssl/err.h>

namespace BundledPki {

namespace {

// This function-local static is set by SetFolder and read by Folder, shared across the process;
// empty means search.
QString& Overridden()
{
    static QString folder;
    return folder;
}

} // namespace

QString Folder()
{
    if (!Overridden().isEmpty())
        return Overridden();
    // The folder relative to the executable is tried before the installed path. A candidate counts
    // only if its roots subfolder exists as a directory.
    const QStringList candidates = {
        QDir::cleanPath(
            QDir(Process::ExecutableFolder()).filePath(QStringLiteral(OFERTIS_PKI_FROM_BINDIR))),
        QStringLiteral(OFERTIS_INSTALLED_PKI)};
    for (const QString& folder : candidates) {
        if (QFileInfo(RootsFolder(folder)).isDir())
            return folder;
    }
    return {};
}

void SetFolder(const QString& folder)
{
    Overridden() = folder;
}

QString RootsFolder(const QString& folder)
{
    return folder + QStringLiteral("/icp-brasil-roots");
}

QString AuthoritiesFile(const QString& folder)
{
    return folder + QStringLiteral("/icp-brasil-acs.pem");
}

QString ManifestFile(const QString& folder)
{
    return folder + QStringLiteral("/icp-brasil-manifest.tsv");
}

QString PoliciesFolder(const QString& folder)
{
    return folder + QStringLiteral("/politicas");
}

} // namespace BundledPki

namespace {

void AddFile(const QString& path, std::vector<ossl::Cert>& into)
{
    QByteArray bytes;
    // A file that cannot be read adds nothing and reports nothing. Every certificate found in the
    // bytes is appended.
    if (!SignatureFiles::Read(path, bytes))
        return;
    for (ossl::Cert& certificate : ossl::CertificatesIn(bytes))
        into.push_back(std::move(certificate));
}

void AddFolder(const QString& folder, std::vector<ossl::Cert>& into)
{
    // An empty name is skipped because QDir would take it as the current directory.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // Only readable plain files directly in the folder are loaded, in name order, so the load
    // order is stable; subfolders are not entered.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        AddFile(dir.filePath(name), into);
}

} // namespace

AnchorFileProblem CheckAnchorFile(const QString& path, QString* why)
{
    const QString shown = QDir::toNativeSeparators(path);
    // why must point to a string: it is written on every path, with the reason, or cleared on
    // success. The checks run in order: existence, reading, then certificate content.
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("O arquivo de raízes %1 não existe.").arg(shown);
        return AnchorFileProblem::Missing;
    }
    QByteArray bytes;
    QString cause;
    if (!SignatureFiles::Read(path, bytes, &cause)) {
        *why = QStringLiteral("O arquivo de raízes %1 não pôde ser lido: %2").arg(shown, cause);
        return AnchorFileProblem::Unreadable;
    }
    if (ossl::CertificatesIn(bytes).empty()) {
        *why = QStringLiteral("O arquivo de raízes %1 não contém nenhum certificado (PEM ou "
                              "DER).")
                   .arg(shown);
        return AnchorFileProblem::NoCertificate;
    }
    why->clear();
    return AnchorFileProblem::None;
}

TrustSources TrustSources::Bundled()
{
    TrustSources sources;
    sources.bundleFolder = BundledPki::Folder();
    return sources;
}

TrustAnchors TrustAnchors::Load(const TrustSources& sources)
{
    TrustAnchors anchors;
    // Bundled roots become anchors and bundled authorities only intermediates; without a bundle
    // folder both lists stay empty.
    if (!sources.bundleFolder.isEmpty()) {
        AddFolder(BundledPki::RootsFolder(sources.bundleFolder), anchors.roots_);
        AddFile(BundledPki::AuthoritiesFile(sources.bundleFolder), anchors.authorities_);
    }
    // The settings' folder and then each non-empty --ca-file all go into configured_.
    AddFolder(sources.rootsFolder, anchors.configured_);
    for (const QString& file : sources.caFiles) {
        if (!file.isEmpty())
            AddFile(file, anchors.configured_);
    }
    return anchors;
}

bool TrustAnchors::IsConfiguredRoot(X509* certificate) const
{
    for (const ossl::Cert& configured : configured_) {
        // A configured certificate needs both an X509_cmp match and a self-signature, so a
        // configured intermediate is not taken for a root.
        if (X509_cmp(configured.get(), certificate) == 0 && ossl::SelfSigned(configured.get()))
            return true;
    }
    return false;
}

ossl::Store TrustAnchors::NewStore(const std::vector<ossl::Cert>& extraRoots) const
{
    ossl::Store store(X509_STORE_new());
    if (!store)
        return store;
    // Bundled authorities are not added to the store; only roots_, configured_ and extraRoots are.
    for (const auto* list : {&roots_, &configured_, &extraRoots}) {
        for (const ossl::Cert& certificate : *list)
            X509_STORE_add_cert(store.get(), certificate.get());
    }
    // Any errors the adds left on OpenSSL's queue are cleared, so later readers of the queue do
    // not see them.
    ERR_clear_error();
    return store;
}
