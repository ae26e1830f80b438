#include "ScriptedMessageBox.h"
#include "brdocs/MessageBox.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Exceptions.h"

#include <QTest>

class TestMessageBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmacaoIsYesNoWithNoAsDefault()
    {
        ScriptedMessageBox boxes;
        boxes.setNextAnswer(MessageBox::IdYes);
        boxes.setNextAnswer(MessageBox::IdNo);
        QVERIFY(MsgConfirmacao(QStringLiteral("Deseja sair sem salvar?")));
        QVERIFY(!MsgConfirmacao(QStringLiteral("Outra?")));
        QVERIFY(!MsgConfirmacao(QStringLiteral("Enter responde Não")));
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Deseja sair sem salvar?"));
        QCOMPARE(boxes.boxes()[0].caption, QStringLiteral("Confirmação"));
        QCOMPARE(boxes.boxes()[0].flags, 0x124u);
    }

    void simNaoCancelarReturnsTheButtonIdentifier()
    {
        ScriptedMessageBox boxes;
        for (int answer : {MessageBox::IdYes, MessageBox::IdNo, MessageBox::IdCancel})
            boxes.setNextAnswer(answer);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("a")), 6);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("b")), 7);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("c")), 2);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("default")), 6);
        QCOMPARE(boxes.last().caption, QStringLiteral("Confirmação"));
        QCOMPARE(boxes.last().flags, 0x23u);
    }

    void avisoIsAnInformationBox()
    {
        ScriptedMessageBox boxes;
        MsgAviso(QStringLiteral("CPF Válido !!!"));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("CPF Válido !!!"));
        QCOMPARE(boxes.last().caption, QStringLiteral("Informação"));
        QCOMPARE(boxes.last().flags, 0x40u);
    }

    void avisarWarnsThenAbortsSilently()
    {
        ScriptedMessageBox boxes;
        bool after = false;
        bool aborted = false;
        try {
            Avisar(QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON"));
            after = true;
        } catch (const EAbort&) {
            aborted = true;
        }
        QVERIFY(aborted);
        QVERIFY(!after);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON"));
        QCOMPARE(boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(boxes.last().flags, 0x30u);
    }
};

QTEST_GUILESS_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
