// `ofertis --apurar` and `ofertis --criar` run as the committee runs them:
// the program itself, without a display; their command lines; the
// questionnaire's CSV read in both encodings and separators, and refused
// with every problem's line.
#include "GuiTestMain.h"
#include "HeadlessRun.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "app/CommandLine.h"
#include "document/OpenProposal.h"
#include "rtl/Conversions.h"
#include "tally/QuestionnaireCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kHeader =
    QByteArrayLiteral("Entidade;Câmara Municipal de São José\r\n"
                      "Código da entidade;12\r\n"
                      "Licitação;37\r\n"
                      "Exercício;2024\r\n"
                      "Modalidade;\"Concorrência; técnica e preço\"\r\n"
                      "Código da modalidade;3\r\n"
                      "\r\n"
                      "Fator;Descrição do fator;Questão;Descrição da questão;Pontuação máxima\r\n");

// What kHeader and kRows make.
TvxLicitacaoTecnicaProposta_Dados Expected()
{
    // Built by hand to match kHeader and kRows. Tender takes only the two text fields set here,
    // and FillTender supplies the rest of the tender from those defaults.
    TvxLicitacaoTecnicaProposta_Dados data;
    Tender tender;
    tender.entidade = QStringLiteral("Câmara Municipal de São José");
    tender.modalidade = QStringLiteral("Concorrência; técnica e preço");
    FillTender(data, tender);
    // The doubled quotes of kRows come out as single quotes in this text.
    data.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"),
                                   QStringLiteral("Atestados \"técnicos\""), 10));
    // This text holds CR LF where kRows has a bare LF inside the quotes, and that is the form this
    // row expects the read to produce.
    data.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiência"),
                                   QStringLiteral("Corpo técnico:\r\nengenheiros"), 5));
    data.Respostas.Add(MakeQuestao(2, 1, QStringLiteral("Prazo"), QStringLiteral("Cronograma"), 0));
    return data;
}

// Three questions over two factors, which is the "3 questões em 2 fatores" that create expects.
// The last maximum is 0, so zero counts as a valid maximum.
const QByteArray kRows = QByteArrayLiteral("1;Experiência;1;\"Atestados \"\"técnicos\"\"\";10\r\n"
                                           "1;Experiência;2;\"Corpo técnico:\nengenheiros\";5\r\n"
                                           "2;Prazo;1;Cronograma;0\r\n");

// Turns UTF-8 C strings into a QStringList, so the accented literals in the test rows are decoded
// correctly.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

QByteArray Commas(QByteArray bytes)
{
    // ";" inside quotes stays; the others become ",".
    QByteArray out;
    // Each quote flips the state, so a doubled quote inside quoted text flips twice and leaves it
    // quoted. For example, 1;"a;""b""";2 becomes 1,"a;""b""",2.
    bool quoted = false;
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        out += (c == ';' && !quoted) ? ',' : c;
    }
    return out;
}

} // namespace

// Registers the enum so that it can be used as a QTest data column and compared with QCOMPARE.
Q_DECLARE_METATYPE(CommandLine::Action)

class TestTallyCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        // For Invalid rows the list holds only the expected start of the error message. Inputs are
        // joined with '|', and an empty string means the field is empty.
        QTest::addColumn<QStringList>("fields"); // file, inputs, csv, output; or the error
        using A = CommandLine::Action;
        const auto row = [](const char* name, std::initializer_list<const char*> arguments,
                            A action, std::initializer_list<const char*> fields) {
            QTest::newRow(name) << (QStringList{QStringLiteral("ofertis")} + L(arguments)) << action
                                << L(fields);
        };
        // Every positional argument after the first becomes an input, whether it names a file or a
        // folder.
        row("apurar", {"--apurar", "o.Ofertis", "a.Ofertis", "pasta"}, A::Tally,
            {"o.Ofertis", "a.Ofertis|pasta", "", ""});
        // Options may sit between the inputs, so "a" is still taken as the only input.
        row("apurar with outputs",
            {"--apurar", "o.Ofertis", "--csv", "t.csv", "a", "--pdf", "m.pdf"}, A::Tally,
            {"o.Ofertis", "a", "t.csv", "m.pdf"});
        row("criar", {"--criar", "q.csv", "n.Ofertis"}, A::Create, {"q.csv", "", "", "n.Ofertis"});
        row("apurar without inputs", {"--apurar", "o.Ofertis"}, A::Invalid,
            {"--apurar pede o original e ao menos uma proposta devolvida"});
        row("csv without value", {"--apurar", "o", "a", "--csv"}, A::Invalid,
            {"falta o valor de --csv ou --pdf"});
        row("both modes", {"--apurar", "--criar", "a", "b"}, A::Invalid,
            {"--apurar e --criar não se combinam"});
        row("criar with csv", {"--criar", "q.csv", "n.Ofertis", "--csv", "x"}, A::Invalid,
            {"--csv e --pdf não valem com --criar"});
        row("criar one file", {"--criar", "q.csv"}, A::Invalid, {"--criar pede a planilha"});
        row("unknown", {"--apurar", "o", "a", "--sign"}, A::Invalid,
            {"opção desconhecida com --apurar: sign"});
        row("same output", {"--apurar", "o", "a", "--csv", "x", "--pdf", "x"}, A::Invalid,
            {"--csv e --pdf não podem ser o mesmo arquivo"});
        // After "--" an option-like word is taken as a file to open.
        row("after --", {"--", "--apurar"}, A::Open, {"--apurar", "", "", ""});
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QStringList, fields);
        const CommandLine line = CommandLine::Parse(arguments);
        QCOMPARE(line.action, action);
        if (action == CommandLine::Action::Invalid) {
            // Only the start of the error is checked, so any text the parser adds after it still
            // passes.
            QVERIFY2(line.error.startsWith(fields.front()), qPrintable(line.error));
            return;
        }
        QCOMPARE(line.file, fields.at(0));
        QCOMPARE(line.inputs.join(QLatin1Char('|')), fields.at(1));
        QCOMPARE(line.csv, fields.at(2));
        QCOMPARE(line.output, fields.at(3));
    }

    void create_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<TvxLicitacaoTecnicaProposta_Dados>("expected");
        // The first three bytes are the UTF-8 byte order mark.
        QTest::newRow("UTF-8 with BOM, ;")
            << QByteArray("\xEF\xBB\xBF" + kHeader + kRows) << QChar(u';') << Expected();
        QTest::newRow("UTF-8, ,") << Commas(kHeader + kRows) << QChar(u',') << Expected();
        // StringToAnsi re-encodes the same text, which produces the Windows-1252 row.
        QTest::newRow("Windows-1252, ;")
            << StringToAnsi(QString::fromUtf8(kHeader + kRows)) << QChar(u';') << Expected();
        // All CR LF pairs become LF, including those at the ends of the header lines.
        QTest::newRow("Windows-1252, , and LF")
            << StringToAnsi(QString::fromUtf8(Commas(kHeader + kRows))
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << QChar(u',') << Expected();
    }

    void create()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QChar, separator);
        QFETCH(TvxLicitacaoTecnicaProposta_Dados, expected);
        // Separator detection is checked apart from the full run.
        QCOMPARE(QuestionnaireCsv::Read(csv).separator, separator);
        const QString input = Path(QStringLiteral("q.csv"));
        // The output name includes the length of the data tag (16, 8, 15 and 22 for the four
        // rows), so the rows write different files. A reused name would make the next row fail,
        // because an existing output is refused.
        const QString output = Path(QStringLiteral("nova%1.Ofertis")
                                        .arg(QString::fromUtf8(QTest::currentDataTag()).size()));
        WriteAll(input, csv);
        const headless::Outcome run = headless::Ofertis({QStringLiteral("--criar"), input, output});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("3 questões em 2 fatores")));
        OpenProposal proposal;
        QVERIFY2(proposal.Open(output), qPrintable(proposal.ErrorString()));
        // Describe is compared instead of the raw structures, so a mismatch shows up as readable
        // text.
        QCOMPARE(Describe(proposal.Data()), Describe(expected));
        // An existing file is never replaced.
        const QByteArray before = ReadAll(output);
        // The second run over the same output exits 1 and leaves the bytes unchanged.
        QCOMPARE(headless::Ofertis({QStringLiteral("--criar"), input, output}).code, 1);
        QCOMPARE(ReadAll(output), before);
    }

    void example()
    {
        // The example's CSV makes the example proposal.
        QFile json(QStringLiteral(OFERTIS_EXAMPLES "/exemplo.json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        TvxLicitacaoTecnicaProposta model;
        // The example JSON is loaded into a model that holds the expected data.
        model.CarregarClasseJSON(QString::fromUtf8(json.readAll()));
        const QuestionnaireCsv::Parsed parsed =
            QuestionnaireCsv::Read(ReadAll(QStringLiteral(OFERTIS_EXAMPLES "/exemplo.csv")));
        QVERIFY(parsed.Ok());
        QCOMPARE(Describe(parsed.data), Describe(model.Dados()));
        // A round trip through Write and Read must reproduce the data exactly, not only its
        // description.
        QCOMPARE(QuestionnaireCsv::Read(QuestionnaireCsv::Write(model.Dados())).data,
                 model.Dados());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("problems");
        // Builds a copy of kHeader with one piece of text replaced, so the line numbers of all the
        // other lines stay the same.
        const auto header = [](const QByteArray& from, const QByteArray& to) {
            return QByteArray(kHeader).replace(from, to);
        };
        QTest::newRow("codes and maxima")
            << header("Licitação;37", "Licitação;3x") + "1;Experiência;1;Atestados;-1\r\n"
                                                        "x;Experiência;2;Corpo;5\r\n"
                                                        "1;Experiência;3;Outra;1.5\r\n"
            << L({"linha 3: \"Licitação\" deve ser um número inteiro: \"3x\"",
                  "linha 9: a pontuação máxima deve ser um número inteiro não negativo: "
                  "\"-1\"",
                  "linha 10: o código do fator deve ser um número inteiro: \"x\"",
                  "linha 11: a pontuação máxima deve ser um número inteiro não negativo: "
                  "\"1.5\""});
        QTest::newRow("texts, repeats and columns")
            << header("Entidade;Câmara Municipal de São José", "Entidade;") +
                   "1;Experiência;1;\"Linha\r\nquebrada\";10\r\n"
                   "1;Experiência;1;De novo;5\r\n"
                   "1;Outra descrição;2;Texto;5\r\n"
                   "2;Prazo;1;;5\r\n"
                   "2;Prazo;2;Texto;5;sobra\r\n"
            << L({"linha 1: \"Entidade\" vazia", "linha 11: a questão 1.1 já está na linha 9",
                  "linha 12: o fator 1 tem outra descrição na linha 9",
                  "linha 13: a descrição da questão vazia",
                  "linha 14: a linha deve ter 5 colunas"});
        QTest::newRow("header keys")
            << header("Exercício;2024\r\n", "Exercicio;2024\r\nLicitação;38\r\n") + kRows
            << L({"linha 4: chave desconhecida no cabeçalho: \"Exercicio\"",
                  "linha 5: chave repetida no cabeçalho: \"Licitação\" (já na linha 3)",
                  "linha 7: falta a chave \"Exercício\" no cabeçalho da licitação"});
        QTest::newRow("no blank line") << header("\r\n\r\nFator", "\r\nFator") + kRows
                                       << L({"linha 7: falta a linha em branco"});
        QTest::newRow("quote left open") << kHeader + "1;Exp;1;\"aberta;5\r\n"
                                         << L({"linha 9: aspas abertas e não fechadas"});
        // A header with no rows has no line number to report.
        QTest::newRow("no questions") << kHeader << L({"a tabela não tem nenhuma questão"});
        // The description has 70000 characters against a maximum of 65536.
        QTest::newRow("text too long")
            << kHeader + "1;Exp;1;" + QByteArray(70000, 'a') + ";5\r\n"
            << L({"linha 9: a descrição da questão com 70000 caracteres (o máximo é "
                  "65536)"});
    }

    void refused()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, problems);
        const QString input = Path(QStringLiteral("errada.csv"));
        const QString output = Path(QStringLiteral("nunca.Ofertis"));
        WriteAll(input, csv);
        const headless::Outcome run = headless::Ofertis({QStringLiteral("--criar"), input, output});
        QCOMPARE(run.code, 1);
        // Empty lines are dropped, so a trailing newline does not add to the count.
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each problem, prefixed with the CSV's file name, plus a final line saying
        // nothing was written.
        QCOMPARE(lines.size(), problems.size() + 1);
        for (qsizetype i = 0; i < problems.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(QStringLiteral("errada.csv: ") + problems.at(i)),
                     qPrintable(lines.at(i)));
        QVERIFY(lines.back().startsWith(QStringLiteral("Nada foi gravado")));
        // The output never exists, so every row can reuse the same output name.
        QVERIFY(!QFileInfo::exists(output));
    }

    void tallyExitCodes()
    {
        TvxLicitacaoTecnicaProposta_Dados data;
        FillThreeFactors(data);
        const QString original = SaveProposal(Path(QStringLiteral("original.Ofertis")), data);
        data.NomeFornecedor = QStringLiteral("Fornecedora");
        // Only the supplier differs from the original.
        data.DocumentoFornecedor = QStringLiteral("11.222.333/0001-81");
        const QString returned = SaveProposal(Path(QStringLiteral("devolvida.Ofertis")), data);
        const QByteArray before = ReadAll(returned);
        const QString csv = Path(QStringLiteral("apuracao.csv"));

        headless::Outcome run = headless::Ofertis(
            {QStringLiteral("--apurar"), original, returned, QStringLiteral("--csv"), csv});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith(QStringLiteral("Mapa de apuração - Licitação nº 37/2024")));
        QVERIFY(run.out.contains(QStringLiteral(
            "  devolvida.Ofertis - Fornecedora (11.222.333/0001-81)\n"
            "    - sem assinatura digital (devolvida.Ofertis.p7s não encontrado)\n")));
        // The tally CSV starts with the UTF-8 byte order mark and uses ';' in its header.
        QVERIFY(ReadAll(csv).startsWith("\xEF\xBB\xBF"
                                        "Arquivo;SHA-256;Fornecedor;"));
        // Tallying only reads the returned proposal, so its bytes stay the same.
        QCOMPARE(ReadAll(returned), before);

        // A file that does not open is a row; the original that does not,
        // the end.
        run = headless::Ofertis({QStringLiteral("--apurar"), original, Path(QStringLiteral("x"))});
        // An input that fails to open becomes a row of the report and the run still exits 0. An
        // original that fails to open exits 1 with nothing on standard output.
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains(QStringLiteral("não abre: ")));
        run = headless::Ofertis({QStringLiteral("--apurar"), Path(QStringLiteral("x")), returned});
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        // An output over a file checked, or where a folder stands.
        run = headless::Ofertis(
            {QStringLiteral("--apurar"), original, returned, QStringLiteral("--pdf"), returned});
        // A --pdf path that points at one of the checked inputs is refused with exit code 1 and
        // leaves that file untouched.
        QCOMPARE(run.code, 1);
        QCOMPARE(ReadAll(returned), before);
        // A folder named like the CSV output makes writing fail, which exits 1 with a message.
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("pasta.csv")));
        run = headless::Ofertis({QStringLiteral("--apurar"), original, returned,
                                 QStringLiteral("--csv"), Path(QStringLiteral("pasta.csv"))});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(QStringLiteral("Não foi possível gravar o CSV")));
        // With no returned proposal the command line itself is Invalid, as in the "apurar without
        // inputs" row of parse, and the program exits with 2.
        QCOMPARE(headless::Ofertis({QStringLiteral("--apurar"), original}).code, 2);
    }
};

OFERTIS_GUI_TEST_MAIN(TestTallyCommand)
#include "tst_tallycommand.moc"
