#pragma once

// The proposals the tests, benchmarks and fuzz targets build, in one place:
// the tender's header, questions, the format's example, the tricky texts,
// and the writing of a proposal file with the model's own writer. Header
// only, over the model alone, so that bench/ and fuzz/ include it too.

#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// A question with every member given.
inline TvxLicitacaoTecnicaProposta_Questao MakeQuestao(int fator, int numero,
                                                       const QString& descricaoFator,
                                                       const QString& descricaoQuestao, int maxima,
                                                       int fornecedor = 0)
{
    TvxLicitacaoTecnicaProposta_Questao q;
    q.CodFator = fator;
    q.CodQuestao = numero;
    q.DescricaoFator = descricaoFator;
    q.DescricaoQuestao = descricaoQuestao;
    q.PontuacaoMaxima = maxima;
    q.PontuacaoFornecedor = fornecedor;
    return q;
}

// The example tender's header: what each member holds unless a test says
// otherwise.
struct Tender
{
    int versao = 1;
    int subVersao = 0;
    int codEntidade = 12;
    int exercicio = 2024;
    int codLicitacao = 37;
    int codTipoLicitacao = 3;
    QString entidade = QStringLiteral("Prefeitura Municipal de Exemplo");
    QString modalidade = QStringLiteral("Concorrência — técnica e preço");
};

// The header of `tender`, no supplier and no questions.
inline void FillTender(TvxLicitacaoTecnicaProposta_Dados& p, const Tender& tender = {})
{
    p.Versao = tender.versao;
    p.SubVersao = tender.subVersao;
    p.CodEntidade = tender.codEntidade;
    p.Exercicio = tender.exercicio;
    p.CodLicitacao = tender.codLicitacao;
    p.CodTipoLicitacao = tender.codTipoLicitacao;
    p.DescricaoEntidade = tender.entidade;
    p.DescricaoTipoLicitacao = tender.modalidade;
    p.DocumentoFornecedor.clear();
    p.NomeFornecedor.clear();
    p.Respostas.Clear();
}

// The example tender's header with no questions (another entity when given).
inline void FillHeader(TvxLicitacaoTecnicaProposta_Dados& p, int codEntidade = 12,
                       const QString& entidade = QStringLiteral("Prefeitura Municipal de Exemplo"))
{
    Tender tender;
    tender.codEntidade = codEntidade;
    tender.entidade = entidade;
    FillTender(p, tender);
}

// Questions of factors 2, 10 and 1 (in that order in the file), `perFactor`
// each, maxima 1, 2, 3..., every score 0.
inline void FillThreeFactors(TvxLicitacaoTecnicaProposta_Dados& p, int perFactor = 2)
{
    FillHeader(p);
    int maxima = 1;
    for (const int fator : {2, 10, 1})
        for (int numero = 1; numero <= perFactor; ++numero)
            p.Respostas.Add(MakeQuestao(fator, numero, QStringLiteral("Critério %1").arg(fator),
                                        QStringLiteral("Questão %1.%2").arg(fator).arg(numero),
                                        maxima++));
}

// Proposal data whose every member holds a value of its own, different from
// its default and from every other member's, so that a member lost or
// swapped on the way shows. The version (0.999) is one this program opens;
// the supplier's document is a valid CPF, so the window saves it as it is.
inline TvxLicitacaoTecnicaProposta_Dados EveryMemberDistinct()
{
    TvxLicitacaoTecnicaProposta_Dados d{
        .Versao = 0,
        .SubVersao = 999,
        .CodEntidade = 101,
        .Exercicio = 2031,
        .CodLicitacao = 103,
        .CodTipoLicitacao = 104,
        .DescricaoEntidade = QStringLiteral("Câmara de Vereadores de Itaúna"),
        .DescricaoTipoLicitacao = QStringLiteral("Concurso — melhor técnica"),
        .DocumentoFornecedor = QStringLiteral("529.982.247-25"),
        .NomeFornecedor = QStringLiteral("Oficina Ávila & Filhos"),
        .Respostas = {},
    };
    d.Respostas.Add(MakeQuestao(21, 22, QStringLiteral("Equipe técnica"),
                                QStringLiteral("Engenheiros com\r\nregistro"), 25, 23));
    d.Respostas.Add(MakeQuestao(11, 32, QStringLiteral("Prazo de execução"),
                                QStringLiteral("Cronograma físico"), 35, 34));
    return d;
}

