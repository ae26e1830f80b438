// CarregarClasseJSON on arbitrary text. A document that reads must also come
// back unchanged through GetJSON. The JSON reader over the bytes must agree
// with the reader over their UTF-16 form.
#include "FuzzModel.h"
#include "json/JsonDocument.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TvxLicitacaoTecnicaProposta model;
    static TvxLicitacaoTecnicaProposta again;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JsonDocument fromBytes = JsonDocument::ParseUtf8(bytes);
    const JsonDocument fromText = JsonDocument::Parse(
        QStringDecoder(QStringDecoder::Utf8,
                       QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless)
            .decode(bytes));
    if (fromBytes.IsValid() != fromText.IsValid() ||
        fromBytes.Root().ToJson() != fromText.Root().ToJson())
        std::abort();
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
