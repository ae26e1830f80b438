#include "GuiTestMain.h"
#include "app/MaskEdit.h"

#include <QTest>

namespace {
const QString kCnpj = QStringLiteral("99.999.999/9999-99;1");
const QString kCpf = QStringLiteral("999.999.999-99;1;_");
} // namespace

class TestMaskEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void untouchedEditReadsBlanks()
    {
        MaskEdit edit;
        edit.SetEditMask(kCnpj);
        QCOMPARE(edit.Text(), QStringLiteral("  .   .   /    -  "));
        edit.SetEditMask(kCpf);
        QCOMPARE(edit.Text(), QStringLiteral("   .   .   -  "));
    }

    void typedDigitsFillThePositions_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cnpj whole")
            << kCnpj << QStringLiteral("11222333000181") << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("cpf whole")
            << kCpf << QStringLiteral("12345678909") << QStringLiteral("123.456.789-09");
        QTest::newRow("cpf partial")
            << kCpf << QStringLiteral("12345601") << QStringLiteral("123.456.01 -  ");
        QTest::newRow("letters refused")
            << kCpf << QStringLiteral("1a2b3") << QStringLiteral("123.   .   -  ");
    }

    void typedDigitsFillThePositions()
    {
        QFETCH(QString, mask);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        MaskEdit edit;
        edit.SetEditMask(mask);
        edit.setFocus();
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.Text(), expected);
    }

    void storedTextKeepsItsPositions_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cpf") << kCpf << QStringLiteral("123.456.789-09")
                             << QStringLiteral("123.456.789-09");
        QTest::newRow("cpf with a gap")
            << kCpf << QStringLiteral("123.4 6.789-09") << QStringLiteral("123.4 6.789-09");
        QTest::newRow("cnpj with gaps") << kCnpj << QStringLiteral("1 .222.3 3/0001- 1")
                                        << QStringLiteral("1 .222.3 3/0001- 1");
        QTest::newRow("empty") << kCnpj << QString() << QStringLiteral("  .   .   /    -  ");
        QTest::newRow("digits only, by position")
            << kCnpj << QStringLiteral("12345678909") << QStringLiteral("12.456.890/    -  ");
    }

    void storedTextKeepsItsPositions()
    {
        QFETCH(QString, mask);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        MaskEdit edit;
        edit.SetEditMask(mask);
        edit.SetText(stored);
        QCOMPARE(edit.Text(), expected);
    }

    void withoutMaskItIsAPlainEdit()
    {
        MaskEdit edit;
        edit.SetText(QStringLiteral("  abc "));
        QCOMPARE(edit.Text(), QStringLiteral("  abc "));
    }
};

OFERTIS_GUI_TEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
