/*
 * Checks the message-box helpers against a ScriptedMessageBox that answers with the values queued
 * by setNextAnswer and records each box shown while it lives. Each test then compares the recorded
 * text, caption, raw flag bits and informative text. Avisar is expected to show its warning and
 * then throw EAbort. The last test drives MessageBox::SetHandler directly and restores the handler
 * it found, so later tests start from the same state.
 */
#include "ScriptedMessageBox.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Exceptions.h"
#include "rtl/MessageBox.h"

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
        // Two answers are queued. The third call runs with the queue used up and must still come
        // back false, as the No default in the test name implies.
        QVERIFY(MsgConfirmacao(QStringLiteral("Deseja sair sem salvar?")));
        QVERIFY(!MsgConfirmacao(QStringLiteral("Outra?")));
        QVERIFY(!MsgConfirmacao(QStringLiteral("Enter responde Não")));
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Deseja sair sem salvar?"));
        QCOMPARE(boxes.boxes()[0].caption, QStringLiteral("Confirmação"));
        // The raw flag word is compared as a number, so any change in the style bits shows up
        // here.
        QCOMPARE(boxes.boxes()[0].flags, 0x124u);
    }

    void simNaoCancelarReturnsTheButtonIdentifier()
    {
        ScriptedMessageBox boxes;
        for (int answer : {MessageBox::IdYes, MessageBox::IdNo, MessageBox::IdCancel})
            boxes.setNextAnswer(answer);
        // The result is the button identifier, not a bool: 6, 7 and 2 are the three queued answers
        // in order.
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("a")), 6);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("b")), 7);
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("c")), 2);
        // With the queue used up, the call still yields 6.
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
            // Must stay false, because Avisar must not return here.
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

    // A warning with its cause as the informative text.
    void avisarWithACauseCarriesItAsInformativeText()
    {
        ScriptedMessageBox boxes;
        // The two-argument form puts the cause into the informative field and keeps the first
        // argument as the main text.
        QVERIFY_THROWS_EXCEPTION(EAbort, Avisar(QStringLiteral("Erro ao carregar arquivo."),
                                                QStringLiteral("O disco está cheio.")));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Erro ao carregar arquivo."));
        QCOMPARE(boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(boxes.last().flags, 0x30u);
        QCOMPARE(boxes.last().informative, QStringLiteral("O disco está cheio."));
        // A later box without a cause must record an empty informative text, not the previous one.
        MsgAviso(QStringLiteral("sem causa"));
        QCOMPARE(boxes.last().informative, QString());
    }

    // One handler at a time sees the whole box; installing one returns the
    // one it replaces, and none installed answers with the default button.
    void oneHandlerSeesTheWholeBox()
    {
        QList<MessageBox::Box> whole;
        // The lambda captures whole by reference, so it must not outlive this function; it is
        // swapped out again before the end.
        const MessageBox::Handler previous =
            MessageBox::SetHandler([&](const MessageBox::Box& box) {
                whole << box;
                return int(MessageBox::IdNo);
            });
        QCOMPARE(MessageBox::Show(QStringLiteral("b"), QStringLiteral("c"), MessageBox::YesNo),
                 int(MessageBox::IdNo));
        QCOMPARE(whole.size(), 1);
        QCOMPARE(whole.last().informative, QString());
        // The Box aggregate takes text first, flags third and informative fourth.
        MessageBox::Show(MessageBox::Box{QStringLiteral("d"), QString(), 0, QStringLiteral("e")});
        QCOMPARE(whole.last().informative, QStringLiteral("e"));

        // Putting previous back returns the lambda installed above. It stays callable and still
        // appends to whole.
        const MessageBox::Handler mine = MessageBox::SetHandler(previous);
        QVERIFY(mine);
        QCOMPARE(mine(MessageBox::Box{QStringLiteral("g"), QString(), 0, QString()}),
                 int(MessageBox::IdNo));
        QCOMPARE(whole.last().text, QStringLiteral("g"));
        // None installed: the default answer.
        MessageBox::SetHandler({});
        // With no handler installed, YesNo with the second button as default answers IdNo.
        QCOMPARE(MessageBox::Show(MessageBox::Box{QString(), QString(),
                                                  MessageBox::YesNo | MessageBox::DefaultButton2,
                                                  QString()}),
                 int(MessageBox::IdNo));
        // Reinstalls the handler that was active before this test.
        MessageBox::SetHandler(previous);
    }
};

QTEST_GUILESS_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
