/*
 * Finds X.509 certificates on PKCS#11 tokens and signs with the private key that pairs with one of
 * them. Pkcs11Module owns the loaded library and its function list, and it is held by shared_ptr
 * so the module stays initialized while a credential's session lives. Tokens selects present,
 * initialized, login-requiring tokens that match a pkcs11: URI. CertificatesOn then reads their
 * certificate objects without logging in, sorting them by X509_check_ca into authorities and
 * others. List and Search only enumerate. Open insists on exactly one certificate, logs in, and
 * finds the private key with the same CKA_ID, and SignData signs through that logged-in session.
 */
#include "sign/Pkcs11Credential.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>

#include <cstring>
#include <openssl/ecdsa.h>
#include <openssl/x509v3.h>
#include <p11-kit/pkcs11.h>
#include <vector>

#ifdef _WIN32
// Windows' PKCS#11 modules pack their structures to 1 byte; the header does so
// on Windows by itself.
static_assert(sizeof(CK_ATTRIBUTE) == sizeof(CK_ULONG) * 2 + sizeof(void*),
              "PKCS#11 structures must be packed to 1 byte on Windows");
#endif

// A PKCS#11 module loaded and initialized, finalized and unloaded at the end.
class Pkcs11Module
{
public:
    // An empty path means the platform default. A bare file name is left to QLibrary's own search.
    static std::shared_ptr<Pkcs11Module> Load(const QString& path, SignFailure& failure)
    {
        const QString file = path.isEmpty() ? Pkcs11Credential::DefaultModule() : path;
        // Windows has no default module: nothing was named, nothing to name.
        if (file.isEmpty()) {
            failure = {SignError::ModuleUnusable, {}};
            return {};
        }
        // A path names a file that must be there; a bare name is searched for.
        if (file.contains(QLatin1Char('/')) && !QFileInfo::exists(file)) {
            failure = {SignError::ModuleMissing, QDir::toNativeSeparators(file)};
            return {};
        }
        auto module = std::shared_ptr<Pkcs11Module>(new Pkcs11Module);
        module->library_.setFileName(file);
        const bool loaded = module->library_.load();
        auto getList = loaded ? reinterpret_cast<CK_C_GetFunctionList>(
                                    module->library_.resolve("C_GetFunctionList"))
                              : nullptr;
        // The library must export C_GetFunctionList, and that call must succeed and return a
        // non-null list.
        if (!getList || getList(&module->functions_) != CKR_OK || !module->functions_) {
            // When the library did not load at all, QLibrary's reason is appended to the file
            // name.
            failure = {SignError::ModuleUnusable, loaded ? file
                                                         : file + QStringLiteral(" (") +
                                                               module->library_.errorString() +
                                                               QLatin1Char(')')};
            return {};
        }
        CK_C_INITIALIZE_ARGS arguments{};
        // No mutex callbacks are given, so the module is allowed to use the operating system's
        // locking.
        arguments.flags = CKF_OS_LOCKING_OK;
        const CK_RV result = module->functions_->C_Initialize(&arguments);
        // ALREADY_INITIALIZED means the module was already initialized elsewhere in this process.
        // It is accepted, but finalize_ stays false, so this owner never calls C_Finalize.
        if (result != CKR_OK && result != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
            failure = {SignError::ModuleUnusable,
                       file + QStringLiteral(" (código 0x%1)").arg(result, 0, 16)};
            // Cleared so that the destructor makes no call into a module that failed to
            // initialize.
            module->functions_ = nullptr;
            return {};
        }
        module->finalize_ = result == CKR_OK;
        return module;
    }

    ~Pkcs11Module()
    {
        // Finalizing must come before unloading, because functions_ points into the library.
        if (functions_ && finalize_)
            functions_->C_Finalize(nullptr);
        if (library_.isLoaded())
            library_.unload();
    }

    CK_FUNCTION_LIST* F() const { return functions_; }

private:
    Pkcs11Module() = default;
    QLibrary library_;
    CK_FUNCTION_LIST* functions_ = nullptr;
    bool finalize_ = false;
};

namespace {

// PKCS#11 text fields are fixed-size, space-padded and not NUL-terminated, so the size is passed
// explicitly and the padding trimmed.
QString Padded(const unsigned char* text, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text), static_cast<qsizetype>(size))
        .trimmed();
}

struct Token
{
    CK_SLOT_ID slot = 0;
    CK_TOKEN_INFO info{};
    QString label, manufacturer, serial, model;
};

// A certificate object on a token.
struct Found
{
    Token token;
    QByteArray id;
    QString label;
    ossl::Cert certificate;
};

