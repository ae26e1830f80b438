/*
 * Checks a CNPJ in two stages that share Digitos. ValidarCnpj tests the form and splits the value
 * into fourteen character values, then Calcular recomputes both check digits from those values, so
 * Calcular only means something after a successful split. Validar runs the stages in that order
 * and reports the verdict through ControlarMensagem. Punctuated texts with a letter in the base
 * are split directly; all others go through a double and its text.
 */
#include "brdocs/Uvxvalidacaocnpj.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Conversions.h"

namespace {

const int PesosPrimeiroDigito[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
const int PesosSegundoDigito[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

int DigitoModulo11(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Positions (from 1) of the twelve characters of the base and of the two
// check digits in the punctuated text.
const int PosicoesBase[12] = {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
const int PosicoesDigitos[2] = {17, 18};

bool DigitoAscii(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Twelve digits or capital letters with at least one letter: an alphanumeric
// CNPJ base. A base of digits only keeps the numeric reading.
bool BaseAlfanumerica(const TvxString& cnpj)
{
    bool letra = false;
    for (const int posicao : PosicoesBase) {
        const QChar c = cnpj[posicao];
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letra = true;
        else if (!DigitoAscii(c))
            return false;
    }
    return letra;
}

// Each character weighs its code minus that of "0": digits keep their value,
// "A" is 17 and "Z" 42.
int ValorCaractere(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

TvxValidacaoCnpj::TvxValidacaoCnpj(bool mostrarMensagem) : MostrarMensagem(mostrarMensagem) {}

bool TvxValidacaoCnpj::Validar(QString cnpj)
{
    bool valido = ValidarCnpj(TvxString(cnpj));
    if (valido)
        valido = Calcular();
    ControlarMensagem(valido);
    return valido;
}

bool TvxValidacaoCnpj::Validar(double cnpj)
{
    bool valido = ValidarCnpj(cnpj);
    if (valido)
        valido = Calcular();
    ControlarMensagem(valido);
    return valido;
}

bool TvxValidacaoCnpj::ValidarCnpj(TvxString cnpj)
{
    // The length test runs first, so the position reads after it never throw ERangeError.
    if (cnpj.Length() != 18 || cnpj[3] != QLatin1Char('.') || cnpj[7] != QLatin1Char('.') ||
        cnpj[11] != QLatin1Char('/') || cnpj[16] != QLatin1Char('-'))
        return false;
    if (BaseAlfanumerica(cnpj)) {
        for (const int posicao : PosicoesDigitos) {
            if (!DigitoAscii(cnpj[posicao]))
                return false;
        }
        for (int i = 0; i < 12; ++i)
            Digitos[i] = ValorCaractere(cnpj[PosicoesBase[i]]);
        Digitos[12] = ValorCaractere(cnpj[PosicoesDigitos[0]]);
        Digitos[13] = ValorCaractere(cnpj[PosicoesDigitos[1]]);
        return true;
    }
    cnpj.ReplaceAll(QStringLiteral("."), QString());
    cnpj.ReplaceAll(QStringLiteral("/"), QString());
    cnpj.ReplaceAll(QStringLiteral("-"), QString());
    // Numeric texts lose their punctuation and go through the double overload, so
    // "11.222.333/0001-81" becomes 11222333000181.
    return ValidarCnpj(StrToFloat(cnpj));
}

bool TvxValidacaoCnpj::ValidarCnpj(double cnpj)
{
    if (cnpj == 0)
        return false;
    TvxString texto(FloatToStr(cnpj));
    // A number with fewer than fourteen digits is padded with zeros on the left: 191 reads as
    // 00000000000191.
    texto.Enche(14, '0', 'I');
    for (int posicao = 1; posicao <= 14; ++posicao)
        Digitos[posicao - 1] = StrToInt(QString(texto[posicao]));
    return true;
}

bool TvxValidacaoCnpj::Calcular()
{
    return CalcularPrimeiroDigito() && CalcularSegundoDigito();
}

bool TvxValidacaoCnpj::CalcularPrimeiroDigito()
{
    int soma = 0;
    // For 11.222.333/0001-81 the weighted sum is 102, 102 % 11 = 3, and 11 - 3 = 8 is the first
    // check digit; a remainder of 0 or 1 would give 0.
    for (int i = 0; i < 12; ++i)
        soma += Digitos[i] * PesosPrimeiroDigito[i];
    return Digitos[12] == DigitoModulo11(soma);
}

bool TvxValidacaoCnpj::CalcularSegundoDigito()
{
    int soma = 0;
    // The second sum also weighs the first check digit: it is 120 for the same number, 120 % 11 =
    // 10, and 11 - 10 = 1.
    for (int i = 0; i < 13; ++i)
        soma += Digitos[i] * PesosSegundoDigito[i];
    return Digitos[13] == DigitoModulo11(soma);
}

void TvxValidacaoCnpj::ControlarMensagem(bool valido)
{
    if (!MostrarMensagem)
        return;
    MsgAviso(valido ? QStringLiteral("CNPJ Válido !!!") : QStringLiteral("CNPJ Inválido !!!"));
}
