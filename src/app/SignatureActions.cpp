/*
 * Runs the window's sign and verify actions and cleans up after a save. Sign follows a fixed
 * sequence: save pending changes, ask about co-signing when a signature already covers the file,
 * search the tokens, let the user choose a certificate, open it with a password or PIN dialog,
 * then sign through OpenProposal, offering to retry without the time-stamp when the authority
 * fails. Verify checks the signature beside the file, or one the user picks, and shows a summary
 * with details for each signer. Update enables both actions according to whether a proposal file
 * is open. AfterSave is static and removes a signature that a save has left covering an older
 * version of the file.
 */
#include "app/SignatureActions.h"

#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/ProposalWindow.h"
#include "app/SignatureDialogs.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "document/OpenProposal.h"
#include "file/SafeFile.h"
#include "model/ProposalSettings.h"
#include "rtl/MessageBox.h"
#include "sign/CadesSignature.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/Verification.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// The shared title of every signing failure message.
const QString kSignFailed = QStringLiteral("Não foi possível assinar a proposta.");

// Opens what the user chose: an A1 file with a password asked in a dialog, or a token's
// certificate through the module that found it. When the choice names no module, the settings'
// module is used. Canceling the password dialog is reported as SignError::Canceled, so the caller
// can return without a message.
std::unique_ptr<Credential> OpenChosen(QWidget* window,
                                       const SignatureDialogs::CertificateChoice& choice,
                                       const SignSettings& settings, SignFailure& failure)
{
    if (!choice.pkcs12.isEmpty()) {
        QByteArray password;
        if (!SignatureDialogs::AskSecret(
                window,
                QStringLiteral("Senha do certificado %1:").arg(QFileInfo(choice.pkcs12).fileName()),
                password)) {
            failure = {SignError::Canceled, {}};
            return {};
        }
        return Pkcs12Credential::Open(choice.pkcs12, password, failure);
    }
    // The PIN callback opens the secret dialog with the token's label, and its false when the user
    // cancels goes back to Open.
    return Pkcs11Credential::Open(
        choice.module.isEmpty() ? settings.pkcs11Module : choice.module, choice.pkcs11,
        [window](const QString& token, QByteArray& pin) {
            return SignatureDialogs::AskSecret(window,
                                               QStringLiteral("PIN do token %1:").arg(token), pin);
        },
        failure);
}

// What the verification says of the proposal, in one sentence.
QString Summary(const Verification& verification)
{
    // Only Valid and RevocationUnchecked call the signature valid. NoPolicy, Untrusted and Revoked
    // still say it covers the proposal.
    switch (verification.outcome) {
    case Outcome::Valid:
        return QStringLiteral("A assinatura é válida e cobre a proposta.");
    case Outcome::RevocationUnchecked:
        return QStringLiteral("A assinatura é válida e cobre a proposta, mas não foi possível "
                              "verificar se o certificado foi revogado.");
    case Outcome::NoPolicy:
        return QStringLiteral("A assinatura cobre a proposta, mas não segue uma política de "
                              "assinatura ICP-Brasil.");
    case Outcome::Untrusted:
        return QStringLiteral("A assinatura cobre a proposta, mas a cadeia do certificado não "
                              "chega a uma raiz confiável.");
    case Outcome::Revoked:
        return QStringLiteral("A assinatura cobre a proposta, mas um certificado da cadeia foi "
                              "revogado.");
    case Outcome::Invalid:
        break;
    }
    // Invalid, and any value the switch does not list, ends at the not-valid sentence.
    return QStringLiteral("A assinatura não é válida para esta proposta.");
}

