/*
 * Builds the ordered list of PKCS#11 module files to try, and turns a search's results into
 * readable text. ModuleSearch::Default fills in the proxy (not on Windows), the vendor table from
 * VendorTable, and the configured path. Candidates orders and deduplicates these for loading,
 * while Places lists where they were sought. TokenDiagnosis::Text renders what was found, one
 * module, token or certificate per line, and names the recorded places when no certificate was
 * found.
 */
#include "sign/TokenSearch.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The module files of the tokens and cards common in Brazil, by vendor.
#ifdef _WIN32
const char* const kVendorFiles[] = {
    "eTPKCS11.dll",      // SafeNet eToken (Thales)
    "IDPrimePKCS11.dll", // Thales / Gemalto IDPrime
    "aetpkss1.dll",      // SafeSign IC (G+D StarSign, Valid)
    "WDPKCS.dll",        // Watchdata
    "wdpkcs_icp.dll",    // Watchdata ICP-Brasil
    "gclib.dll",         // Gemalto Classic Client
    "eps2003csp11.dll",  // Feitian ePass2003
    "acospkcs11.dll",    // ACS
    "opensc-pkcs11.dll", // OpenSC
};
#else
// Entries are relative to each folder of kLinuxFolders, so a subpath such as
// pkcs11/opensc-pkcs11.so looks inside those folders.
const char* const kVendorFiles[] = {
    "libeTPkcs11.so",                     // SafeNet eToken (Thales)
    "libIDPrimePKCS11.so",                // Thales / Gemalto IDPrime
    "libaetpkss.so",                      // SafeSign IC (G+D StarSign, Valid)
    "libaetpkss.so.3",                    //
    "watchdata/ICP/lib/libwdpkcs_icp.so", // Watchdata ICP-Brasil
    "libwdpkcs_icp.so",                   //
    "libwdpkcs.so",                       // Watchdata
    "libgclib.so",                        // Gemalto Classic Client
    "libcastle.so.1.0.0",                 // Feitian ePass2003
    "libepsng_p11.so",                    //
    "libacospkcs11.so",                   // ACS
    "opensc-pkcs11.so",                   // OpenSC
    "pkcs11/opensc-pkcs11.so",            //
};
// Every vendor file is looked for in each of these folders: 5 folders by 13 files gives 65 paths.
const char* const kLinuxFolders[] = {
    "/usr/lib", "/usr/lib64", "/usr/lib/x86_64-linux-gnu", "/usr/local/lib", "/opt/lib",
};
#endif

// Shows day, month and four-digit year in local time; the hour is left out.
QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString StateText(const TokenDiagnosis::Module& module)
{
    using State = TokenDiagnosis::Module::State;
    // Every State has a case; the final return only covers a value outside the enumeration.
    switch (module.state) {
    case State::Missing:
        return QStringLiteral("não encontrado");
    case State::Failed:
        return QStringLiteral("não carregou (%1)").arg(module.cause);
    case State::NoToken:
        return QStringLiteral("carregado, nenhum token presente");
    case State::Tokens:
        return QStringLiteral("carregado, %1 token(s)").arg(module.tokens.size());
    }
    return {};
}

} // namespace

ModuleSearch ModuleSearch::Default(const QString& configured)
{
    ModuleSearch search;
#ifndef _WIN32
    // The proxy is given by file name alone, with no folder, unlike the vendor paths.
    search.proxy = QStringLiteral("p11-kit-proxy.so");
#endif
    search.vendorModules = VendorTable();
    search.configured = configured;
    return search;
}

QStringList ModuleSearch::VendorTable()
{
    QStringList table;
#ifdef _WIN32
    // Windows paths are built under the SystemRoot folder, with its separators turned into slashes
    // to match the rest of the path.
    const QString system = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot")) +
                           QStringLiteral("/System32/");
    for (const char* file : kVendorFiles)
        table << system + QLatin1String(file);
#else
    // Folders are the outer loop and files the inner, so every /usr/lib path comes before any
    // /usr/lib64 one.
    for (const char* folder : kLinuxFolders) {
        for (const char* file : kVendorFiles)
            table << QLatin1String(folder) + QLatin1Char('/') + QLatin1String(file);
    }
#endif
    return table;
}

