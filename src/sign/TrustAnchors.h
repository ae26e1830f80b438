#pragma once

#include "sign/OpenSsl.h"

#include <QString>
#include <QStringList>

#include <vector>

// ICP-Brasil's data shipped with the program: its current roots, the
// authorities under them, their manifest and the signature policies.
namespace BundledPki {

// The folder that holds them: beside the program as installed (the
// Debian package's share folder, the Windows program's folder, the build
// tree's share folder), else its installed path; empty when neither exists.
QString Folder();

// Puts another folder in place of Folder() (tests, or a host that keeps the
// data elsewhere); an empty one brings the search back.
void SetFolder(const QString& folder);

QString RootsFolder(const QString& folder);     // icp-brasil-roots/, one PEM a root
QString AuthoritiesFile(const QString& folder); // icp-brasil-acs.pem
QString ManifestFile(const QString& folder);    // icp-brasil-manifest.tsv
QString PoliciesFolder(const QString& folder);  // politicas/, the policy files (DER)

} // namespace BundledPki

// Where a verification's trust comes from. Never the system's TLS store.
struct TrustSources
{
    QString bundleFolder; // ICP-Brasil's roots and authorities (BundledPki::Folder())
    QString rootsFolder;  // the settings' extra anchors (Raizes=), PEM or DER files
    QStringList caFiles;  // anchors for one run (--ca-file)

    // The bundled data alone.
    static TrustSources Bundled();
};

// Whether a file given as an anchor for one run (--ca-file) can serve: None
// when it holds at least one certificate (PEM or DER); otherwise why not, in
// a Portuguese sentence naming the file in *why.
enum class AnchorFileProblem
{
    None,
    Missing,       // no such file
    Unreadable,    // it could not be read (a folder, no permission, an I/O error)
    NoCertificate, // read, but no certificate in it
};
AnchorFileProblem CheckAnchorFile(const QString& path, QString* why);

// The certificates those sources hold. Roots are trust anchors; the bundled
// authorities only help build chains; the configured ones are anchors when
// they are roots, and help build chains otherwise.
class TrustAnchors
{
public:
    static TrustAnchors Load(const TrustSources& sources);

    const std::vector<ossl::Cert>& BundledRoots() const { return roots_; }
    const std::vector<ossl::Cert>& BundledAuthorities() const { return authorities_; }
    const std::vector<ossl::Cert>& Configured() const { return configured_; }

    // Whether `certificate` is one of the configured roots (the same bytes).
    bool IsConfiguredRoot(X509* certificate) const;

    // A store with the bundled roots, the configured certificates, and
    // `extraRoots` (a policy's trust points). Nothing else: no default paths.
    ossl::Store NewStore(const std::vector<ossl::Cert>& extraRoots = {}) const;

private:
    std::vector<ossl::Cert> roots_;
    std::vector<ossl::Cert> authorities_;
    std::vector<ossl::Cert> configured_;
};