// Every signer, one fact a line, with the outcome of each; where more roots
// can be given when a chain reached none.
QString Details(const Verification& verification, const SignSettings& settings)
{
    // With no signers, the verification's one-line outcome stands in for the details.
    if (verification.signers.isEmpty())
        return verification.Line();
    QStringList blocks;
    bool untrusted = false;
    for (const SignerResult& each : verification.signers) {
        QStringList lines{QStringLiteral("Signatário: %1").arg(each.signer.holderName)};
        // The CPF/CNPJ line appears only when the certificate carries one.
        if (!each.signer.DocumentText().isEmpty())
            lines << QStringLiteral("CPF/CNPJ: %1").arg(each.signer.DocumentText());
        lines << QStringLiteral("Emissor: %1").arg(each.signer.issuerName);
        lines << QStringLiteral("Data da assinatura: %1")
                     .arg(each.signingTime.isValid() ? each.signingTime.toLocalTime().toString(
                                                           QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                                     : QStringLiteral("não informada"));
        // A recognised policy shows its name and OID. An unrecognised OID is shown followed by
        // "(não reconhecida)", and a missing one as "nenhuma".
        if (!each.policyName.isEmpty())
            lines << QStringLiteral("Política: %1 (%2)").arg(each.policyName, each.policyOid);
        else
            lines << QStringLiteral("Política: %1")
                         .arg(each.policyOid.isEmpty()
                                  ? QStringLiteral("nenhuma")
                                  : each.policyOid + QStringLiteral(" (não reconhecida)"));
        if (!each.TimeStampLine().isEmpty())
            lines << each.TimeStampLine();
        lines << QStringLiteral("Resultado: %1").arg(each.Line());
        // Any Untrusted signer sets the flag that adds, once after all the blocks, how to trust
        // another root.
        if (each.outcome == Outcome::Untrusted) {
            lines << QStringLiteral("Cadeia: cadeia não verificada");
            untrusted = true;
        }
        blocks << lines.join(QLatin1Char('\n'));
    }
    QString text = blocks.join(QStringLiteral("\n\n"));
    if (untrusted) {
        // The file named is the settings file that was found; when none was found, it is the first
        // of the search paths.
        QString settingsFile = ProposalSettings::FindFile();
        if (settingsFile.isEmpty())
            settingsFile = ProposalSettings::SearchPaths().value(0);
        text += QStringLiteral("\n\n");
        // With no roots folder configured, the text explains how to set Raizes=. With one
        // configured, it names that folder.
        text += settings.rootsFolder.isEmpty()
                    ? QStringLiteral("Para confiar em outra autoridade certificadora, copie o "
                                     "certificado da raiz dela para uma pasta e indique essa "
                                     "pasta na chave Raizes= da seção [Assinatura] do arquivo "
                                     "de configuração %1.")
                          .arg(QDir::toNativeSeparators(settingsFile))
                    : QStringLiteral("Para confiar em outra autoridade certificadora, copie o "
                                     "certificado da raiz dela para a pasta %1 (a chave Raizes= "
                                     "do arquivo de configuração %2).")
                          .arg(QDir::toNativeSeparators(settings.rootsFolder),
                               QDir::toNativeSeparators(settingsFile));
    }
    return text;
}

// The signature beside the file covers its bytes: whether to add to it
// (a co-signature). False when the user gave up.
bool AskCosign(const Verification& existing, bool& cosign)
{
    // cosign is reset first, so it is false on every path except the confirmed one.
    cosign = false;
    // A signature that no longer covers the current bytes is not offered for co-signing; returning
    // true goes on to sign anew.
    if (!existing.Covers())
        return true;
    QStringList who;
    for (const SignerResult& each : existing.signers)
        who << each.Who();
    // Declining the co-signature returns false, which cancels the signing rather than signing
    // anew.
    if (MsgConfirmacao(QStringLiteral("A proposta já está assinada por %1, e essa assinatura "
                                      "vale para o arquivo atual.\nAcrescentar outra assinatura "
                                      "(coassinatura)?")
                           .arg(who.join(QStringLiteral(", "))))) {
        cosign = true;
        return true;
    }
    return false;
}

} // namespace

// Both actions are children of this object, which is itself a child of the window's widget, so Qt
// deletes them along with the window.
SignatureActions::SignatureActions(ProposalWindow& window, QMenu* fileMenu)
    : QObject(window.Widget()), window_(window),
      sign_(new QAction(QStringLiteral("Assinar &digitalmente…"), this)),
      verify_(new QAction(QStringLiteral("Verificar assinat&ura…"), this))
{
    // The object names let the actions be looked up with QObject::findChild.
    sign_->setObjectName(QStringLiteral("acArquivoAssinar"));
    verify_->setObjectName(QStringLiteral("acArquivoVerificarAssinatura"));
    ConnectGuarded(sign_, &QAction::triggered, this, &SignatureActions::Sign);
    ConnectGuarded(verify_, &QAction::triggered, this, &SignatureActions::Verify);
    fileMenu->addSeparator();
    fileMenu->addAction(sign_);
    fileMenu->addAction(verify_);
    // Update runs once here. Nothing here connects it to later changes of the open file, so those
    // need another call.
    Update();
}

void SignatureActions::Update()
{
    const bool open = window_.Proposal().HasFile();
    sign_->setEnabled(open);
    verify_->setEnabled(open);
}

