#include "rtl/Exceptions.h"

#include <QTest>

class TestExceptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whatGivesTheMessageInUtf8()
    {
        const Exception error(QStringLiteral("Mês inválido."));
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
        QVERIFY(caught);
    }

    void derivedClassesAreExceptions()
    {
        try {
            throw EConvertError(QStringLiteral("x"));
        } catch (const Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("x"));
            return;
        }
        QFAIL("EConvertError is not an Exception");
    }
};

QTEST_GUILESS_MAIN(TestExceptions)
#include "tst_exceptions.moc"