QByteArray Attribute(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                     CK_ATTRIBUTE_TYPE type)
{
    // The first call passes a null buffer to learn the length, and the second call fills a buffer
    // of that size. CK_UNAVAILABLE_INFORMATION marks sensitive or absent attributes. An empty
    // attribute and a failure both give an empty array.
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    if (f->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK ||
        attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return {};
    QByteArray value(static_cast<qsizetype>(attribute.ulValueLen), '\0');
    attribute.pValue = value.data();
    if (f->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK)
        return {};
    return value;
}

std::vector<CK_OBJECT_HANDLE> FindObjects(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE session,
                                          CK_OBJECT_CLASS objectClass, const QByteArray* id)
{
    // Always filters on the class. The id, when given, must match CKA_ID byte for byte.
    std::vector<CK_ATTRIBUTE> filter = {{CKA_CLASS, &objectClass, sizeof objectClass}};
    if (id)
        filter.push_back(
            {CKA_ID, const_cast<char*>(id->constData()), static_cast<CK_ULONG>(id->size())});
    std::vector<CK_OBJECT_HANDLE> objects;
    if (f->C_FindObjectsInit(session, filter.data(), static_cast<CK_ULONG>(filter.size())) !=
        CKR_OK)
        return objects;
    CK_OBJECT_HANDLE batch[32];
    CK_ULONG count = 0;
    // Collects handles in batches of 32 until a call returns none or fails. C_FindObjectsFinal is
    // always called after a successful init, since a session allows only one search at a time.
    while (f->C_FindObjects(session, batch, 32, &count) == CKR_OK && count > 0)
        objects.insert(objects.end(), batch, batch + count);
    f->C_FindObjectsFinal(session);
    return objects;
}

// The tokens present that need a login (where signing keys live) and match
// `uri`.
std::vector<Token> Tokens(CK_FUNCTION_LIST* f, const Pkcs11Uri& uri)
{
    std::vector<Token> tokens;
    CK_ULONG count = 0;
    // CK_TRUE lists only slots with a token present. The count may change between the two calls,
    // so the slots are resized to the second count; if it grows, the second call fails and nothing
    // is returned.
    if (f->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0)
        return tokens;
    std::vector<CK_SLOT_ID> slots(count);
    if (f->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK)
        return tokens;
    slots.resize(count);
    for (CK_SLOT_ID slot : slots) {
        Token token;
        token.slot = slot;
        // Tokens that need no login, or that are not initialized, are skipped.
        if (f->C_GetTokenInfo(slot, &token.info) != CKR_OK ||
            !(token.info.flags & CKF_LOGIN_REQUIRED) || !(token.info.flags & CKF_TOKEN_INITIALIZED))
            continue;
        token.label = Padded(token.info.label, sizeof token.info.label);
        token.manufacturer = Padded(token.info.manufacturerID, sizeof token.info.manufacturerID);
        token.serial = Padded(token.info.serialNumber, sizeof token.info.serialNumber);
        token.model = Padded(token.info.model, sizeof token.info.model);
        if (uri.MatchesToken(token.label, token.manufacturer, token.serial, token.model))
            tokens.push_back(token);
    }
    return tokens;
}

// The X.509 certificates of one token matching `uri`'s object attributes.
void CertificatesOn(CK_FUNCTION_LIST* f, const Token& token, const Pkcs11Uri& uri, bool authorities,
                    std::vector<Found>& found)
{
    CK_SESSION_HANDLE session = 0;
    // A read-only session with no login, so only public objects are found.
    if (f->C_OpenSession(token.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK)
        return;
    for (CK_OBJECT_HANDLE object : FindObjects(f, session, CKO_CERTIFICATE, nullptr)) {
        Found entry;
        entry.token = token;
        entry.id = Attribute(f, session, object, CKA_ID);
        entry.label = QString::fromUtf8(Attribute(f, session, object, CKA_LABEL));
        const QByteArray der = Attribute(f, session, object, CKA_VALUE);
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        // An empty or undecodable CKA_VALUE leaves the certificate null, and that object is
        // skipped.
        entry.certificate.reset(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
        // The comparison with `authorities` makes each call collect one kind only: CA certificates
        // or end-entity ones.
        if (entry.certificate && uri.MatchesObject(entry.label, entry.id) &&
            (X509_check_ca(entry.certificate.get()) > 0) == authorities)
            found.push_back(std::move(entry));
    }
    f->C_CloseSession(session);
}

// The X.509 certificates on the tokens matching `uri`: the authorities'
// ones, or the others (a holder's, which may sign).
std::vector<Found> Certificates(CK_FUNCTION_LIST* f, const Pkcs11Uri& uri, bool authorities = false)
{
    std::vector<Found> found;
    for (const Token& token : Tokens(f, uri))
        CertificatesOn(f, token, uri, authorities, found);
    return found;
}

// These results mean the token or the session is gone, as opposed to an operation being refused.
bool Removed(CK_RV result)
{
    return result == CKR_TOKEN_NOT_PRESENT || result == CKR_DEVICE_REMOVED ||
           result == CKR_SESSION_HANDLE_INVALID || result == CKR_SESSION_CLOSED ||
           result == CKR_TOKEN_NOT_RECOGNIZED;
}

SignFailure TokenError(CK_RV result, SignError otherwise = SignError::TokenFailure)
{
    // A removed token carries no detail. Any other code is shown in hexadecimal under the cause
    // the caller chose.
    if (Removed(result))
        return {SignError::TokenRemoved, {}};
    return {otherwise, QStringLiteral("(código 0x%1)").arg(result, 0, 16)};
}

// Why the PIN was refused, with what the token tells of the tries left.
SignFailure PinFailure(CK_FUNCTION_LIST* f, CK_SLOT_ID slot, CK_RV result)
{
    CK_TOKEN_INFO info{};
    // Token info is re-read after the refusal to get fresh PIN flags. Its own result is ignored;
    // on failure info stays zeroed and only `result` decides.
    f->C_GetTokenInfo(slot, &info);
    // A lock takes precedence over a wrong PIN.
    if (result == CKR_PIN_LOCKED || (info.flags & CKF_USER_PIN_LOCKED))
        return {SignError::PinLocked, {}};
    if (result == CKR_PIN_INCORRECT || result == CKR_PIN_INVALID || result == CKR_PIN_LEN_RANGE) {
        if (info.flags & CKF_USER_PIN_FINAL_TRY)
            return {SignError::WrongPin,
                    QStringLiteral("Resta uma única tentativa antes do bloqueio do token.")};
        if (info.flags & CKF_USER_PIN_COUNT_LOW)
            return {SignError::WrongPin, QStringLiteral("Restam poucas tentativas antes do "
                                                        "bloqueio do token.")};
        return {SignError::WrongPin, {}};
    }
    return TokenError(result);
}

// The DER ECDSA-Sig-Value of a raw r || s signature.
QByteArray EcdsaDer(const QByteArray& raw)
{
    // r and s are equal-length halves, so a 64-byte P-256 signature gives 32 bytes each.
    const int half = static_cast<int>(raw.size() / 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    ECDSA_SIG* signature = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(bytes, half, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + half, half, nullptr);
    QByteArray der;
    // ECDSA_SIG_set0 takes ownership of r and s only on success. Nulling them then keeps the
    // BN_free calls below from freeing them twice, while on failure those calls release whatever
    // was allocated.
    if (signature && r && s && ECDSA_SIG_set0(signature, r, s)) {
        r = s = nullptr;
        der = ossl::Der(signature, i2d_ECDSA_SIG);
    }
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(signature);
    return der;
}

} // namespace

QString Pkcs11Credential::DefaultModule()
{
#ifdef _WIN32
    // No p11-kit on Windows: only the token vendor's module, named by the user.
    return {};
#else
    return QStringLiteral("p11-kit-proxy.so");
#endif
}

QList<Pkcs11Credential::Entry> Pkcs11Credential::List(const QString& modulePath, const QString& uri,
                                                      SignFailure& failure)
{
    QList<Entry> entries;
    // An empty URI becomes "pkcs11:", which filters nothing.
    const Pkcs11Uri filter = Pkcs11Uri::Parse(uri.isEmpty() ? QStringLiteral("pkcs11:") : uri);
    // A module path given inside the URI takes precedence over the argument.
    const auto module =
        Pkcs11Module::Load(filter.modulePath.isEmpty() ? modulePath : filter.modulePath, failure);
    if (!module)
        return entries;
    for (const Found& found : Certificates(module->F(), filter))
        entries.append(
            {Pkcs11Uri::Make(found.token.label, found.token.serial, found.id, found.label),
             found.token.label, CertificateInfo::Of(found.certificate.get())});
    return entries;
}

TokenDiagnosis Pkcs11Credential::Search(const ModuleSearch& search, const QDateTime& now)
{
    ossl::LoadProviders();
    TokenDiagnosis diagnosis;
    diagnosis.places = search.Places();
    // The key is the token serial, a NUL, then the SHA-256 of the certificate's DER. A certificate
    // reached again through another candidate module is therefore listed once.
    QSet<QByteArray> seen; // a token's serial and a certificate's hash: listed once
    const Pkcs11Uri any = Pkcs11Uri::Parse(QStringLiteral("pkcs11:"));
    for (const QString& path : search.Candidates()) {
        TokenDiagnosis::Module tried;
        tried.path = path;
        SignFailure failure;
        const auto module = Pkcs11Module::Load(path, failure);
        if (!module) {
            // A missing file is told apart from a module that is present but unusable.
            tried.state = failure.cause == SignError::ModuleMissing
                              ? TokenDiagnosis::Module::State::Missing
                              : TokenDiagnosis::Module::State::Failed;
            tried.cause = failure.Message();
            diagnosis.modules << tried;
            continue;
        }
        for (const Token& token : Tokens(module->F(), any)) {
            TokenDiagnosis::Token listed{token.label, token.manufacturer, token.model,
                                         token.serial};
            listed.pinLocked = token.info.flags & CKF_USER_PIN_LOCKED;
            listed.pinFinalTry = token.info.flags & CKF_USER_PIN_FINAL_TRY;
            listed.pinCountLow = token.info.flags & CKF_USER_PIN_COUNT_LOW;
            std::vector<Found> onToken;
            CertificatesOn(module->F(), token, any, false, onToken);
            for (const Found& found : onToken) {
                // Counts every certificate on the token, including those skipped below as already
                // listed.
                ++listed.certificates;
                const QByteArray key = token.serial.toUtf8() + '\0' +
                                       ossl::Sha256(ossl::CertificateDer(found.certificate.get()));
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                diagnosis.certificates.append(
                    {path, Pkcs11Uri::Make(token.label, token.serial, found.id, found.label),
                     token.label, CertificateInfo::Of(found.certificate.get()),
                     CheckForSigning(found.certificate.get(), now)});
            }
            tried.tokens << listed;
        }
        // A module that loaded but exposes no matching token is recorded as NoToken.
        tried.state = tried.tokens.isEmpty() ? TokenDiagnosis::Module::State::NoToken
                                             : TokenDiagnosis::Module::State::Tokens;
        diagnosis.modules << tried;
    }
    return diagnosis;
}

std::unique_ptr<Pkcs11Credential> Pkcs11Credential::Open(const QString& modulePath,
                                                         const QString& uri,
                                                         const PinPrompt& prompt,
                                                         SignFailure& failure)
{
    ossl::LoadProviders();
    const Pkcs11Uri filter = Pkcs11Uri::Parse(uri.isEmpty() ? QStringLiteral("pkcs11:") : uri);
    // An unparseable URI is reported as no certificate found, with the URI as detail.
    if (!filter.valid) {
        failure = {SignError::CertificateNotFound, uri};
        return {};
    }
    auto module =
        Pkcs11Module::Load(filter.modulePath.isEmpty() ? modulePath : filter.modulePath, failure);
    if (!module)
        return {};
    CK_FUNCTION_LIST* f = module->F();
    // Checked first so that "no token" can be told apart from "no certificate". Certificates lists
    // the tokens again itself.
    if (Tokens(f, filter).empty()) {
        failure = {SignError::TokenMissing, {}};
        return {};
    }
    std::vector<Found> found = Certificates(f, filter);
    // Exactly one certificate must match. None gives no detail; several give a message with their
    // count, asking for a narrower URI.
    if (found.size() != 1) {
        failure = {SignError::CertificateNotFound,
                   found.empty() ? QString()
                                 : QStringLiteral("Há %1 certificados: indique um pela URI "
                                                  "pkcs11: (--pkcs11).")
                                       .arg(found.size())};
        return {};
    }
    Found& chosen = found.front();
    // Uses the flags read while listing, so a locked PIN is refused before any prompt.
    if (chosen.token.info.flags & CKF_USER_PIN_LOCKED) {
        failure = {SignError::PinLocked, {}};
        return {};
    }

    std::unique_ptr<Pkcs11Credential> credential(new Pkcs11Credential);
    credential->module_ = module;
    credential->certificate_ = std::move(chosen.certificate);
    credential->chain_.reset(sk_X509_new_null());
    // A filter built only from the chosen token's serial and label, used to gather the CA
    // certificates on that token as the chain.
    Pkcs11Uri sameToken;
    sameToken.serial = chosen.token.serial;
    sameToken.token = chosen.token.label;
    for (Found& authority : Certificates(f, sameToken, true)) {
        // sk_X509_push returns the new count on success. The stack then owns the certificate, so
        // the unique_ptr releases it. On failure the Found entry still frees it.
        if (sk_X509_push(credential->chain_.get(), authority.certificate.get()) > 0)
            authority.certificate.release();
    }
    const CK_RV opened = f->C_OpenSession(chosen.token.slot, CKF_SERIAL_SESSION, nullptr, nullptr,
                                          &credential->session_);
    if (opened != CKR_OK) {
        failure = TokenError(opened);
        return {};
    }
    QByteArray pin;
    CK_RV result = CKR_OK;
    // With a protected authentication path the PIN is entered on the device itself, so none is
    // passed.
    if (chosen.token.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        result = f->C_Login(credential->session_, CKU_USER, nullptr, 0);
    } else {
        // A missing prompt, or one that returns false, counts as cancelled. The PIN is wiped on
        // every path once it is no longer needed.
        if (!prompt || !prompt(chosen.token.label, pin)) {
            ossl::Wipe(pin);
            failure = {SignError::Canceled, {}};
            return {};
        }
        result = f->C_Login(credential->session_, CKU_USER,
                            reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()),
                            static_cast<CK_ULONG>(pin.size()));
        ossl::Wipe(pin);
    }
    // An existing login is accepted, but loggedIn_ stays false, so the destructor logs out only a
    // login that this call made.
    if (result != CKR_OK && result != CKR_USER_ALREADY_LOGGED_IN) {
        failure = PinFailure(f, chosen.token.slot, result);
        return {};
    }
    credential->loggedIn_ = result == CKR_OK;
    // Now that the session is logged in, private objects are visible. Exactly one key with the
    // certificate's CKA_ID must exist.
    const auto keys = FindObjects(f, credential->session_, CKO_PRIVATE_KEY, &chosen.id);
    if (keys.size() != 1) {
        failure = {SignError::CertificateNotFound, {}};
        return {};
    }
    credential->key_ = keys.front();
    const QByteArray type = Attribute(f, credential->session_, credential->key_, CKA_KEY_TYPE);
    // CKA_KEY_TYPE is a raw CK_KEY_TYPE. When its size differs, keyType_ keeps its prior value,
    // and SignData treats any type but CKK_EC as RSA.
    if (type.size() == sizeof(CK_KEY_TYPE))
        std::memcpy(&credential->keyType_, type.constData(), sizeof(CK_KEY_TYPE));
    return credential;
}

Pkcs11Credential::~Pkcs11Credential()
{
    // A credential dropped in Open before its session opened has no session, so nothing is closed.
    // One dropped after a failed login is closed without a logout.
    if (module_ && session_) {
        if (loggedIn_)
            module_->F()->C_Logout(session_);
        module_->F()->C_CloseSession(session_);
    }
}

SignFailure Pkcs11Credential::SignData(const QByteArray& data, QByteArray& signature)
{
    CK_FUNCTION_LIST* f = module_->F();
    const bool ec = keyType_ == CKK_EC;
    // RSA: the token hashes and pads; EC: it signs our SHA-256 digest.
    CK_MECHANISM mechanism{ec ? CKM_ECDSA : CKM_SHA256_RSA_PKCS, nullptr, 0};
    QByteArray input = ec ? ossl::Sha256(data) : data;
    CK_ULONG length = 0;
    // Single-part signing: a first C_Sign with a null buffer to get the length, then the real
    // call. A failed init leaves length at 0 and skips both calls.
    CK_RV result = f->C_SignInit(session_, &mechanism, key_);
    if (result == CKR_OK)
        result = f->C_Sign(session_, reinterpret_cast<CK_BYTE_PTR>(input.data()),
                           static_cast<CK_ULONG>(input.size()), nullptr, &length);
    QByteArray raw(static_cast<qsizetype>(length), '\0');
    if (result == CKR_OK)
        result = f->C_Sign(session_, reinterpret_cast<CK_BYTE_PTR>(input.data()),
                           static_cast<CK_ULONG>(input.size()),
                           reinterpret_cast<CK_BYTE_PTR>(raw.data()), &length);
    if (result != CKR_OK)
        return TokenError(result, SignError::SigningFailed);
    // The second call may report fewer bytes than the first estimate, so the buffer is cut to the
    // length actually written.
    raw.resize(static_cast<qsizetype>(length));
    signature = ec ? EcdsaDer(raw) : raw;
    // An empty result, for instance when the DER conversion fails, is reported as SigningFailed.
    return signature.isEmpty() ? SignFailure{SignError::SigningFailed, {}} : SignFailure{};
}
