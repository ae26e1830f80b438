/*
 * Checks that the program's message-box calls reach a real QMessageBox with the expected caption,
 * text, icon, buttons and result. Each test first arms WhenBoxShows, then makes the blocking call.
 * WhenBoxShows polls for the modal box, records what it shows, and closes it with a click or a
 * key. The test then compares what was recorded. initTestCase installs a Brazilian Portuguese Qt
 * translation before calling InstallQtMessageBox, so the standard buttons carry translated texts;
 * cleanupTestCase resets the handler to an empty value.
 */
#include "app/EventGuard.h"
#include "app/QtMessageBox.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Exceptions.h"
#include "rtl/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Runs `inspect` on the next modal message box as soon as it shows.
void WhenBoxShows(std::function<void(QMessageBox*)> inspect)
{
    // The timer has no parent; it deletes itself through deleteLater only once a box is found.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Polling works because the call under test blocks inside the box's own modal event loop, and
    // timer events are still delivered there.
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The timer is stopped before inspect runs, because inspect may spin the event loop
            // with key clicks and the timeout must not run inspect a second time.
            timer->stop();
            timer->deleteLater();
            inspect(box);
        }
    });
    // The timer must be armed before the blocking call, since nothing after that call runs until
    // the box is closed.
    timer->start();
}

} // namespace

class TestQtMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        auto* translator = new QTranslator(this);
        // QVERIFY fails the whole run if the qtbase pt_BR translation is not found in Qt's
        // translations folder, because the expected button texts such as "&Não" come from it.
        QVERIFY(translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil),
                                 QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(translator);
        InstallQtMessageBox();
    }

    // An empty handler is passed so the handler installed in initTestCase does not outlive the
    // tests.
    void cleanupTestCase() { MessageBox::SetHandler({}); }

    void enterOnConfirmacaoAnswersNo()
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        WhenBoxShows([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            // Return activates the default button, so a false result shows that No is the default
            // here.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!MsgConfirmacao(QStringLiteral("Deseja sair sem salvar?")));
        QCOMPARE(caption, QStringLiteral("Confirmação"));
        QCOMPARE(text, QStringLiteral("Deseja sair sem salvar?"));
        QCOMPARE(icon, QMessageBox::Question);
        // The buttons are sorted because the order of buttons() follows the platform's layout;
        // sorting makes the comparison independent of that order.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim")}));
    }

    void yesOnConfirmacaoAnswersTrue()
    {
        WhenBoxShows([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QVERIFY(MsgConfirmacao(QStringLiteral("Zerar todas respostas do fornecedor ?")));
    }

    void simNaoCancelarMapsEveryButton()
    {
        const QList<QPair<QMessageBox::StandardButton, int>> cases = {
            {QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
        // Each button is clicked on a fresh box and must map to the id listed beside it in cases.
        for (const auto& [button, id] : cases) {
            WhenBoxShows([button](QMessageBox* box) { box->button(button)->click(); });
            QCOMPARE(MsgSimNaoCancelar(QStringLiteral("?")), id);
        }
        // With no click, Return must give 6, the same id as Yes, which makes Yes the default
        // button of this box.
        WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(MsgSimNaoCancelar(QStringLiteral("?")), 6);
    }

    void buttonsOfTheBoxsOwn()
    {
        MessageBox::Box shown;
        shown.text = QStringLiteral("Recuperar?");
        shown.flags = MessageBox::YesNoCancel | MessageBox::IconQuestion;
        shown.buttons = {QStringLiteral("Recuperar"), QStringLiteral("Descartar"),
                         QStringLiteral("Abrir sem recuperar")};
        QStringList texts;
        WhenBoxShows([&](QMessageBox* box) {
            // The custom labels are expected in order on Yes, No and Cancel, as the comparison
            // with shown.buttons checks.
            for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                texts << box->button(button)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(MessageBox::Show(shown), int(MessageBox::IdYes));
        QCOMPARE(texts, shown.buttons);
        // Escape keeps everything as it is: the third button.
        WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(MessageBox::Show(shown), int(MessageBox::IdCancel));
    }

    void avisarShowsAWarningAndAborts()
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        WhenBoxShows([&](QMessageBox* box) {
            icon = box->icon();
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The box is closed first, and only then is the EAbort exception expected to propagate out
        // of Avisar.
        QVERIFY_THROWS_EXCEPTION(EAbort, Avisar(QStringLiteral("linha 1\nlinha 2")));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(text, QStringLiteral("linha 1\nlinha 2"));
    }

    // The cause under the main text, as plain text.
    void causeIsTheInformativeText()
    {
        QString text;
        QString informative;
        // The format starts as RichText, so the check passes only if the informative label is
        // found and reports PlainText; the markup in the cause must then appear verbatim.
        Qt::TextFormat format = Qt::RichText;
        WhenBoxShows([&](QMessageBox* box) {
            text = box->text();
            informative = box->informativeText();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                format = label->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY_THROWS_EXCEPTION(
            EAbort, Avisar(QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON"),
                           QStringLiteral("Sem permissão para ler o arquivo \"/tmp/<b>x</b>\".")));
        QCOMPARE(text, QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON"));
        QCOMPARE(informative,
                 QStringLiteral("Sem permissão para ler o arquivo \"/tmp/<b>x</b>\"."));
        QCOMPARE(format, Qt::PlainText);
    }

    void guardShowsOtherExceptionsInTheErrorBox()
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenBoxShows([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // RunGuarded is expected to catch the exception and show it in a Critical box; the shown
        // text gains a final period that the message lacks.
        RunGuarded([] { throw EConvertError(QStringLiteral("'12 3' não é um valor válido")); });
        QCOMPARE(caption, QStringLiteral("Ofertis"));
        QCOMPARE(text, QStringLiteral("'12 3' não é um valor válido."));
        QCOMPARE(icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(TestQtMessageBox)
#include "tst_qtmessagebox.moc"
