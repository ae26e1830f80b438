// AbrirArquivoJSON on arbitrary bytes in the place of a proposal file.
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("entrada.Ofertis"));
    static TvxLicitacaoTecnicaProposta model;
    if (model.Zip.Password.isEmpty())
        std::abort(); // no settings file beside the program: nothing would be decrypted

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        std::abort();
    file.close();
    model.AbrirArquivoJSON(path);
    return 0;
}
