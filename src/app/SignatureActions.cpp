#include "app/SignatureActions.h"

#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/ProposalWindow.h"
#include "app/SignatureDialogs.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "document/OpenProposal.h"
#include "file/SafeFile.h"
#include "rtl/MessageBox.h"
#include "sign/CadesSignature.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/SignatureVerifier.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kSignFailed = QStringLiteral("Não foi possível assinar a proposta.");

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
    return Pkcs11Credential::Open(
        settings.pkcs11Module, choice.pkcs11,
        [window](const QString& token, QByteArray& pin) {
            return SignatureDialogs::AskSecret(window,
                                               QStringLiteral("PIN do token %1:").arg(token), pin);
        },
        failure);
}

} // namespace

SignatureActions::SignatureActions(ProposalWindow& window, QMenu* fileMenu)
    : QObject(window.Widget()), window_(window),
      sign_(new QAction(QStringLiteral("Assinar &digitalmente…"), this)),
      verify_(new QAction(QStringLiteral("Verificar assinat&ura…"), this))
{
    sign_->setObjectName(QStringLiteral("acArquivoAssinar"));
    verify_->setObjectName(QStringLiteral("acArquivoVerificarAssinatura"));
    ConnectGuarded(sign_, &QAction::triggered, this, &SignatureActions::Sign);
    ConnectGuarded(verify_, &QAction::triggered, this, &SignatureActions::Verify);
    fileMenu->addSeparator();
    fileMenu->addAction(sign_);
    fileMenu->addAction(verify_);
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
    if (window_.PendingChanges()) {
        if (!MsgConfirmacao(QStringLiteral("A proposta tem alterações não salvas, e só o arquivo "
                                           "salvo é assinado.\nSalvar a proposta e assiná-la?")))
            return;
        window_.Save();
        if (window_.PendingChanges())
            return;
    }

    QWidget* parent = window_.Widget();
    const SignSettings& settings = proposal.Signature();
    SignFailure failure;
    const QList<Pkcs11Credential::Entry> tokens =
        Pkcs11Credential::List(settings.pkcs11Module, QString(), failure);
    const SignatureDialogs::CertificateChoice choice =
        SignatureDialogs::ChooseCertificate(parent, tokens);
    if (!choice.Chosen())
        return;
    failure = {};
    const std::unique_ptr<Credential> credential = OpenChosen(parent, choice, settings, failure);
    if (failure.cause == SignError::Canceled)
        return;
    if (!credential)
        Avisar(kSignFailed, failure.Message());

    CertificateInfo info;
    failure = proposal.Sign(
        *credential,
        [](const SignFailure& other) {
            return MsgConfirmacao(other.Message() + QStringLiteral("\nAssinar a proposta com este "
                                                                   "certificado assim mesmo?"));
        },
        &info);
    // Not signed with another's certificate: the user said so.
    if (failure.cause == SignError::OtherDocument)
        return;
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
            *credential, [](const SignFailure&) { return true; }, &info);
        proposal.SetSignature(saved);
    }
    if (failure)
        Avisar(kSignFailed, failure.Message());
    QString who = info.holderName;
    if (!info.DocumentText().isEmpty())
        who += QStringLiteral(" (") + info.DocumentText() + QLatin1Char(')');
    window_.ShowPassingMessage(QStringLiteral("Proposta assinada digitalmente por %1").arg(who));
}

void SignatureActions::Verify()
{
    const OpenProposal& proposal = window_.Proposal();
    if (!proposal.HasFile())
        return;
    const QString file = proposal.Path();
    QString signature = CadesSignature::PathFor(file);
    if (!QFileInfo::exists(signature)) {
        FileDialog::OpenRequest request;
        request.parent = window_.Widget();
        request.filter = QStringLiteral("Assinaturas (*.p7s *.P7S);;Todos (*)");
        request.directory = QFileInfo(file).absolutePath();
        signature = FileDialog::GetOpenFileName(request);
        if (signature.isEmpty())
            return;
    }
    const SignatureCheck check =
        SignatureVerifier::CheckFile(file, signature, TrustedRoots::From(proposal.Signature()));
    QString text;
    if (check.Trusted())
        text = QStringLiteral("A assinatura é válida e cobre a proposta.");
    else if (check.Covers())
        text = QStringLiteral("A assinatura cobre a proposta, mas a cadeia do certificado não "
                              "chega a uma raiz confiável.");
    else
        text = QStringLiteral("A assinatura não é válida para esta proposta.");
    MessageBox::Show(MessageBox::Box{
        text, QStringLiteral("Verificar assinatura"),
        MessageBox::Ok | (check.Trusted() ? MessageBox::IconInformation : MessageBox::IconWarning),
        check.Report().trimmed()});
    if (check.Covers())
        window_.ShowPassingMessage(check.Line());
}

void SignatureActions::AfterSave(const QString& file)
{
    const QString signature = CadesSignature::PathFor(file);
    if (!QFileInfo::exists(signature))
        return;
    int error = 0;
    if (SafeFile::Remove(signature, &error))
        MsgAviso(QStringLiteral("A proposta foi alterada depois de assinada: a assinatura %1 não "
                                "cobre mais o arquivo e foi removida. Assine a proposta de novo.")
                     .arg(QFileInfo(signature).fileName()));
    else
        MsgAviso(QStringLiteral("A proposta foi alterada depois de assinada: a assinatura %1 não "
                                "cobre mais o arquivo, mas não pôde ser removida (%2).")
                     .arg(QFileInfo(signature).fileName(), SystemErrorText(error)));
}
