/*
 * Compares two proposal models field by field: first the header members and the question count,
 * then each question in order. The fuzz targets use it to check that a model comes back unchanged
 * after being written and read again.
 */
#pragma once

#include "model/Uvxlicitacaotecnicaproposta.h"

// Every member of two proposal models, questions included, is equal.
inline bool SameModel(const TvxLicitacaoTecnicaProposta& a, const TvxLicitacaoTecnicaProposta& b)
{
    if (a.Versao != b.Versao || a.SubVersao != b.SubVersao || a.CodEntidade != b.CodEntidade ||
        a.Exercicio != b.Exercicio || a.CodLicitacao != b.CodLicitacao ||
        a.CodTipoLicitacao != b.CodTipoLicitacao || a.DescricaoEntidade != b.DescricaoEntidade ||
        a.DescricaoTipoLicitacao != b.DescricaoTipoLicitacao ||
        a.DocumentoFornecedor != b.DocumentoFornecedor || a.NomeFornecedor != b.NomeFornecedor ||
        a.Respostas.Count() != b.Respostas.Count())
        return false;
    // The counts are already equal here, so indexing b with a's indices stays in range; each
    // question is compared with its own equality operator.
    for (int i = 0; i < a.Respostas.Count(); ++i) {
        if (!(a.Respostas.Items(i) == b.Respostas.Items(i)))
            return false;
    }
    return true;
}
