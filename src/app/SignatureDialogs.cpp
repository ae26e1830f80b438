/*
 * Provides the signature dialogs behind two replaceable handlers held in function-local statics.
 * ChooseCertificate and AskSecret call the installed handler when one is set, and otherwise the
 * real Qt dialog. ShowChoice lists ChoiceItems in a non-editable item dialog and maps the picked
 * row back to the token certificate at the same index; the last row leads to a file dialog for an
 * A1 file. ShowSecret asks for the secret in a password-mode line edit and overwrites the text
 * afterward. SetChooseHandler and SetSecretHandler return the previous handler so a caller can
 * restore it.
 */
#include "app/SignatureDialogs.h"

#include "app/FileDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace SignatureDialogs {

namespace {

const QString kA1 = QStringLiteral("Certificado A1 em arquivo (.pfx, .p12)…");

CertificateChoice ShowChoice(QWidget* parent, const TokenDiagnosis& tokens)
{
    const QStringList items = ChoiceItems(tokens);
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, QStringLiteral("Assinar digitalmente"),
                                               ChoiceLabel(tokens), items, 0, false, &ok);
    CertificateChoice choice;
    if (!ok)
        return choice;
    // Rows line up with tokens.certificates by index, because ChoiceItems adds them in order with
    // kA1 last. With two certificates, index 2 is the A1 row. If two rows read the same, indexOf
    // returns the first of them.
    const qsizetype index = items.indexOf(item);
    if (index >= 0 && index < tokens.certificates.size()) {
        choice.pkcs11 = tokens.certificates.at(index).uri;
        choice.module = tokens.certificates.at(index).module;
        return choice;
    }
    FileDialog::OpenRequest request;
    request.parent = parent;
    request.filter = QStringLiteral("Certificados A1 (*.pfx *.p12 *.PFX *.P12);;Todos (*)");
    // A canceled file dialog leaves pkcs12 empty, so the choice reports as not Chosen.
    choice.pkcs12 = FileDialog::GetOpenFileName(request);
    return choice;
}

bool ShowSecret(QWidget* parent, const QString& prompt, QByteArray& secret)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Assinar digitalmente"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtSegredo"));
    edit->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(prompt, &dialog);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The text is read whether the dialog was accepted or not, so it is wiped on both paths. Only
    // an accepted dialog writes `secret`; otherwise `secret` keeps its previous value.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QString text = edit->text();
    if (accepted)
        secret = text.toUtf8();
    // The typed text is overwritten where this code can reach it.
    std::fill(text.begin(), text.end(), QChar(u'\0'));
    // The edit's text is overwritten with spaces of the same length before it is cleared.
    edit->setText(QString(edit->text().size(), QLatin1Char(' ')));
    edit->clear();
    return accepted;
}

ChooseHandler& Choose()
{
    // Empty by default; while it is empty, the real dialog is shown.
    static ChooseHandler handler;
    return handler;
}

SecretHandler& Secret()
{
    static SecretHandler handler;
    return handler;
}

} // namespace

QStringList ChoiceItems(const TokenDiagnosis& tokens)
{
    QStringList items;
    for (const TokenDiagnosis::Certificate& found : tokens.certificates) {
        // Each row joins, with " — ": the certificate's summary, its token's label and, for a
        // certificate that cannot sign, why.
        QString item = found.info.Summary() + QStringLiteral(" — token ") + found.tokenLabel;
        if (found.unfit)
            item += QStringLiteral(" — não pode assinar: ") + found.unfit.Message();
        items << item;
    }
    items << kA1;
    return items;
}

QString ChoiceLabel(const TokenDiagnosis& tokens)
{
    if (!tokens.certificates.isEmpty())
        return QStringLiteral("Certificado digital (ICP-Brasil):");
    // With no certificate found, the label names every place searched, separated by commas.
    return QStringLiteral("Nenhum token ou cartão com certificado foi encontrado (procurado em: "
                          "%1). Conecte o token e tente de novo, ou escolha um certificado A1 "
                          "em arquivo:")
        .arg(tokens.places.join(QStringLiteral(", ")));
}

CertificateChoice ChooseCertificate(QWidget* parent, const TokenDiagnosis& tokens)
{
    return Choose() ? Choose()(parent, tokens) : ShowChoice(parent, tokens);
}

ChooseHandler SetChooseHandler(ChooseHandler handler)
{
    // std::exchange returns the old handler. Installing an empty function brings back the real
    // dialog.
    return std::exchange(Choose(), std::move(handler));
}

bool AskSecret(QWidget* parent, const QString& prompt, QByteArray& secret)
{
    return Secret() ? Secret()(parent, prompt, secret) : ShowSecret(parent, prompt, secret);
}

SecretHandler SetSecretHandler(SecretHandler handler)
{
    return std::exchange(Secret(), std::move(handler));
}

} // namespace SignatureDialogs
