#include "model/ProposalSettings.h"

#include "file/FileError.h"
#include "model/ProposalStorage.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#endif

namespace {

thread_local QString lastError;

QStringList& OverriddenPaths()
{
    static QStringList paths;
    return paths;
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
        // Benchmarks and fuzz targets have no application object.
#ifdef Q_OS_WIN
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return QFileInfo(QDir::fromNativeSeparators(QString::fromStdWString(path))).path();
#else
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
#endif
}

} // namespace

QStringList ProposalSettings::SearchPaths()
{
    if (!OverriddenPaths().isEmpty())
        return OverriddenPaths();
    const QDir folder(ExecutableFolder());
    return {folder.filePath(QStringLiteral("ofertis.conf")),
            QDir::cleanPath(folder.filePath(QStringLiteral(OFERTIS_SETTINGS_FROM_BINDIR))),
            QStringLiteral(OFERTIS_INSTALLED_SETTINGS)};
}

QString ProposalSettings::FindFile()
{
    for (const QString& path : SearchPaths()) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QByteArray ProposalSettings::ReadPassword(const QString& settingsFile)
{
    lastError.clear();
    if (settingsFile.isEmpty()) {
        lastError = QStringLiteral("O arquivo de configuração do Ofertis não foi informado.");
        return {};
    }
    QByteArray bytes;
    try {
        bytes = ProposalStorage::ReadFile(settingsFile);
    } catch (const Exception& error) {
        lastError = QStringLiteral("O arquivo de configuração do Ofertis não pôde ser lido. %1")
                        .arg(error.Message());
        return {};
    }
    const QString text = QString::fromUtf8(bytes);
    QStringView content(text);
    if (content.startsWith(QChar(0xFEFF)))
        content = content.mid(1);
    bool inSection = false;
    for (QStringView line : content.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2)
                            .trimmed()
                            .compare(QLatin1String("Proposta"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0)
            continue;
        if (line.left(equals).trimmed().compare(QLatin1String("Senha"), Qt::CaseInsensitive) == 0) {
            const QByteArray password = StringToAnsi(line.mid(equals + 1).trimmed().toString());
            if (!password.isEmpty())
                return password;
            break;
        }
    }
    lastError = QStringLiteral("O arquivo de configuração %1 não tem a senha dos arquivos de "
                               "proposta (a chave Senha da seção [Proposta]).")
                    .arg(QuotedPath(settingsFile));
    return {};
}

QByteArray ProposalSettings::Password()
{
    const QString file = FindFile();
    if (!file.isEmpty())
        return ReadPassword(file);
    QStringList folders;
    for (const QString& path : SearchPaths()) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (!folders.contains(folder))
            folders << folder;
    }
    lastError = QStringLiteral("O arquivo de configuração ofertis.conf, que guarda a senha dos "
                               "arquivos de proposta, não foi encontrado. Pastas procuradas: %1.")
                    .arg(folders.join(QStringLiteral(", ")));
    return {};
}

QString ProposalSettings::ErrorString()
{
    return lastError;
}

void ProposalSettings::SetSearchPaths(const QStringList& paths)
{
    OverriddenPaths() = paths;
}
