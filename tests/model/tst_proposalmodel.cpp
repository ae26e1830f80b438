/*
 * Tests the proposal model's header defaults, how its version is formatted, and how version and
 * subversion pack into one integer. It also tests TypedList, the container the model uses for
 * records. The expected packed value is the major's digits followed by the minor padded to three
 * digits, read as an int; results that leave int, or a negative minor, raise EConvertError. List
 * tests check that Add stores copies in order, that search and removal work by value, that bad
 * indices raise a message naming the index, and that pointers are not owned.
 */
#include "Proposals.h"
#include "Raised.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <QTest>

#include <memory>

using Questao = TvxLicitacaoTecnicaProposta_Questao;

namespace {

// Shorter overload that derives the factor text from the factor number and fixes the scores at 10
// and 3. The six-argument call goes to the global helper.
Questao MakeQuestao(int fator, int questao, const QString& texto)
{
    return ::MakeQuestao(fator, questao, QStringLiteral("Fator %1").arg(fator), texto, 10, 3);
}

} // namespace

class TestProposalModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newModelCarriesTheProgramsVersion()
    {
        const TvxLicitacaoTecnicaProposta model;
        QCOMPARE(model.Versao, 1);
        QCOMPARE(model.SubVersao, 0);
        QCOMPARE(model.CodEntidade, 0);
        QCOMPARE(model.Exercicio, 0);
        QCOMPARE(model.CodLicitacao, 0);
        QCOMPARE(model.CodTipoLicitacao, 0);
        QVERIFY(model.DescricaoEntidade.isEmpty());
        QVERIFY(model.DescricaoTipoLicitacao.isEmpty());
        QVERIFY(model.DocumentoFornecedor.isEmpty());
        QVERIFY(model.NomeFornecedor.isEmpty());
        QCOMPARE(model.Respostas.Count(), 0);
        // The full version is Versao and SubVersao joined by a dot.
        QCOMPARE(model.GetVersaoCompleta(), QStringLiteral("1.0"));
    }

    void versaoCompletaHasNoPadding()
    {
        TvxLicitacaoTecnicaProposta model;
        model.Versao = 12;
        model.SubVersao = 5;
        // No zero padding is added to the subversion in the text form, unlike in GetVersaoInteiro.
        QCOMPARE(model.GetVersaoCompleta(), QStringLiteral("12.5"));
        model.Versao = -1;
        QCOMPARE(model.GetVersaoCompleta(), QStringLiteral("-1.5"));
    }

    void versaoInteiro_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<int>("subVersao");
        QTest::addColumn<int>("expected");
        QTest::newRow("1.0") << 1 << 0 << 1000;
        QTest::newRow("1.5") << 1 << 5 << 1005;
        // The minor is padded to three digits, so 1 and 12 give 1012.
        QTest::newRow("1.12") << 1 << 12 << 1012;
        QTest::newRow("2.0") << 2 << 0 << 2000;
        QTest::newRow("2.15") << 2 << 15 << 2015;
        QTest::newRow("10.3") << 10 << 3 << 10003;
        QTest::newRow("0.0") << 0 << 0 << 0;
        // A minor of more than three digits is kept whole, so 1 and 1000 give 11000 rather than
        // 2000.
        QTest::newRow("1.1000 adds digits") << 1 << 1000 << 11000;
        QTest::newRow("1234.0 written in full") << 1234 << 0 << 1234000;
        QTest::newRow("negative major") << -1 << 0 << -1000;
        // Exactly INT_MAX, the top of the range that converts.
        QTest::newRow("largest that fits") << 2147483 << 647 << 2147483647;
    }

    void versaoInteiro()
    {
        QFETCH(int, versao);
        QFETCH(int, subVersao);
        QFETCH(int, expected);
        QCOMPARE(TvxLicitacaoTecnicaProposta::GetVersaoInteiro(versao, subVersao), expected);
    }

    void versaoInteiroBeyondRangeRaises_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<int>("subVersao");
        // 648 pushes the result one past INT_MAX.
        QTest::newRow("one past the largest") << 2147483 << 648;
        QTest::newRow("large major") << 3000000 << 0;
        QTest::newRow("largest int") << 2147483647 << 2147483647;
        // A negative minor raises even though the major is small.
        QTest::newRow("negative minor") << 1 << -5;
    }

    void versaoInteiroBeyondRangeRaises()
    {
        QFETCH(int, versao);
        QFETCH(int, subVersao);
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 TvxLicitacaoTecnicaProposta::GetVersaoInteiro(versao, subVersao));
    }

    void listAddStoresCopiesInOrder()
    {
        TypedList<Questao> list;
        Questao q = MakeQuestao(1, 1, QStringLiteral("a"));
        // Add returns the index of the new item.
        QCOMPARE(list.Add(q), 0);
        QCOMPARE(list.Add(MakeQuestao(1, 2, QStringLiteral("b"))), 1);
        QCOMPARE(list.Add(MakeQuestao(2, 1, QStringLiteral("c"))), 2);
        // Changing q after Add leaves the stored item unchanged, because the list holds copies.
        q.DescricaoQuestao = QStringLiteral("changed by the caller");
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Items(0), MakeQuestao(1, 1, QStringLiteral("a")));
        QCOMPARE(list.Items(2).DescricaoQuestao, QStringLiteral("c"));
        // Items on a non-const list returns a writable reference.
        list.Items(1).PontuacaoFornecedor = 9;
        QCOMPARE(list.Items(1).PontuacaoFornecedor, 9);
    }

    void listSearchAndRemove()
    {
        TypedList<int> list;
        for (int v : {5, 7, 5, 9})
            list.Add(v);
        QCOMPARE(list.IndexOf(5), 0);
        QCOMPARE(list.IndexOf(9), 3);
        QCOMPARE(list.IndexOf(4), -1);
        QVERIFY(list.Contains(7));
        QVERIFY(!list.Contains(4));
        // Remove takes out only the first match and returns its index; the second 5 remains.
        QCOMPARE(list.Remove(5), 0);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Items(0), 7);
        QCOMPARE(list.Items(1), 5);
        // A value that is absent returns -1 and leaves the list unchanged.
        QCOMPARE(list.Remove(4), -1);
        QCOMPARE(list.Count(), 3);
        list.Delete(1);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Items(1), 9);
        list.Clear();
        QCOMPARE(list.Count(), 0);
        // Clear on an empty list is allowed.
        list.Clear();
        QCOMPARE(list.Count(), 0);
    }

    void listOutOfBounds_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        QTest::newRow("below") << -1 << QStringLiteral("Index out of bounds (-1)");
        QTest::newRow("count") << 3 << QStringLiteral("Index out of bounds (3)");
        QTest::newRow("far") << 1000 << QStringLiteral("Index out of bounds (1000)");
    }

    void listOutOfBounds()
    {
        QFETCH(int, index);
        QFETCH(QString, message);
        TypedList<int> list;
        for (int v : {1, 2, 3})
            list.Add(v);
        // Items, both const and non-const, and Delete raise with the same message. Index 3 equals
        // Count and is out of range. A failed Delete leaves all three items.
        QCOMPARE(MessageOf([&] { list.Items(index); }), message);
        const auto& constList = list;
        QCOMPARE(MessageOf([&] { constList.Items(index); }), message);
        QCOMPARE(MessageOf([&] { list.Delete(index); }), message);
        QCOMPARE(list.Count(), 3);
    }

    // Removing or clearing pointers leaves what they point to alone.
    void listOfPointersDoesNotOwnThem()
    {
        struct Counted
        {
            Counted(int v, int& count) : value(v), destroyed(count) {}
            // Each destruction adds to the shared counter, so a non-zero count would show that the
            // list deleted a pointee.
            ~Counted() { ++destroyed; }
            int value;
            int& destroyed;
        };
        int destroyed = 0;
        // The unique_ptrs own both objects and destroy them only after the checks.
        const auto a = std::make_unique<Counted>(1, destroyed);
        const auto b = std::make_unique<Counted>(2, destroyed);
        TypedList<Counted*> list;
        list.Add(a.get());
        list.Add(b.get());
        QCOMPARE(list.Remove(a.get()), 0);
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Items(0), b.get());
        list.Delete(0);
        list.Add(a.get());
        list.Clear();
        QCOMPARE(destroyed, 0);
        QCOMPARE(a->value, 1);
        QCOMPARE(b->value, 2);
    }
};

QTEST_GUILESS_MAIN(TestProposalModel)
#include "tst_proposalmodel.moc"
