/*
 * Checks a CPF the way TvxValidacaoCnpj checks a CNPJ. ValidarCpf splits the value into eleven
 * digits in Digitos, going through a double in both overloads, and Calcular then recomputes the
 * two modulus-11 check digits from them. Validar runs the two in that order before the verdict
 * box.
 */
#include "brdocs/Uvxvalidacaocpf.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Conversions.h"

namespace {

const int PesosPrimeiroDigito[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
const int PesosSegundoDigito[9] = {11, 10, 9, 8, 7, 6, 5, 4, 3};

int DigitoModulo11(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

TvxValidacaoCpf::TvxValidacaoCpf(bool mostrarMensagem) : MostrarMensagem(mostrarMensagem) {}

bool TvxValidacaoCpf::Validar(QString cpf)
{
    bool valido = ValidarCpf(TvxString(cpf));
    if (valido)
        valido = Calcular();
    ControlarMensagem(valido);
    return valido;
}

bool TvxValidacaoCpf::Validar(double cpf)
{
    bool valido = ValidarCpf(cpf);
    if (valido)
        valido = Calcular();
    ControlarMensagem(valido);
    return valido;
}

bool TvxValidacaoCpf::ValidarCpf(TvxString cpf)
{
    if (cpf.Length() != 14 || cpf[4] != QLatin1Char('.') || cpf[8] != QLatin1Char('.') ||
        cpf[12] != QLatin1Char('-'))
        return false;
    cpf.ReplaceAll(QStringLiteral("."), QString());
    cpf.ReplaceAll(QStringLiteral("-"), QString());
    return ValidarCpf(StrToFloat(cpf));
}

bool TvxValidacaoCpf::ValidarCpf(double cpf)
{
    if (cpf == 0)
        return false;
    TvxString texto(FloatToStr(cpf));
    // Leading zeros lost by the number come back: 1234567890 reads as 01234567890.
    texto.Enche(11, '0', 'I');
    for (int posicao = 1; posicao <= 11; ++posicao)
        Digitos[posicao - 1] = StrToInt(QString(texto[posicao]));
    return true;
}

bool TvxValidacaoCpf::Calcular()
{
    return CalcularPrimeiroDigito() && CalcularSegundoDigito();
}

bool TvxValidacaoCpf::CalcularPrimeiroDigito()
{
    int soma = 0;
    // For 123.456.789-09 the sum is 210 and 210 % 11 = 1, so the first check digit is 0.
    for (int i = 0; i < 9; ++i)
        soma += Digitos[i] * PesosPrimeiroDigito[i];
    return Digitos[9] == DigitoModulo11(soma);
}

bool TvxValidacaoCpf::CalcularSegundoDigito()
{
    int soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += Digitos[i] * PesosSegundoDigito[i];
    // The first check digit weighs 2 here: for the same number 255 + 0 = 255, 255 % 11 = 2, and 11
    // - 2 = 9.
    soma += 2 * Digitos[9];
    return Digitos[10] == DigitoModulo11(soma);
}

void TvxValidacaoCpf::ControlarMensagem(bool valido)
{
    if (!MostrarMensagem)
        return;
    MsgAviso(valido ? QStringLiteral("CPF Válido !!!") : QStringLiteral("CPF Inválido !!!"));
}