// The two-question document of the proposal format's example.
inline void FillExample(TvxLicitacaoTecnicaProposta_Dados& model)
{
    Tender tender;
    tender.exercicio = 2020;
    tender.codLicitacao = 7;
    tender.modalidade = QStringLiteral("Tomada de Preços");
    FillTender(model, tender);
    model.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"),
                                    QStringLiteral("Atestados de capacidade técnica"), 10, 0));
    model.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiência"),
                                    QStringLiteral("Corpo técnico:\r\nengenheiros"), 5, 5));
}

inline const QString& ExampleDocument()
{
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
inline void FillTricky(TvxLicitacaoTecnicaProposta_Dados& model)
{
    model.Versao = 2;
    model.SubVersao = 15;
    model.CodEntidade = -2147483647 - 1;
    model.Exercicio = 2147483647;
    model.CodLicitacao = 0;
    model.CodTipoLicitacao = -3;
    model.DescricaoEntidade = QStringLiteral("Prefeitura de \"São João\" \\ Centro\ttab");
    model.DescricaoTipoLicitacao = QStringLiteral("Concorrência\x01\x1F");
    model.DocumentoFornecedor = QStringLiteral("12.345.678/0001-95");
    model.NomeFornecedor = QStringLiteral("Empresa çÇ€ \U0001F600 \\n não é quebra");
    model.Respostas.Clear();
    model.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Fator\r\ncom quebra"),
                                    QStringLiteral("a\r\nb\nc\rd\\e\"f"), 10, -3));
    model.Respostas.Add(MakeQuestao(2, 7, QString(), QString(), 0, 0));
    model.Respostas.Add(
        MakeQuestao(-1, 2147483647, QStringLiteral("\\\r\n"), QStringLiteral("\r\r\n\n\r"), 5, 5));
}

// A readable dump of a proposal's data, for comparisons.
inline QString Describe(const TvxLicitacaoTecnicaProposta_Dados& m)
{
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
    for (int i = 0; i < m.Respostas.Count(); ++i) {
        const TvxLicitacaoTecnicaProposta_Questao& q = m.Respostas.Items(i);
        lines << QStringLiteral("%1/%2 %3 %4 max=%5 fornecedor=%6")
                     .arg(q.CodFator)
                     .arg(q.CodQuestao)
                     .arg(text(q.DescricaoFator), text(q.DescricaoQuestao))
                     .arg(q.PontuacaoMaxima)
                     .arg(q.PontuacaoFornecedor);
    }
    return lines.join(QLatin1Char('\n'));
}

// Writes `data` as the proposal file at `path` with the model's own writer
// (keyed with `password` when given, else the settings' one) and returns the
// path; a failure ends the test program, naming why.
inline QString SaveProposal(const QString& path, const TvxLicitacaoTecnicaProposta_Dados& data,
                            const QByteArray& password = QByteArray())
{
    TvxLicitacaoTecnicaProposta model;
    if (!password.isEmpty())
        model.Zip.Password = password;
    model.Dados() = data;
    if (!model.SalvarArquivoJSON(path)) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path),
                     qPrintable(model.ErrorString()));
        std::abort();
    }
    return path;
}

// The model's writer for a model at hand: false with its ErrorString() set.
inline bool Write(const QString& path, TvxLicitacaoTecnicaProposta& p)
{
    return p.SalvarArquivoJSON(path);
}

// A container holding exactly `document` (after a byte-order mark).
inline void WriteDocument(const QString& path, const QString& document)
{
    TvxLicitacaoTecnicaProposta p;
    QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + document.toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    p.Compress(path, stream);
}
