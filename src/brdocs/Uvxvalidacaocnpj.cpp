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
    if (cnpj.Length() != 18 || cnpj[3] != QLatin1Char('.') || cnpj[7] != QLatin1Char('.') ||
        cnpj[11] != QLatin1Char('/') || cnpj[16] != QLatin1Char('-'))
        return false;
    cnpj.ReplaceAll(QStringLiteral("."), QString());
    cnpj.ReplaceAll(QStringLiteral("/"), QString());
    cnpj.ReplaceAll(QStringLiteral("-"), QString());
    return ValidarCnpj(StrToFloat(cnpj));
}

bool TvxValidacaoCnpj::ValidarCnpj(double cnpj)
{
    if (cnpj == 0)
        return false;
    TvxString texto(FloatToStr(cnpj));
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
    for (int i = 0; i < 12; ++i)
        soma += Digitos[i] * PesosPrimeiroDigito[i];
    return Digitos[12] == DigitoModulo11(soma);
}

bool TvxValidacaoCnpj::CalcularSegundoDigito()
{
    int soma = 0;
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
