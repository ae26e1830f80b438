/*
 * Maps each SignError cause to the Portuguese sentence shown to the user, and builds
 * SignFailure::Message from that sentence plus the failure's detail. IsTimeStampFailure classifies
 * causes by their position in the enum rather than by listing them, so the declaration order of
 * the time-stamp causes matters.
 */
#include "sign/SignError.h"

QString SignErrorText(SignError cause)
{
    // Listing every enumerator without a default case lets a compiler's switch warnings flag a
    // cause that is added later without a sentence.
    switch (cause) {
    // None has no sentence; a SignFailure with this cause is false and is not meant to be shown.
    case SignError::None:
        return {};
    case SignError::FileUnreadable:
        return QStringLiteral("O arquivo assinado não pôde ser lido.");
    case SignError::FileChanged:
        // The advice to reopen the file is given because this cause means the bytes on disk differ
        // from those the program opened or saved.
        return QStringLiteral("O arquivo da proposta mudou desde que foi aberto ou salvo no "
                              "Ofertis: abra-o de novo para assiná-lo.");
    case SignError::SignatureUnreadable:
        return QStringLiteral("O arquivo da assinatura não pôde ser lido.");
    case SignError::SignatureWrite:
        return QStringLiteral("O arquivo da assinatura não pôde ser gravado.");
    case SignError::NotASignature:
        return QStringLiteral("O arquivo não é uma assinatura destacada (CMS/CAdES).");
    case SignError::CertificateUnreadable:
        return QStringLiteral("O arquivo do certificado não pôde ser lido ou não traz o "
                              "certificado com sua chave privada.");
    case SignError::WrongPassword:
        return QStringLiteral("A senha do certificado está incorreta.");
    case SignError::Expired:
        return QStringLiteral("O certificado está vencido.");
    case SignError::NotYetValid:
        return QStringLiteral("O certificado ainda não é válido.");
    case SignError::NotForSigning:
        return QStringLiteral("O certificado não se destina a assinaturas digitais (uso da "
                              "chave).");
    case SignError::WeakKey:
        // The sentence states which keys are accepted, so the user learns which certificate will
        // do rather than only that this one will not.
        return QStringLiteral("A chave do certificado não serve para esta assinatura (RSA de "
                              "2048 bits ou mais, ou ECDSA P-256).");
    case SignError::ClockWrong:
        return QStringLiteral("A data e a hora deste computador parecem erradas: acerte o relógio "
                              "antes de assinar.");
    case SignError::ModuleMissing:
        return QStringLiteral("O módulo PKCS#11 do token não foi encontrado.");
    case SignError::ModuleUnusable:
        return QStringLiteral("O módulo PKCS#11 do token não pôde ser carregado.");
    case SignError::TokenMissing:
        return QStringLiteral("Nenhum token ou cartão encontrado.");
    case SignError::CertificateNotFound:
        return QStringLiteral("Nenhum certificado com chave privada encontrado no token.");
    // The remaining number of tries, when known, travels in the failure's detail, not in this
    // sentence.
    case SignError::WrongPin:
        return QStringLiteral("O PIN está incorreto.");
    case SignError::PinLocked:
        return QStringLiteral("O PIN do token está bloqueado.");
    case SignError::TokenRemoved:
        // The cause tells the user to reconnect and repeat, because a removed token ends the
        // operation that was using it.
        return QStringLiteral("O token foi retirado do computador: conecte-o de novo e repita a "
                              "operação.");
    case SignError::TokenFailure:
        return QStringLiteral("O token falhou.");
    case SignError::SigningFailed:
        return QStringLiteral("A assinatura não pôde ser feita.");
    case SignError::BadSignature:
        return QStringLiteral("A assinatura não é válida.");
    case SignError::ContentChanged:
        return QStringLiteral("A assinatura não corresponde ao arquivo: ele foi alterado "
                              "depois de assinado.");
    case SignError::OtherDocument:
        return QStringLiteral("O CPF/CNPJ do certificado não é o da proposta.");
    case SignError::AlreadySigned:
        return QStringLiteral("Este certificado já assinou o arquivo.");
    case SignError::Canceled:
        return QStringLiteral("Assinatura cancelada.");
    // The time-stamp causes from here through TimeStampInvalid form one contiguous block, which
    // IsTimeStampFailure tests as a range.
    case SignError::TimeStampUnreachable:
        return QStringLiteral("A autoridade de carimbo do tempo não pôde ser contatada: confira "
                              "o endereço e a conexão.");
    case SignError::TimeStampTimeout:
        return QStringLiteral("A autoridade de carimbo do tempo não respondeu a tempo.");
    case SignError::TimeStampRefused:
        return QStringLiteral("A autoridade de carimbo do tempo recusou o pedido.");
    case SignError::TimeStampTooLarge:
        return QStringLiteral("A resposta da autoridade de carimbo do tempo é grande demais.");
    case SignError::TimeStampWrongImprint:
        return QStringLiteral("O carimbo do tempo recebido não é desta assinatura (o resumo "
                              "carimbado é outro).");
    case SignError::TimeStampWrongNonce:
        return QStringLiteral("O carimbo do tempo recebido não responde a este pedido (o número "
                              "único do pedido é outro).");
    case SignError::TimeStampNotAuthority:
        return QStringLiteral("O certificado da autoridade de carimbo do tempo não se destina a "
                              "carimbos do tempo.");
    case SignError::TimeStampUntrusted:
        return QStringLiteral("A autoridade de carimbo do tempo não é confiável.");
    case SignError::TimeStampInvalid:
        return QStringLiteral("A resposta da autoridade de carimbo do tempo não é um carimbo do "
                              "tempo válido.");
    }
    // Reached only for a value outside the declared enumerators, such as one cast from an integer,
    // which gets an empty text.
    return {};
}

bool IsTimeStampFailure(SignError cause)
{
    // Relies on declaration order: TimeStampTimeout lies between the bounds and gives true, while
    // Canceled is declared before TimeStampUnreachable and gives false. A new time-stamp cause
    // must be declared inside this block, and any other cause outside it.
    return cause >= SignError::TimeStampUnreachable && cause <= SignError::TimeStampInvalid;
}

QString SignFailure::Message() const
{
    const QString text = SignErrorText(cause);
    // A single space joins the sentence and the detail: SignatureWrite with detail D gives the
    // sentence, a space, and then D, while an empty detail gives the sentence alone.
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}
