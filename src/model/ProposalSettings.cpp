#include "model/ProposalSettings.h"

#include "rtl/Conversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Benchmarks and fuzz targets have no application object.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

} // namespace

QStringList ProposalSettings::SearchPaths()
{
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
    QFile file(settingsFile);
    if (settingsFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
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
        if (line.left(equals).trimmed().compare(QLatin1String("Senha"), Qt::CaseInsensitive) == 0)
            return StringToAnsi(line.mid(equals + 1).trimmed().toString());
    }
    return {};
}

QByteArray ProposalSettings::Password()
{
    return ReadPassword(FindFile());
}
