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
