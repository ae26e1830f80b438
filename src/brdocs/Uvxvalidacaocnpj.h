#pragma once

#include "brdocs/Uvxstring.h"

#include <QString>

#include <array>

// The CNPJ check: form and modulus-11 check digits of a company's
// registration number, written 11.222.333/0001-81 or given as the number
// 11222333000181. An alphanumeric CNPJ (12.ABC.345/01DE-35: a base of digits
// and capital letters with at least one letter, numeric check digits) is
// checked by the same sums over its character values.
class TvxValidacaoCnpj
{
public:
    explicit TvxValidacaoCnpj(bool mostrarMensagem);

    // The whole check, with the verdict shown when MostrarMensagem is set.
    // A text of the right shape that is neither a number nor an alphanumeric
    // CNPJ raises EConvertError and shows nothing; an alphanumeric one whose
    // check digits are wrong or not digits is simply invalid.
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
    // The character values of the last split (a digit's value, a letter's
    // code minus that of "0"), first to last: the base, then the two check
    // digits.
    std::array<int, 14> Digitos{};
};
