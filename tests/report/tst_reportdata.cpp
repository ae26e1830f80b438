/*
 * Tests the report's data layer: QuestionsOf reads every row of an open answers table into
 * questions, and SetQuestions groups those questions into factors with sums. AddRow builds each
 * row by storing a question into the appended record and then posting it. The row can optionally
 * have its supplier score emptied. The tests check that the cursor stays where it was, that blank
 * scores are flagged, and that long factor texts survive whole while FactorKey cuts its key.
 */
#include "data/MemTable.h"
#include "model/AnswersTable.h"
#include "report/ProposalReport.h"

#include <QTest>

// The report's data alone (Qt Core): the questions read from the answers
// table, grouped and summed, with nothing painted.
class TestReportData : public QObject
{
    Q_OBJECT

    static void AddRow(MemTable& table, const TvxLicitacaoTecnicaProposta_Questao& questao,
                       bool blankScore = false)
    {
        AnswersTable::Fields fields(table);
        table.Append();
        fields.Store(questao);
        // Clearing comes after Store, which has just written the score, so the posted row ends up
        // with an empty score.
        if (blankScore)
            fields.PontoFornecedor.Clear();
        table.Post();
    }

private Q_SLOTS:
    void questionsAreReadFromTheTableWithoutMovingIt()
    {
        const QString longFactor = QString(600, QLatin1Char('f'));
        MemTable table;
        AnswersTable::DefineFields(table);
        table.Open();
        AddRow(table, {2, 1, QStringLiteral("B"), QStringLiteral("b1"), 5, 3});
        AddRow(table, {1, 1, QStringLiteral("A"), QStringLiteral("a1"), 4, 0}, true);
        AddRow(table, {3, 7, longFactor, QStringLiteral("c7"), 2, 2});
        // The cursor is parked on a middle row so the next check shows that QuestionsOf leaves it
        // there.
        table.MoveTo(1);

        const std::vector<ProposalReport::Question> questions = ProposalReport::QuestionsOf(table);
        QCOMPARE(table.CurrentRow(), 1);
        QCOMPARE(questions.size(), size_t{3});
        const TvxLicitacaoTecnicaProposta_Questao first{
            2, 1, QStringLiteral("B"), QStringLiteral("b1"), 5, 3};
        QCOMPARE(static_cast<const TvxLicitacaoTecnicaProposta_Questao&>(questions[0]), first);
        QVERIFY(!questions[0].scoreBlank);
        QVERIFY(questions[1].scoreBlank);
        // A blank score reads as 0 but keeps the scoreBlank flag.
        QCOMPARE(questions[1].PontuacaoFornecedor, 0);
        QCOMPARE(questions[2].DescricaoFator, longFactor);

        ProposalReport::Document document;
        ProposalReport::SetQuestions(document, questions);
        QCOMPARE(document.factors.size(), size_t{3});
        // Factors come out ordered by code: rows with codes 2, 1, 3 give code 1 first, with
        // maximum 4 and supplier 0 from the blank score.
        QCOMPARE(document.factors[0].code, 1);
        QCOMPARE(document.factors[0].maximum, 4);
        QCOMPARE(document.factors[0].supplier, 0);
        QCOMPARE(document.factors[2].description, longFactor);
        // Totals add up every row: maximums 5+4+2 = 11, supplier scores 3+0+2 = 5.
        QCOMPARE(document.totalMaximum, 11);
        QCOMPARE(document.totalSupplier, 5);
    }

    void aClosedTableHasNoQuestions()
    {
        MemTable table;
        AnswersTable::DefineFields(table);
        QVERIFY(ProposalReport::QuestionsOf(table).empty());
    }

    void theFactorKeyIsCutAtTheFieldSize()
    {
        QCOMPARE(AnswersTable::FactorKey(12, QStringLiteral("Prazo")), QStringLiteral("12) Prazo"));
        const QString key = AnswersTable::FactorKey(3, QString(600, QLatin1Char('f')));
        // 600 characters plus the "3) " prefix are cut down to kDescSize.
        QCOMPARE(key.size(), AnswersTable::kDescSize);
        QVERIFY(key.startsWith(QStringLiteral("3) fff")));
    }
};

QTEST_GUILESS_MAIN(TestReportData)
#include "tst_reportdata.moc"