QStringList ModuleSearch::Candidates() const
{
    QStringList candidates;
    QStringList files; // the files behind them, each tried once
    // The proxy always comes first and is not checked for existence.
    if (!proxy.isEmpty())
        candidates << proxy;
    for (const QString& file : vendorModules) {
        // canonicalFilePath is empty for a missing file, so only existing vendor files are kept.
        // Resolving links makes two names of one file, such as a link and its target, count once,
        // keeping the name listed first.
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty() && !files.contains(canonical)) {
            files << canonical;
            candidates << file;
        }
    }
    const QString canonical = QFileInfo(configured).canonicalFilePath();
    // The configured module is added even when it does not exist, so the diagnosis can report it
    // as missing. It is skipped only when it resolves to a vendor file already in the list.
    if (!configured.isEmpty() && (canonical.isEmpty() || !files.contains(canonical)))
        candidates << configured;
    return candidates;
}

QStringList ModuleSearch::Places() const
{
    QStringList places;
    if (!proxy.isEmpty())
        places << QStringLiteral("os módulos registrados no p11-kit");
    for (const QString& file : vendorModules) {
        // This is the folder of each vendor path, listed once; for example,
        // pkcs11/opensc-pkcs11.so under /usr/lib gives /usr/lib/pkcs11.
        const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
        if (!places.contains(folder))
            places << folder;
    }
    if (!configured.isEmpty())
        places << QDir::toNativeSeparators(configured);
    return places;
}

QString TokenDiagnosis::Text() const
{
    QString text;
    for (const Module& module : modules) {
        text += QStringLiteral("Módulo %1: %2\n")
                    .arg(QDir::toNativeSeparators(module.path), StateText(module));
        for (const Token& token : module.tokens) {
            QString state;
            // Only the most severe PIN state is shown: locked beats final try, which beats low
            // count.
            if (token.pinLocked)
                state = QStringLiteral(", PIN bloqueado");
            else if (token.pinFinalTry)
                state = QStringLiteral(", resta uma tentativa de PIN");
            else if (token.pinCountLow)
                state = QStringLiteral(", restam poucas tentativas de PIN");
            // The four strings fill %1 to %4 together; then the count takes %5 and the PIN state
            // takes %6, which is empty for a token with no PIN warning.
            text += QStringLiteral("  Token \"%1\" (%2 %3, série %4): %5 certificado(s)%6\n")
                        .arg(token.label, token.manufacturer, token.model, token.serial)
                        .arg(token.certificates)
                        .arg(state);
        }
    }
    for (const Certificate& certificate : certificates) {
        const CertificateInfo& info = certificate.info;
        text += QStringLiteral("Certificado: %1").arg(info.holderName);
        if (!info.DocumentText().isEmpty())
            text += QStringLiteral(", ") + info.DocumentText();
        text += QStringLiteral(", emitido por %1, válido de %2 a %3, no token \"%4\"\n")
                    .arg(info.issuerName, DateText(info.notBefore), DateText(info.notAfter),
                         certificate.tokenLabel);
        // unfit is true when there is a failure, and its message then says why this certificate
        // cannot sign.
        text += certificate.unfit
                    ? QStringLiteral("  Não pode assinar: %1\n").arg(certificate.unfit.Message())
                    : QStringLiteral("  Pode assinar.\n");
    }
    // The places line appears only when no certificate was found, even if some modules loaded.
    if (certificates.isEmpty())
        text += QStringLiteral("Nenhum certificado em token ou cartão foi encontrado. Lugares "
                               "procurados: %1.\n")
                    .arg(places.join(QStringLiteral(", ")));
    return text;
}
