#pragma once

#include <QString>

// The standard message boxes.

// A Yes/No question whose default button is No; true only for Yes.
bool MsgConfirmacao(QString Mensagem);

// A Yes/No/Cancel question; 6 for Yes, 7 for No, 2 for Cancel.
int MsgSimNaoCancelar(QString Mensagem);

// An information box.
void MsgAviso(QString Mensagem);

// A warning box, then the silent abort: never returns normally.
[[noreturn]] void Avisar(QString Mensagem);

// The same warning box with `Causa` (why it happened) as its informative
// text, then the silent abort. An empty cause gives the box of Avisar.
[[noreturn]] void Avisar(QString Mensagem, QString Causa);

// Document formatting and decimal rounding.

// A CPF (11 characters) or CNPJ (14 characters) number with its display
// punctuation: 12345678909 gives 123.456.789-09, 11222333000181 gives
// 11.222.333/0001-81. Blank texts and texts of any other length come back
// unchanged; a text of 11 or 14 characters that is not a number raises
// EConvertError, and one that is a number in another form (a sign, a comma,
// an exponent, blanks) comes back unchanged. An alphanumeric CNPJ of 14
// characters (12ABC34501DE35) is punctuated as a numeric one.
QString Formatar_CPF_CNPJ(QString Documento);

// Rounds half away from zero to `Casas` decimal places by working on the
// value's number text (FloatToStr). Always a value that a double holds.
// Magnitudes whose number text has an exponent come back as 0 when small
// ("E-") and unchanged when large, as do NaN and the infinities. A negative
// `Casas` raises ERangeError once a digit must be dropped; a carry into an
// integer part beyond the 32-bit range raises EConvertError.
long double Round_To(double Valor, int Casas);
