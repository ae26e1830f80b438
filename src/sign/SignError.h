#pragma once

#include <QString>

// Why signing or verifying failed.
enum class SignError
{
    None,
    // The signed file and the signature file.
    FileUnreadable,      // the proposal could not be read
    FileChanged,         // the proposal is no longer the file opened or saved
    SignatureUnreadable, // the .p7s could not be read
    SignatureWrite,      // the .p7s could not be written
    NotASignature,       // the .p7s is not a detached CMS signature
    // The certificate.
    CertificateUnreadable, // the PKCS#12 file could not be read or holds no key and certificate
    WrongPassword,         // the PKCS#12 password does not open it
    Expired,               // past its validity
    NotYetValid,           // before its validity
    NotForSigning,         // key usage without digitalSignature nor nonRepudiation
    WeakKey,               // RSA under 2048 bits, or an EC curve other than P-256
    ClockWrong,            // the computer's date is before the certificate's start (or a save)
    // The token.
    ModuleMissing,       // no PKCS#11 module file at the path given
    ModuleUnusable,      // the PKCS#11 module could not be loaded or started
    TokenMissing,        // no token matches the URI
    CertificateNotFound, // no certificate with a private key on the token matches
    WrongPin,            // the PIN is wrong
    PinLocked,           // the token refuses the PIN for good
    TokenRemoved,        // the token was taken out while in use
    TokenFailure,        // the token failed otherwise
    // Signing and checking.
    SigningFailed,  // OpenSSL or the token could not make the signature
    BadSignature,   // the signature over the signed attributes is not valid
    ContentChanged, // the signature does not cover the file's current bytes
    OtherDocument,  // the certificate's CPF/CNPJ is not the proposal's
    AlreadySigned,  // a co-signature by a certificate that signed already
    Canceled,       // the user gave up
    // The time-stamp authority (AD-RT).
    TimeStampUnreachable,  // no connection to the authority
    TimeStampTimeout,      // no whole answer within the time allowed
    TimeStampRefused,      // an HTTP error, or a status other than granted
    TimeStampTooLarge,     // an answer over the size allowed
    TimeStampWrongImprint, // a token over other bytes than the signature's value
    TimeStampWrongNonce,   // a token that does not answer this request
    TimeStampNotAuthority, // its certificate lacks the critical timeStamping key usage
    TimeStampUntrusted,    // its chain reaches no trust point of the policy nor anchor
    TimeStampInvalid,      // not a token, or its signature does not verify
};

// A failure: its cause, and what it concerns (a path, a name, a detail from
// the library, the remaining tries of a PIN). Message() is the Portuguese
// sentence shown to the user; it never holds a password or a PIN.
struct SignFailure
{
    SignError cause = SignError::None;
    QString detail;

    explicit operator bool() const { return cause != SignError::None; }
    QString Message() const;
};

// The sentence of a cause alone.
QString SignErrorText(SignError cause);

// Whether the time-stamp authority failed (a signature without the
// time-stamp, AD-RB, may then be offered).
bool IsTimeStampFailure(SignError cause);
