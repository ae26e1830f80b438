// AbrirArquivoJSON on a well-formed, encrypted proposal file whose entry holds
// arbitrary bytes, so that the inputs reach the document behind the container.
// A proposal that opens must save and open again; saving writes every line
// break as CR LF, so from the first save on the proposal must come back
// unchanged through each further save.
#include "FuzzModel.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                    ? QStringLiteral("/dev/shm/ofertis-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/ofertis-fuzz-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("entrada.Ofertis"));
    static const QString saved = folder.filePath(QStringLiteral("salva.Ofertis"));
    static TvxLicitacaoTecnicaProposta model;
    static TvxLicitacaoTecnicaProposta again;
    static TvxLicitacaoTecnicaProposta third;
    if (model.Zip.Password.isEmpty())
        std::abort(); // no settings file beside the program: nothing would be encrypted

    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer entry(&bytes);
    entry.open(QIODevice::ReadOnly);
    try {
        model.Compress(path, entry);
    } catch (const Exception&) {
        std::abort(); // a container of any content must be written
    }
    if (!model.AbrirArquivoJSON(path))
        return 0;
    if (!model.SalvarArquivoJSON(saved) || !again.AbrirArquivoJSON(saved) ||
        !again.SalvarArquivoJSON(path) || !third.AbrirArquivoJSON(path) || !SameModel(again, third))
        std::abort();
    return 0;
}