void SignatureActions::Sign()
{
    OpenProposal& proposal = window_.Proposal();
    if (!proposal.HasFile())
        return;
    // Only the file on disk is signed. If changes are still pending after Save, because saving
    // failed or was canceled, signing stops.
    if (window_.PendingChanges()) {
        if (!MsgConfirmacao(QStringLiteral("A proposta tem alterações não salvas, e só o arquivo "
                                           "salvo é assinado.\nSalvar a proposta e assiná-la?")))
            return;
        window_.Save();
        if (window_.PendingChanges())
            return;
    }

    bool cosign = false;
    // The co-signature question comes before the certificate is chosen, so the user can back out
    // before any token search or PIN.
    if (const std::optional<Verification> existing = proposal.CurrentSignature()) {
        if (!AskCosign(*existing, cosign))
            return;
    }

    QWidget* parent = window_.Widget();
    const SignSettings& settings = proposal.Signature();
    // The token search runs again on each Sign, so the list reflects the tokens present at that
    // moment.
    const TokenDiagnosis tokens = Pkcs11Credential::Search(
        ModuleSearch::Default(settings.pkcs11Module), QDateTime::currentDateTimeUtc());
    const SignatureDialogs::CertificateChoice choice =
        SignatureDialogs::ChooseCertificate(parent, tokens);
    if (!choice.Chosen())
        return;
    SignFailure failure;
    const std::unique_ptr<Credential> credential = OpenChosen(parent, choice, settings, failure);
    // A canceled password or PIN ends without a message.
    if (failure.cause == SignError::Canceled)
        return;
    if (!credential)
        Avisar(kSignFailed, failure.Message());

    CertificateInfo info;
    // Unlike the command line, a certificate of another holder is confirmed by a question that
    // shows the failure's message.
    failure = proposal.Sign(
        *credential,
        [](const SignFailure& other) {
            return MsgConfirmacao(other.Message() + QStringLiteral("\nAssinar a proposta com este "
                                                                   "certificado assim mesmo?"));
        },
        &info, cosign);
    // Not signed with another's certificate: the user said so.
    if (failure.cause == SignError::OtherDocument)
        return;
    // A time-stamp failure signs nothing. On the user's yes, the settings are swapped for a copy
    // without a time-stamp for the second Sign only.
    if (IsTimeStampFailure(failure.cause)) {
        if (!MsgConfirmacao(failure.Message() +
                            QStringLiteral("\nNada foi assinado. Assinar a proposta sem o carimbo "
                                           "do tempo (política AD-RB v2.4)?")))
            return;
        const SignSettings saved = proposal.Signature();
        SignSettings without = saved;
        without.timeStamp = {};
        proposal.SetSignature(without);
        // Another's certificate, when it is, was accepted already.
        failure = proposal.Sign(
            *credential, [](const SignFailure&) { return true; }, &info, cosign);
        // The saved settings are restored whatever the retry's result, so later signing still uses
        // the authority.
        proposal.SetSignature(saved);
    }
    if (failure)
        Avisar(kSignFailed, failure.Message());
    // The passing message names the holder and, when the certificate has one, the CPF/CNPJ in
    // parentheses after it.
    QString who = info.holderName;
    if (!info.DocumentText().isEmpty())
        who += QStringLiteral(" (") + info.DocumentText() + QLatin1Char(')');
    window_.ShowPassingMessage((cosign
                                    ? QStringLiteral("Coassinatura acrescentada à proposta por %1")
                                    : QStringLiteral("Proposta assinada digitalmente por %1"))
                                   .arg(who));
}

void SignatureActions::Verify()
{
    const OpenProposal& proposal = window_.Proposal();
    if (!proposal.HasFile())
        return;
    const QString file = proposal.Path();
    QString signature = CadesSignature::PathFor(file);
    // The signature beside the file is used when it exists. Otherwise the user picks a .p7s,
    // starting in the proposal's folder, and canceling that dialog stops.
    if (!QFileInfo::exists(signature)) {
        FileDialog::OpenRequest request;
        request.parent = window_.Widget();
        request.filter = QStringLiteral("Assinaturas (*.p7s *.P7S);;Todos (*)");
        request.directory = QFileInfo(file).absolutePath();
        signature = FileDialog::GetOpenFileName(request);
        if (signature.isEmpty())
            return;
    }
    // The trust settings here are the same ones Details reads for the roots-folder hint.
    const Verification verification =
        CadesVerifier::VerifyFiles(file, signature, VerifyRequest::With(proposal.Signature()));
    // Only Valid gets the information icon; every other outcome, RevocationUnchecked included,
    // gets the warning icon.
    const bool good = verification.outcome == Outcome::Valid;
    MessageBox::Show(MessageBox::Box{
        Summary(verification), QStringLiteral("Verificar assinatura"),
        MessageBox::Ok | (good ? MessageBox::IconInformation : MessageBox::IconWarning),
        Details(verification, proposal.Signature())});
    // When the signature covers the file, the status bar also lists each signer's line, joined
    // with "; ".
    if (verification.Covers()) {
        QStringList lines;
        for (const SignerResult& each : verification.signers)
            lines << each.SignedLine();
        window_.ShowPassingMessage(lines.join(QStringLiteral("; ")));
    }
}

void SignatureActions::AfterSave(const QString& file)
{
    // The path is the one Sign writes beside the file, so a save over a signed proposal finds it.
    const QString signature = CadesSignature::PathFor(file);
    if (!QFileInfo::exists(signature))
        return;
    int error = 0;
    // SafeFile::Remove reports its error code through `error`, which the second message turns into
    // the system's text.
    if (SafeFile::Remove(signature, &error))
        MsgAviso(QStringLiteral("A proposta foi alterada depois de assinada: a assinatura %1 não "
                                "cobre mais o arquivo e foi removida. Assine a proposta de novo.")
                     .arg(QFileInfo(signature).fileName()));
    else
        MsgAviso(QStringLiteral("A proposta foi alterada depois de assinada: a assinatura %1 não "
                                "cobre mais o arquivo, mas não pôde ser removida (%2).")
                     .arg(QFileInfo(signature).fileName(), SystemErrorText(error)));
}
