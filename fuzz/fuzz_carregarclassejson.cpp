// CarregarClasseJSON on arbitrary text. A document that reads must also come
// back unchanged through GetJSON.
#include "FuzzModel.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <cstdint>
#include <cstdlib>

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
