#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the committee learns of one returned proposal file: its row of the
// tally. Small and flat: the file's data is gone once it is checked.
struct TallyRow
{
    QString path;     // as given (or found in a folder)
    QString fileName; // without its folder
    QString sha256;   // of the bytes read, lowercase hexadecimal; empty when unreadable
    bool opened = false;

    QString supplier;     // the name the file holds
    QString document;     // the CPF/CNPJ as the file holds it
    QString documentKind; // "CPF", "CNPJ", or empty when neither is valid

    // The signature beside the file: "ausente", or the verifier's line.
    QString signature;
    // Who signed, as the certificate says ("NOME (CPF 123.456.789-09)"), and
    // how that relates to the supplier.
    QString signer;
    enum class SignerIs
    {
        Nobody,         // no signature, or none that could be read
        Supplier,       // a certificate of the supplier's own CPF/CNPJ
        Representative, // a person's e-CPF signing for the supplier's CNPJ
        Other,          // someone else
    };
    SignerIs signerIs = SignerIs::Nobody;

    // Every reason why the row is not apt, in the order found.
    QStringList reasons;

    // The sums of the scores by the original's factors, and their total.
    QList<qint64> factorSums;
    qint64 total = 0;

    // The place in the ranking (1, 2, ...), 0 for a row not apt; rows of the
    // same total share a place and are marked as tied.
    int rank = 0;
    bool tie = false;

    bool Apt() const { return reasons.isEmpty(); }
};
