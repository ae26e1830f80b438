/*
 * Sets up a SoftHSM 2 token in a private folder for tests and fills it with keys and certificates.
 * The constructor writes a SoftHSM configuration and a p11-kit module file, points the environment
 * at them, and initializes the token with softhsm2-util. That environment is in place before the
 * first child program starts, so later runs see the same token. Import adds a private key with
 * softhsm2-util and then its certificate through ImportCertificate, which loads the PKCS#11 module
 * directly and creates an X.509 object on the token.
 */
#include "SoftToken.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <p11-kit/pkcs11.h>

namespace {

// Writes the certificate as a token object through the module itself
// (softhsm2-util imports keys only).
bool CreateCertificate(const QByteArray& der, const QByteArray& subject, QByteArray id,
                       QByteArray label)
{
    // The module is loaded for this call only; C_Initialize and C_Finalize bracket its use, and
    // the library is unloaded before returning.
    QLibrary library(QLatin1String(SoftToken::kModule));
    auto getList =
        library.load()
            ? reinterpret_cast<CK_C_GetFunctionList>(library.resolve("C_GetFunctionList"))
            : nullptr;
    CK_FUNCTION_LIST* f = nullptr;
    bool created = false;
    if (getList && getList(&f) == CKR_OK && f->C_Initialize(nullptr) == CKR_OK) {
        CK_SLOT_ID slots[16];
        CK_ULONG count = 16;
        CK_SESSION_HANDLE session = 0;
        QByteArray pin(SoftToken::kPin);
        // Only slots with a token present are listed, and count is updated to their number. The
        // loop stops at the first token whose label starts with kLabel and accepts a session, so
        // created reflects that single attempt.
        for (CK_ULONG i = 0; f->C_GetSlotList(CK_TRUE, slots, &count) == CKR_OK && i < count; ++i) {
            CK_TOKEN_INFO info{};
            f->C_GetTokenInfo(slots[i], &info);
            // Token labels are fixed-size fields padded with spaces, hence the trim before the
            // prefix match.
            if (!QByteArray(reinterpret_cast<const char*>(info.label), sizeof info.label)
                     .trimmed()
                     .startsWith(SoftToken::kLabel) ||
                f->C_OpenSession(slots[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr,
                                 &session) != CKR_OK)
                continue;
            // Logs in as the user with kPin, the PIN the constructor gave the token.
            f->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()),
                       static_cast<CK_ULONG>(pin.size()));
            CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
            CK_CERTIFICATE_TYPE type = CKC_X_509;
            CK_BBOOL yes = CK_TRUE;
            // The copies, like the by-value id and label, give CK_ATTRIBUTE the non-const pointers
            // it takes.
            QByteArray value = der;
            QByteArray name = subject;
            CK_ATTRIBUTE attributes[] = {
                {CKA_CLASS, &objectClass, sizeof objectClass},
                {CKA_CERTIFICATE_TYPE, &type, sizeof type},
                {CKA_TOKEN, &yes, sizeof yes},
                {CKA_VALUE, value.data(), static_cast<CK_ULONG>(value.size())},
                {CKA_SUBJECT, name.data(), static_cast<CK_ULONG>(name.size())},
                {CKA_ID, id.data(), static_cast<CK_ULONG>(id.size())},
                {CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())},
            };
            CK_OBJECT_HANDLE object = 0;
            // 7 is the number of entries in attributes.
            created = f->C_CreateObject(session, attributes, 7, &object) == CKR_OK;
            f->C_Logout(session);
            f->C_CloseSession(session);
            break;
        }
        f->C_Finalize(nullptr);
    }
    if (library.isLoaded())
        library.unload();
    return created;
}

} // namespace

bool SoftToken::Available()
{
#ifdef _WIN32
    return false;
#else
    return QFileInfo::exists(QLatin1String(kModule));
#endif
}

SoftToken::SoftToken(const QString& folder) : folder_(folder)
{
    QDir dir(folder);
    // If either folder cannot be made, ready_ stays false and nothing is configured.
    if (!dir.mkpath(QStringLiteral("tokens")) ||
        !dir.mkpath(QStringLiteral("config/pkcs11/modules")))
        return;
    // tokendir points at the private tokens folder, so the token's files stay inside `folder`.
    WriteAll(dir.filePath(QStringLiteral("softhsm2.conf")),
             QStringLiteral("directories.tokendir = %1\nobjectstore.backend = file\n"
                            "log.level = ERROR\n")
                 .arg(dir.filePath(QStringLiteral("tokens")))
                 .toUtf8());
    WriteAll(dir.filePath(QStringLiteral("config/pkcs11/modules/softhsm2.module")),
             QByteArray("module: ") + kModule + '\n');
    qputenv("SOFTHSM2_CONF", dir.filePath(QStringLiteral("softhsm2.conf")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    // --free puts the token in the first free slot; ready_ is the outcome of this run.
    ready_ = Run(QStringLiteral("softhsm2-util"),
                 {QStringLiteral("--init-token"), QStringLiteral("--free"),
                  QStringLiteral("--label"), QLatin1String(kLabel), QStringLiteral("--so-pin"),
                  QStringLiteral("123456"), QStringLiteral("--pin"), QLatin1String(kPin)})
                 .ok;
}

bool SoftToken::Import(const QString& folder, const QString& base, const QByteArray& id,
                       const QString& label)
{
    const QString stem = QDir(folder).filePath(base);
    // The id goes to softhsm2-util in hex, so the key's CKA_ID holds the same raw bytes that
    // CreateCertificate gives the certificate, pairing the two on the token.
    if (!Run(QStringLiteral("softhsm2-util"),
             {QStringLiteral("--import"), stem + QStringLiteral(".key"), QStringLiteral("--token"),
              QLatin1String(kLabel), QStringLiteral("--label"), label, QStringLiteral("--id"),
              QString::fromLatin1(id.toHex()), QStringLiteral("--pin"), QLatin1String(kPin)})
             .ok)
        return false;
    return ImportCertificate(stem + QStringLiteral(".pem"), id, label);
}

bool SoftToken::ImportCertificate(const QString& pemPath, const QByteArray& id,
                                  const QString& label)
{
    const QByteArray pem = ReadAll(pemPath);
    BIO* in = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    // Only the first certificate in the PEM file is read.
    X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (!cert)
        return false;
    unsigned char* der = nullptr;
    // With *der null, i2d_X509 allocates the buffer itself; it is released with OPENSSL_free
    // below.
    const int length = i2d_X509(cert, &der);
    unsigned char* subject = nullptr;
    const int subjectLength = i2d_X509_NAME(X509_get_subject_name(cert), &subject);
    const bool created =
        length > 0 && subjectLength > 0 &&
        CreateCertificate(QByteArray(reinterpret_cast<const char*>(der), length),
                          QByteArray(reinterpret_cast<const char*>(subject), subjectLength), id,
                          label.toUtf8());
    OPENSSL_free(der);
    OPENSSL_free(subject);
    X509_free(cert);
    return created;
}
