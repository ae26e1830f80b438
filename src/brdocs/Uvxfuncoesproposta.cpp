/*
 * Wraps MessageBox::Show in the program's fixed confirmation, information and warning boxes; the
 * warning boxes end in Abort. The file also formats CPF and CNPJ numbers and rounds decimals by
 * working on number text, using TvxString for trimming and 1-based slicing. Round_To expects
 * FloatToStr to write a comma as the decimal separator, since it searches for one and builds "0,"
 * texts for StrToFloat.
 */
#include "brdocs/Uvxfuncoesproposta.h"

#include "brdocs/Uvxstring.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"
#include "rtl/MessageBox.h"

#include <charconv>
#include <limits>
#include <string>

bool MsgConfirmacao(QString Mensagem)
{
    // With no handler installed, DefaultButton2 makes the default answer IdNo, so this returns
    // false.
    return MessageBox::Show(Mensagem, QStringLiteral("Confirmação"),
                            MessageBox::YesNo | MessageBox::IconQuestion |
                                MessageBox::DefaultButton2) == MessageBox::IdYes;
}

int MsgSimNaoCancelar(QString Mensagem)
{
    return MessageBox::Show(Mensagem, QStringLiteral("Confirmação"),
                            MessageBox::YesNoCancel | MessageBox::IconQuestion);
}

void MsgAviso(QString Mensagem)
{
    MessageBox::Show(Mensagem, QStringLiteral("Informação"),
                     MessageBox::Ok | MessageBox::IconInformation);
}

void Avisar(QString Mensagem)
{
    MessageBox::Show(Mensagem, QStringLiteral("Aviso"), MessageBox::Ok | MessageBox::IconWarning);
    // Abort comes only after Show returns, so the box is answered before the silent abort.
    Abort();
}

void Avisar(QString Mensagem, QString Causa)
{
    MessageBox::Show(MessageBox::Box{Mensagem, QStringLiteral("Aviso"),
                                     MessageBox::Ok | MessageBox::IconWarning, Causa});
    Abort();
}

namespace {

const QString MascaraCpf = QStringLiteral("000'.'000'.'000'-'00");
const QString MascaraCnpj = QStringLiteral("00'.'000'.'000'/'0000'-'00");

bool SoDigitos(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Twelve digits or capital letters, at least one a letter, then two digits:
// an alphanumeric CNPJ without punctuation.
bool CnpjAlfanumerico(const QString& text)
{
    if (text.size() != 14 || !SoDigitos(text.right(2)))
        return false;
    bool letra = false;
    for (const QChar c : text.left(12)) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letra = true;
        else if (!SoDigitos(QString(c)))
            return false;
    }
    return letra;
}

// The double nearest 10^-n, for n >= 0.
double DezElevadoMenos(int n)
{
    // For DezElevadoMenos(2) the text "1e-2" parses to 0.01, the same double the literal 0.01
    // gives.
    const std::string text = "1e-" + std::to_string(n);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

QString Formatar_CPF_CNPJ(QString Documento)
{
    if (TvxString(Documento).Trim().Length() == 0)
        return Documento;
    const int length = static_cast<int>(Documento.size());
    if (length != 11 && length != 14)
        return Documento;
    // Punctuated by position, so 12ABC34501DE35 becomes 12.ABC.345/01DE-35; this branch comes
    // before the conversion because StrToFloat would reject the letters.
    if (CnpjAlfanumerico(Documento)) {
        return Documento.left(2) + QLatin1Char('.') + Documento.mid(2, 3) + QLatin1Char('.') +
               Documento.mid(5, 3) + QLatin1Char('/') + Documento.mid(8, 4) + QLatin1Char('-') +
               Documento.right(2);
    }
    // Converted before the digit test, so a text that is no number at all raises EConvertError
    // instead of coming back unchanged.
    const double number = StrToFloat(Documento);
    // Only plain digit texts are document numbers; other number forms are not
    // given punctuation that would invent or drop digits.
    if (!SoDigitos(Documento))
        return Documento;
    return FormatFloat(length == 11 ? MascaraCpf : MascaraCnpj, number);
}

long double Round_To(double Valor, int Casas)
{
    // Works on the magnitude and puts the sign back at the end, which makes the rounding half away
    // from zero: -2,345 to 2 places gives -2,35.
    const bool negativo = Valor < 0;
    const double magnitude = negativo ? -Valor : Valor;
    const QString texto = FloatToStr(magnitude);
    // FloatToStr writes very small magnitudes with an exponent such as 1E-20, and these come back
    // as 0 whatever Casas is.
    if (texto.contains(QStringLiteral("E-")))
        return 0.0L;
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    // Whole numbers, NaN and the infinities have no comma; magnitudes from
    // 10^15 on whose text has an exponent are returned as they are too.
    if (virgula < 0 || texto.contains(QLatin1Char('E')))
        return Valor;
    const QString inteiro = texto.left(virgula);
    const TvxString fracao(texto.mid(virgula + 1));

    double resultado;
    if (Casas == 0) {
        resultado = StrToFloat(inteiro);
    } else if (fracao.Length() <= Casas) {
        // When the fraction has no more digits than Casas there is nothing to drop, and the text
        // is read back whole.
        resultado = StrToFloat(texto);
    } else {
        // For 2,345 to 2 places, mantidos is "34" and fracao[3] (1-based) is the first dropped
        // digit, 5. So t = 0,34 + 0,01 = 0,35 and the result is 2 + 0,35 = 2,35. Only that one
        // digit decides.
        const QString mantidos = fracao.Left(Casas);
        const int descartado = StrToInt(QString(fracao[Casas + 1]));
        if (descartado >= 5) {
            const double t = StrToFloat(QStringLiteral("0,") + mantidos) + DezElevadoMenos(Casas);
            // A carry out of the fraction, as when 0,99 + 0,01 gives 1: the integer part goes up
            // by one as an int, and the INT_MAX test keeps that addition from overflowing.
            if (t == 1.0) {
                const int parteInteira = StrToInt(inteiro);
                if (parteInteira == std::numeric_limits<int>::max())
                    throw EConvertError(
                        QStringLiteral("'%1' não é um valor inteiro válido").arg(inteiro));
                return negativo ? -(static_cast<long double>(parteInteira) + 1)
                                : static_cast<long double>(parteInteira) + 1;
            }
            resultado = StrToFloat(inteiro) + t;
        } else {
            resultado = StrToFloat(inteiro + QLatin1Char(',') + mantidos);
        }
    }
    return negativo ? -static_cast<long double>(resultado) : static_cast<long double>(resultado);
}
