#pragma once

#include "brdocs/Uvxstring.h"

#include <QString>
#include <array>

// The CNPJ check: form and modulus-11 check digits of a company's
// registration number, written 11.222.333/0001-81 or given as the number
// 11222333000181.
class TvxValidacaoCnpj
{
public:
    explicit TvxValidacaoCnpj(bool mostrarMensagem);

    // The whole check, with the verdict shown when MostrarMensagem is set.
    // A text of the right shape that is not a number raises EConvertError
    // and shows nothing.
    bool Validar(QString cnpj);
    bool Validar(double cnpj);

    // Format test and split into Digitos.
    bool ValidarCnpj(TvxString cnpj);
    bool ValidarCnpj(double cnpj);

    bool Calcular();
    bool CalcularPrimeiroDigito();
    bool CalcularSegundoDigito();
    void ControlarMensagem(bool valido);

    bool MostrarMensagem;
    // The digits of the last split, most significant first: the base number,
    // then the two check digits.
    std::array<int, 14> Digitos{};
};
