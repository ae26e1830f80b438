/*
 * Checks the run-time layer's exceptions: the message comes back as Unicode text and as UTF-8
 * bytes, Abort raises EAbort, and GuardedCall catches everything but reports all except the silent
 * abort.
 */
#include "rtl/Exceptions.h"
#include "rtl/Guarded.h"

#include <QTest>

#include <stdexcept>

class TestExceptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whatGivesTheMessageInUtf8()
    {
        const Exception error(QStringLiteral("Mês inválido."));
        // what() gives the message as UTF-8 bytes, so the accented letters arrive as multibyte
        // sequences and still compare equal.
        QCOMPARE(QByteArray(error.what()), QStringLiteral("Mês inválido.").toUtf8());
        QCOMPARE(error.Message(), QStringLiteral("Mês inválido."));
    }

    void abortRaisesTheSilentAbort()
    {
        bool caught = false;
        try {
            Abort();
        } catch (const EAbort&) {
            caught = true;
        }
        // caught stays false if Abort throws nothing, and the test fails.
        QVERIFY(caught);
    }

    void derivedClassesAreExceptions()
    {
        try {
            throw EConvertError(QStringLiteral("x"));
        } catch (const Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("x"));
            // Returning here keeps the QFAIL below from running once the catch has matched.
            return;
        }
        QFAIL("EConvertError is not an Exception");
    }

    // The one guard of the run-time layer, with a reporter.
    void guardedCallReportsAllButTheSilentAbort()
    {
        QStringList reported;
        const ErrorReporter report = [&](const std::exception& error) {
            reported << QString::fromUtf8(error.what());
        };
        QVERIFY(GuardedCall([] {}, report));
        QVERIFY(!GuardedCall([] { Abort(); }, report));
        // The abort makes GuardedCall return false, yet the reporter is not called for it.
        QVERIFY(reported.isEmpty());
        QVERIFY(!GuardedCall([] { throw EConvertError(QStringLiteral("não é número")); }, report));
        QVERIFY(!GuardedCall([] { throw std::runtime_error("outro"); }, report));
        QVERIFY(!GuardedCall([] { throw 42; }, report));
        // The third entry is empty: a thrown int still reaches the reporter, but with no text.
        QCOMPARE(reported,
                 (QStringList{QStringLiteral("não é número"), QStringLiteral("outro"), QString()}));
        // Without a reporter, nothing escapes either.
        QVERIFY(!GuardedCall([] { throw Exception(QStringLiteral("x")); }, ErrorReporter()));
    }
};

QTEST_GUILESS_MAIN(TestExceptions)
#include "tst_exceptions.moc"
