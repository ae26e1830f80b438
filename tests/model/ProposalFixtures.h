/*
 * Test models for the proposal format, built from the header's types. FillExample and
 * ExampleDocument give the same two-question proposal as a model and as the document text.
 * FillTricky fills a model with quotes, backslashes, every kind of line break, controls, text
 * beyond ASCII and the int extremes. Describe prints a model one field per line, with line breaks
 * made visible, so two models can be compared as text.
 */
#pragma once

#include "Proposals.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QString>
#include <QStringList>

// Models built in the tests, and a readable dump of a model for comparisons.
namespace fixtures {

using Questao = TvxLicitacaoTecnicaProposta_Questao;
using ::MakeQuestao;

// The two-question document of the proposal format's example.
inline void FillExample(TvxLicitacaoTecnicaProposta& model)
{
    model.Versao = 1;
    model.SubVersao = 0;
    model.CodEntidade = 12;
    model.Exercicio = 2020;
    model.CodLicitacao = 7;
    model.CodTipoLicitacao = 3;
    model.DescricaoEntidade = QStringLiteral("Prefeitura Municipal de Exemplo");
    model.DescricaoTipoLicitacao = QStringLiteral("Tomada de Preços");
    // The supplier fields and the question list are cleared first, so filling a model that was
    // used before leaves nothing from its earlier contents.
    model.DocumentoFornecedor.clear();
    model.NomeFornecedor.clear();
    model.Respostas.Clear();
    // Going by the example document, MakeQuestao takes CodFator, CodQuestao, DescricaoFator,
    // DescricaoQuestao, PontuacaoMaxima and PontuacaoFornecedor, in that order.
    model.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"),
                                    QStringLiteral("Atestados de capacidade técnica"), 10, 0));
    model.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiência"),
                                    QStringLiteral("Corpo técnico:\r\nengenheiros"), 5, 5));
}

inline const QString& ExampleDocument()
{
    // The text is built once and lives for the whole program, so the returned reference stays
    // valid. Its questions sit under the lowercase key "respostas", and the escaped \r\n stands
    // for the raw CR LF in FillExample's second question.
    static const QString text = QStringLiteral(
        "{\"Versao\":1,\"SubVersao\":0,\"CodEntidade\":12,\"Exercicio\":2020,\"CodLicitacao\":7,"
        "\"CodTipoLicitacao\":3,\"DescricaoEntidade\":\"Prefeitura Municipal de Exemplo\","
        "\"DescricaoTipoLicitacao\":\"Tomada de Preços\",\"DocumentoFornecedor\":\"\","
        "\"NomeFornecedor\":\"\",\"respostas\":[{\"CodFator\":1,\"CodQuestao\":1,"
        "\"DescricaoFator\":\"Experiência\",\"DescricaoQuestao\":\"Atestados de capacidade "
        "técnica\",\"PontuacaoMaxima\":10,\"PontuacaoFornecedor\":0},{\"CodFator\":1,"
        "\"CodQuestao\":2,\"DescricaoFator\":\"Experiência\",\"DescricaoQuestao\":\"Corpo "
        "técnico:\\r\\nengenheiros\",\"PontuacaoMaxima\":5,\"PontuacaoFornecedor\":5}]}");
    return text;
}

// A model whose texts hold everything the document must carry through:
// quotes, backslashes, line breaks of every kind, controls, characters beyond
// ASCII, and the extreme numbers.
inline void FillTricky(TvxLicitacaoTecnicaProposta& model)
{
    model.Versao = 2;
    model.SubVersao = 15;
    // Both int extremes appear, the minimum written as an expression because the literal
    // 2147483648 does not fit an int.
    model.CodEntidade = -2147483647 - 1;
    model.Exercicio = 2147483647;
    model.CodLicitacao = 0;
    model.CodTipoLicitacao = -3;
    model.DescricaoEntidade = QStringLiteral("Prefeitura de \"São João\" \\ Centro\ttab");
    model.DescricaoTipoLicitacao = QStringLiteral("Concorrência\x01\x1F");
    model.DocumentoFornecedor = QStringLiteral("12.345.678/0001-95");
    // "\\n" here is a backslash followed by n, not a line break, so it must come back as two
    // characters.
    model.NomeFornecedor = QStringLiteral("Empresa çÇ€ \U0001F600 \\n não é quebra");
    model.Respostas.Clear();
    model.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Fator\r\ncom quebra"),
                                    QStringLiteral("a\r\nb\nc\rd\\e\"f"), 10, -3));
    // A question with empty texts and zero scores checks that empty strings come through.
    model.Respostas.Add(MakeQuestao(2, 7, QString(), QString(), 0, 0));
    model.Respostas.Add(
        MakeQuestao(-1, 2147483647, QStringLiteral("\\\r\n"), QStringLiteral("\r\r\n\n\r"), 5, 5));
}

inline QString Describe(const TvxLicitacaoTecnicaProposta& m)
{
    // CR and LF are shown as <CR> and <LF>, and the brackets show an empty text apart from a blank
    // one, so a difference in the dump points at the field.
    const auto text = [](const QString& s) {
        QString out = s;
        out.replace(QLatin1Char('\r'), QLatin1String("<CR>"));
        out.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
        return QLatin1Char('[') + out + QLatin1Char(']');
    };
    QStringList lines{
        QStringLiteral("Versao=%1 SubVersao=%2 CodEntidade=%3 Exercicio=%4 CodLicitacao=%5 "
                       "CodTipoLicitacao=%6")
            .arg(m.Versao)
            .arg(m.SubVersao)
            .arg(m.CodEntidade)
            .arg(m.Exercicio)
            .arg(m.CodLicitacao)
            .arg(m.CodTipoLicitacao),
        QStringLiteral("DescricaoEntidade=") + text(m.DescricaoEntidade),
        QStringLiteral("DescricaoTipoLicitacao=") + text(m.DescricaoTipoLicitacao),
        QStringLiteral("DocumentoFornecedor=") + text(m.DocumentoFornecedor),
        QStringLiteral("NomeFornecedor=") + text(m.NomeFornecedor),
    };
    // One line is added for each question, in list order, so a reordered list also shows up as a
    // difference.
    for (int i = 0; i < m.Respostas.Count(); ++i) {
        const Questao& q = m.Respostas.Items(i);
        lines << QStringLiteral("%1/%2 %3 %4 max=%5 fornecedor=%6")
                     .arg(q.CodFator)
                     .arg(q.CodQuestao)
                     .arg(text(q.DescricaoFator), text(q.DescricaoQuestao))
                     .arg(q.PontuacaoMaxima)
                     .arg(q.PontuacaoFornecedor);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace fixtures
