#pragma once

#include "brdocs/Uvxstring.h"

#include <QString>

#include <array>

// The CPF check: form and modulus-11 check digits of a person's taxpayer
// number, written 123.456.789-09 or given as the number 12345678909.
class TvxValidacaoCpf
{
public:
    explicit TvxValidacaoCpf(bool mostrarMensagem);

    // The whole check, with the verdict shown when MostrarMensagem is set.
    // A text of the right shape that is not a number raises EConvertError
    // and shows nothing.
    bool Validar(QString cpf);
    bool Validar(double cpf);

    // Format test and split into Digitos.
    bool ValidarCpf(TvxString cpf);
    bool ValidarCpf(double cpf);

    bool Calcular();
    bool CalcularPrimeiroDigito();
    bool CalcularSegundoDigito();
    void ControlarMensagem(bool valido);

    bool MostrarMensagem;
    // The digits of the last split, most significant first: the base number,
    // then the two check digits.
    std::array<int, 11> Digitos{};
};
