/*
 * Finds and parses the program's INI settings into a ProposalSettings value: Load asks FindFile
 * for the first existing path of SearchPaths, Read fetches its bytes through SafeFile, and Parse
 * maps the Values table onto typed fields. Each of the three failures (no file, an unreadable
 * file, no password) is described in passwordMissing, and the settings are still returned.
 */
#include "model/ProposalSettings.h"

#include "file/FileError.h"
#include "file/Process.h"
#include "file/SafeFile.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// A function-local static, so the list exists on first use; while it is empty, SearchPaths returns
// the built-in locations.
QStringList& OverriddenPaths()
{
    static QStringList paths;
    return paths;
}

// Every "section/key" of an INI text, both lower-cased, with its value as
// written (without the blanks around it). The first of two keys wins; keys
// before any section belong to none and are left out.
QHash<QString, QString> Values(const QByteArray& bytes)
{
    // Decoded as UTF-8 whatever the file holds; one leading BOM is dropped so that it cannot stick
    // to the first section name.
    const QString text = QString::fromUtf8(bytes);
    QStringView content(text);
    if (content.startsWith(QChar(0xFEFF)))
        content = content.mid(1);
    QHash<QString, QString> values;
    QString section;
    // Trimming takes the CR of a CR LF line end with the blanks.
    for (QStringView line : content.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Comment markers count only at a line's start; a later ';' stays in the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Lower-cased so that lookups ignore case; "[ ]" gives an empty section, whose keys
            // are then skipped like keys before any section.
            section = line.mid(1, line.size() - 2).trimmed().toString().toLower();
            continue;
        }
        // Only the first '=' splits, so "Senha = a=b" under [Proposta] stores "a=b" under
        // "proposta/senha".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (section.isEmpty() || equals < 0)
            continue;
        const QString key =
            section + QLatin1Char('/') + line.left(equals).trimmed().toString().toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed().toString());
    }
    return values;
}

} // namespace

ProposalSettings ProposalSettings::Read(const QString& settingsFile)
{
    ProposalSettings settings;
    settings.file = settingsFile;
    if (settingsFile.isEmpty()) {
        settings.passwordMissing =
            QStringLiteral("O arquivo de configuração do Ofertis não foi informado.");
        return settings;
    }
    QByteArray bytes;
    try {
        bytes = SafeFile::ReadWhole(settingsFile);
    } catch (const Exception& error) {
        settings.passwordMissing =
            QStringLiteral("O arquivo de configuração do Ofertis não pôde ser lido. %1")
                .arg(error.Message());
        return settings;
    }
    return Parse(bytes, settingsFile);
}

ProposalSettings ProposalSettings::Parse(const QByteArray& bytes, const QString& settingsFile)
{
    ProposalSettings settings;
    settings.file = settingsFile;
    const QHash<QString, QString> values = Values(bytes);
    settings.password = StringToAnsi(values.value(QStringLiteral("proposta/senha")));
    if (settings.password.isEmpty())
        settings.passwordMissing =
            QStringLiteral("O arquivo de configuração %1 não tem a senha dos arquivos de "
                           "proposta (a chave Senha da seção [Proposta]).")
                .arg(QuotedPath(settingsFile));
    settings.pkcs11Module = values.value(QStringLiteral("assinatura/modulopkcs11"));
    settings.rootsFolder = values.value(QStringLiteral("assinatura/raizes"));
    settings.crlFolder = values.value(QStringLiteral("assinatura/lcrs"));
    // Only "sim" in any case turns downloads on: "SIM" is true, while "yes" or a missing key gives
    // false.
    settings.downloadCrl = values.value(QStringLiteral("assinatura/baixarlcr"))
                               .compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0;
    settings.timeStampUrl = values.value(QStringLiteral("assinatura/carimbodotempo"));
    settings.timeStampUser = values.value(QStringLiteral("assinatura/carimbodotempousuario"));
    settings.timeStampPassword =
        values.value(QStringLiteral("assinatura/carimbodotemposenha")).toUtf8();
    settings.timeStampToken =
        values.value(QStringLiteral("assinatura/carimbodotempotoken")).toUtf8();
    return settings;
}

ProposalSettings ProposalSettings::Load()
{
    // The first existing file is read and returned even when it lacks the password; the folder
    // list below is built only when none exists.
    const QString file = FindFile();
    if (!file.isEmpty())
        return Read(file);
    QStringList folders;
    for (const QString& path : SearchPaths()) {
        // Each path is reduced to its absolute folder, and a folder shared by two paths is named
        // once.
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (!folders.contains(folder))
            folders << folder;
    }
    ProposalSettings settings;
    settings.passwordMissing =
        QStringLiteral("O arquivo de configuração ofertis.conf, que guarda a senha dos "
                       "arquivos de proposta, não foi encontrado. Pastas procuradas: %1.")
            .arg(folders.join(QStringLiteral(", ")));
    return settings;
}

QStringList ProposalSettings::SearchPaths()
{
    if (!OverriddenPaths().isEmpty())
        return OverriddenPaths();
    const QDir folder(Process::ExecutableFolder());
    // Checked in this order: ofertis.conf beside the executable, the OFERTIS_SETTINGS_FROM_BINDIR
    // path resolved from that folder and cleaned, then OFERTIS_INSTALLED_SETTINGS as given.
    return {folder.filePath(QStringLiteral("ofertis.conf")),
            QDir::cleanPath(folder.filePath(QStringLiteral(OFERTIS_SETTINGS_FROM_BINDIR))),
            QStringLiteral(OFERTIS_INSTALLED_SETTINGS)};
}

QString ProposalSettings::FindFile()
{
    for (const QString& path : SearchPaths()) {
        // Only a regular file counts; a folder of that name is passed over.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void ProposalSettings::SetSearchPaths(const QStringList& paths)
{
    OverriddenPaths() = paths;
}
