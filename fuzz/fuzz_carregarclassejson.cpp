// CarregarClasseJSON on arbitrary text. A document that reads must also come
// back unchanged through GetJSON.
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool SameModel(const TvxLicitacaoTecnicaProposta& a, const TvxLicitacaoTecnicaProposta& b)
{
    if (a.Versao != b.Versao || a.SubVersao != b.SubVersao || a.CodEntidade != b.CodEntidade ||
        a.Exercicio != b.Exercicio || a.CodLicitacao != b.CodLicitacao ||
        a.CodTipoLicitacao != b.CodTipoLicitacao || a.DescricaoEntidade != b.DescricaoEntidade ||
        a.DescricaoTipoLicitacao != b.DescricaoTipoLicitacao ||
        a.DocumentoFornecedor != b.DocumentoFornecedor || a.NomeFornecedor != b.NomeFornecedor ||
        a.Respostas.Count() != b.Respostas.Count())
        return false;
    for (int i = 0; i < a.Respostas.Count(); ++i) {
        if (!(a.Respostas.Items(i) == b.Respostas.Items(i)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TvxLicitacaoTecnicaProposta model;
    static TvxLicitacaoTecnicaProposta again;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        model.CarregarClasseJSON(text);
    } catch (const Exception&) {
        return 0;
    }
    if (!again.CarregarClasseJSON(model.GetJSON()) || !SameModel(model, again))
        std::abort();
    return 0;
}
