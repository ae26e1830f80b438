#include "brdocs/Uvxfuncoesproposta.h"

#include "brdocs/MessageBox.h"
#include "rtl/Exceptions.h"

bool MsgConfirmacao(QString Mensagem)
{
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
    Abort();
}
