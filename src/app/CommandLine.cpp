/*
 * Turns the argument list into a `CommandLine`. The committee's own forms are tried first.
 * Otherwise a `QCommandLineParser` is built from the program's options plus Qt's hidden ones, and
 * the parsed result is checked for the combinations the parser can't express. The first broken
 * rule becomes an Invalid line with a Portuguese message. The same option table feeds `Usage`, so
 * the help text lists exactly the options parsed. `ParseError` rebuilds the reason for a refusal
 * from the arguments, and `VersionText` takes the version from the build.
 */
#include "app/CommandLine.h"

#include "app/CommitteeCommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>

#ifndef OFERTIS_VERSION
#error "OFERTIS_VERSION must come from the build (CMake's project version)"
#endif

namespace {

// The program's own options: their names, the name of their value (none for a
// switch) and their line in the usage.
struct OptionSpec
{
    // Names without dashes. Usage writes a one-letter name with one dash and a longer one with
    // two.
    QStringList names;
    // Empty for a switch. Otherwise the option takes a value, and this text names it in the usage
    // line.
    QString valueName;
    // May hold "\n". Usage indents each continuation line into the description column.
    QString description;
};

const QList<OptionSpec>& Options()
{
    // Built on first call and kept for the whole run. `Find` returns pointers into this list.
    static const QList<OptionSpec> options = {
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("mostra este modo de uso e termina")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         QStringLiteral("mostra a versão do Ofertis e termina")},
        {{QStringLiteral("pdf")},
         {},
         QStringLiteral("grava o PDF da proposta PROPOSTA.Ofertis em\n"
                        "SAIDA.pdf, sem abrir janela e sem precisar de tela")},
        {{QStringLiteral("sign")},
         {},
         QStringLiteral("assina cada proposta (ICP-Brasil, CAdES AD-RB v2.4)\n"
                        "e grava a assinatura em PROPOSTA.Ofertis.p7s; se já\n"
                        "houver uma assinatura válida do arquivo, acrescenta\n"
                        "a nova como coassinatura; a senha ou o PIN vem da\n"
                        "entrada padrão, uma vez para todas")},
        {{QStringLiteral("pkcs12")},
         QStringLiteral("CERT.pfx"),
         QStringLiteral("certificado A1 (arquivo PKCS#12) para --sign")},
        {{QStringLiteral("pkcs11")},
         QStringLiteral("URI"),
         QStringLiteral("certificado A3 (token ou cartão, URI pkcs11:)\n"
                        "para --sign")},
        {{QStringLiteral("allow-other-document")},
         {},
         QStringLiteral("assina mesmo que o CPF/CNPJ do certificado não seja o\n"
                        "da proposta")},
        {{QStringLiteral("timestamp")},
         QStringLiteral("URL"),
         QStringLiteral("autoridade de carimbo do tempo (http://) para --sign:\n"
                        "a assinatura leva o carimbo (AD-RT v2.4)")},
        {{QStringLiteral("no-timestamp")},
         {},
         QStringLiteral("assina sem o carimbo do tempo (AD-RB v2.4), mesmo\n"
                        "que as configurações indiquem uma autoridade")},
        {{QStringLiteral("verify")},
         {},
         QStringLiteral("verifica a assinatura da proposta (por padrão,\n"
                        "PROPOSTA.Ofertis.p7s)")},
        {{QStringLiteral("ca-file")},
         QStringLiteral("RAIZ.pem"),
         QStringLiteral("raízes confiáveis a mais para --verify")},
        {{QStringLiteral("certificados")},
         {},
         QStringLiteral("procura tokens e cartões e mostra os módulos\n"
                        "PKCS#11, os tokens e os certificados encontrados")},
        {{QStringLiteral("apurar")},
         {},
         QStringLiteral("confere as propostas devolvidas (arquivos ou pastas)\n"
                        "contra o original, classifica as aptas e lista as\n"
                        "demais com os motivos; --csv e --pdf gravam a tabela\n"
                        "e o mapa de apuração")},
        {{QStringLiteral("criar")},
         {},
         QStringLiteral("cria um arquivo de proposta a partir do questionário\n"
                        "de uma planilha salva em CSV")},
    };
    return options;
}

// The forms of the command, one line each, after "ofertis ".
const QStringList& Synopsis()
{
    // Continuation lines start with 13 spaces, the width of "Uso: ofertis ", so they line up under
    // the command's arguments.
    static const QStringList synopsis = {
        QStringLiteral("[ARQUIVO.Ofertis]"),
        QStringLiteral("--pdf PROPOSTA.Ofertis SAIDA.pdf"),
        QStringLiteral("--sign PROPOSTA.Ofertis... --pkcs12 CERT.pfx | --pkcs11 URI\n"
                       "             [--allow-other-document] [--timestamp URL | --no-timestamp]"),
        QStringLiteral("--verify PROPOSTA.Ofertis [ASSINATURA.p7s] [--ca-file RAIZ.pem]"),
        QStringLiteral("--certificados"),
        QStringLiteral("--apurar ORIGINAL.Ofertis ENTRADA… [--csv SAIDA.csv]\n"
                       "             [--pdf SAIDA.pdf]"),
        QStringLiteral("--criar QUESTIONARIO.csv SAIDA.Ofertis"),
        QStringLiteral("-h | --help"),
        QStringLiteral("-v | --version"),
    };
    return synopsis;
}

// Qt's own command-line options (QGuiApplication, QApplication, X11), which
// the application object takes out of argv; accepted here and not shown.
const QList<OptionSpec>& QtOptions()
{
    // The sixteen value-taking Qt options get "valor" as their value name and the six switches get
    // none. Descriptions stay empty since these options are hidden from help.
    static const QList<OptionSpec> options = [] {
        QList<OptionSpec> list;
        for (const char* name :
             {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
              "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "name",
              "visual", "ncols", "style", "stylesheet"})
            list.append({{QLatin1String(name)}, QStringLiteral("valor"), {}});
        for (const char* name : {"reverse", "nograb", "dograb", "sync", "cmap", "widgetcount"})
            list.append({{QLatin1String(name)}, {}, {}});
        return list;
    }();
    return options;
}

QCommandLineOption ToOption(const OptionSpec& spec, bool hidden)
{
    // An empty value name makes a switch; a nonempty one makes the option take a value.
    QCommandLineOption option(spec.names, spec.description, spec.valueName);
    // Hidden options are still parsed; the flag only keeps them out of Qt's help text.
    if (hidden)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The description of the option named `name` (without its dashes), if any.
const OptionSpec* Find(const QString& name)
{
    // The program's options are searched before Qt's, and the first spec holding the name wins.
    for (const auto* list : {&Options(), &QtOptions()}) {
        for (const OptionSpec& spec : *list) {
            if (spec.names.contains(name))
                return &spec;
        }
    }
    return nullptr;
}

// What is wrong with a line the parser refused, in Portuguese. Found from the
// arguments themselves: the parser's own text is Qt's, translated or not
// depending on the translators installed.
QString ParseError(const QCommandLineParser& parser, const QStringList& arguments)
{
    // Arguments are walked in order from index 1 (index 0 is the program), so the message names
    // the first offending option.
    const QStringList unknown = parser.unknownOptionNames();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // After "--" every argument is a file, so none of them can be the fault.
        if (argument == QLatin1String("--"))
            break;
        // A lone "-" and arguments without a leading dash are positional, not options.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
            continue;
        // Example: "--pkcs12=a.pfx" gives typed "--pkcs12" and name "pkcs12". "-platform" gives
        // "platform", matching the single-dash long-option mode.
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        const QString name = typed.mid(typed.startsWith(QLatin1String("--")) ? 2 : 1);
        if (unknown.contains(name))
            return QStringLiteral("opção desconhecida: ") + typed;
        const OptionSpec* spec = Find(name);
        if (!spec)
            continue;
        // A known option can be misused in two ways: a switch given "=value", or a value option
        // that ends the line with nothing after it.
        const bool attached = argument.contains(QLatin1Char('='));
        if (spec->valueName.isEmpty() && attached)
            return QStringLiteral("a opção ") + typed + QStringLiteral(" não aceita valor");
        if (!spec->valueName.isEmpty() && !attached) {
            if (i + 1 == arguments.size())
                return QStringLiteral("falta o valor da opção ") + typed;
            // Skipping the value keeps, for example, the "-x.pfx" in "--pkcs12 -x.pfx" from being
            // read as an option.
            ++i; // its value
        }
    }
    // Fallback for when no argument explains the parser's refusal.
    return QStringLiteral("linha de comando inválida");
}

// Only `action` and `error` are set; every other member keeps its default.
CommandLine Invalid(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    line.error = error;
    return line;
}

} // namespace

// Rules are checked in a fixed order and the first one broken returns. Help and version come
// before every combination rule, so "--help --sign" still shows the usage.
CommandLine CommandLine::Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform" is one option, as Qt's own parsing has it; "-h" and "-v" too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& spec : Options())
        parser.addOption(ToOption(spec, false));
    for (const OptionSpec& spec : QtOptions())
        parser.addOption(ToOption(spec, true));

    // When `ParseCommittee` recognises the line, its result is returned and the parser below is
    // never run.
    if (std::optional<CommandLine> committee = ParseCommittee(arguments))
        return *committee;
    // `QCommandLineParser` treats the first element as the program name, so an empty list gets one
    // to skip.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("ofertis")} : arguments))
        return Invalid(ParseError(parser, arguments));

    CommandLine line;
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = Action::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = Action::Version;
        return line;
    }

    const QStringList files = parser.positionalArguments();
    const auto isSet = [&parser](const char* name) {
        return parser.isSet(QLatin1String(name));
    };
    // At most one of these four actions. Counting the flags as ints turns, for example, "--pdf
    // --verify" into 2, and the line is refused.
    if (int(isSet("pdf")) + int(isSet("sign")) + int(isSet("verify")) + int(isSet("certificados")) >
        1)
        return Invalid(QStringLiteral("--pdf, --sign, --verify e --certificados não se combinam"));
    // Options that only modify --sign are refused when given alone, rather than silently ignored.
    if (!isSet("sign") && (isSet("pkcs12") || isSet("pkcs11") || isSet("allow-other-document")))
        return Invalid(QStringLiteral("--pkcs12, --pkcs11 e --allow-other-document só valem com "
                                      "--sign"));
    if (!isSet("sign") && (isSet("timestamp") || isSet("no-timestamp")))
        return Invalid(QStringLiteral("--timestamp e --no-timestamp só valem com --sign"));
    if (isSet("timestamp") && isSet("no-timestamp"))
        return Invalid(QStringLiteral("--timestamp e --no-timestamp não se combinam"));
    if (!isSet("verify") && isSet("ca-file"))
        return Invalid(QStringLiteral("--ca-file só vale com --verify"));
    // By now at most one of the four actions is set, so the order of these blocks doesn't change
    // the outcome.
    if (isSet("certificados")) {
        if (!files.isEmpty())
            return Invalid(QStringLiteral("--certificados não recebe arquivos"));
        line.action = Action::Certificates;
        return line;
    }
    if (isSet("sign")) {
        // A file name given as an empty string is refused like a missing one.
        if (files.isEmpty() || files.contains(QString()))
            return Invalid(QStringLiteral("--sign pede uma proposta ou mais: --sign "
                                          "PROPOSTA.Ofertis..."));
        // Exactly one certificate source: both or neither is refused.
        if (isSet("pkcs12") == isSet("pkcs11"))
            return Invalid(QStringLiteral("--sign pede o certificado: --pkcs12 CERT.pfx ou "
                                          "--pkcs11 URI"));
        line.action = Action::Sign;
        // `file` is the first proposal; `files` keeps all of them, since each one is signed.
        line.file = files.front();
        line.files = files;
        line.pkcs12 = parser.value(QStringLiteral("pkcs12"));
        line.pkcs11 = parser.value(QStringLiteral("pkcs11"));
        line.allowOtherDocument = isSet("allow-other-document");
        // `value()` is empty when the option isn't given, so an empty `timeStampUrl` means no URL
        // was given.
        line.timeStampUrl = parser.value(QStringLiteral("timestamp"));
        line.noTimeStamp = isSet("no-timestamp");
        if (isSet("timestamp") &&
            !line.timeStampUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            return Invalid(QStringLiteral("--timestamp pede o endereço http:// da autoridade de "
                                          "carimbo do tempo"));
        // An empty PKCS#12 path (as in "--pkcs12=") is refused. The PKCS#11 URI must start with
        // "pkcs11:" in lower case.
        if ((isSet("pkcs12") && line.pkcs12.isEmpty()) ||
            (isSet("pkcs11") && !line.pkcs11.startsWith(QLatin1String("pkcs11:"))))
            return Invalid(QStringLiteral("certificado inválido: use --pkcs12 CERT.pfx ou "
                                          "--pkcs11 pkcs11:..."));
        return line;
    }
    if (isSet("verify")) {
        // One or two files: the proposal and, optionally, the signature. `value(1)` gives an empty
        // string when there is no second file, so `output` is empty then.
        if (files.isEmpty() || files.size() > 2 || files.contains(QString()))
            return Invalid(QStringLiteral("--verify pede a proposta e, se quiser, a assinatura: "
                                          "--verify PROPOSTA.Ofertis [ASSINATURA.p7s]"));
        line.action = Action::Verify;
        line.file = files.front();
        line.output = files.value(1);
        line.caFile = parser.value(QStringLiteral("ca-file"));
        return line;
    }
    if (parser.isSet(QStringLiteral("pdf"))) {
        // Exactly two nonempty names: the proposal, then the PDF to write.
        if (files.size() != 2 || files.at(0).isEmpty() || files.at(1).isEmpty())
            return Invalid(QStringLiteral("--pdf pede a proposta e o PDF: --pdf PROPOSTA.Ofertis "
                                          "SAIDA.pdf"));
        line.action = Action::Pdf;
        line.file = files.at(0);
        line.output = files.at(1);
        return line;
    }
    // With no action option, the line only opens the window. More than one file is refused, and
    // with none, `file` stays empty and the line keeps its default action.
    if (files.size() > 1)
        return Invalid(QStringLiteral("mais de um arquivo: ") + files.join(QLatin1Char(' ')));
    if (files.size() == 1) {
        if (files.front().isEmpty())
            return Invalid(QStringLiteral("nome de arquivo vazio"));
        line.file = files.front();
    }
    return line;
}

QString CommandLine::Usage()
{
    QString text;
    // Only the first synopsis line gets "Uso:"; the others are padded to the same width.
    for (qsizetype i = 0; i < Synopsis().size(); ++i)
        text += (i == 0 ? QStringLiteral("Uso: ofertis ") : QStringLiteral("     ofertis ")) +
                Synopsis().at(i) + QLatin1Char('\n');
    text += QStringLiteral(
        "\n"
        "Preenchimento de propostas técnicas de licitação: abre a janela do Ofertis\n"
        "e, se informado, o arquivo de proposta ARQUIVO.Ofertis.\n"
        "\n"
        "Opções:\n");

    // Each option's names (and value), then its description in one column.
    QList<QPair<QString, QString>> rows;
    for (const OptionSpec& spec : Options()) {
        QStringList names;
        for (const QString& name : spec.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!spec.valueName.isEmpty())
            left += QLatin1Char(' ') + spec.valueName;
        rows.append({left, spec.description});
    }
    rows.append({QStringLiteral("--"),
                 QStringLiteral("fim das opções: o que vem depois é arquivo, mesmo que\n"
                                "comece com \"-\"")});
    // `width` is the longest left column, and descriptions start at `width` + 5 (two leading
    // spaces plus `width` + 3). The longest entry is "--allow-other-document", 22 characters, so
    // descriptions and their continuation lines start at column 27.
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    for (const auto& row : rows) {
        const QString indent = QString(width + 5, QLatin1Char(' '));
        QString description = row.second;
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += QStringLiteral("  ") + row.first.leftJustified(width + 3) + description +
                QLatin1Char('\n');
    }

    text += QStringLiteral("\n"
                           "Códigos de saída: 0 sucesso; 1 nenhuma tela disponível para a janela,\n"
                           "ou a proposta não pôde ser lida ou o PDF gravado (--pdf), ou alguma\n"
                           "proposta não pôde ser assinada (--sign), ou nenhum certificado foi\n"
                           "encontrado (--certificados), ou o original não pôde ser lido ou a\n"
                           "saída gravada (--apurar), ou a planilha tem erros ou a proposta não\n"
                           "pôde ser criada (--criar); 2 linha de comando inválida (também um\n"
                           "--ca-file que não existe ou não contém certificados).\n"
                           "--verify: 0 assinatura válida pela sua política ICP-Brasil, confiável\n"
                           "e não revogada segundo uma LCR em vigor; 3 válida e confiável, mas a\n"
                           "revogação não pôde ser verificada; 1 qualquer outro caso (inválida,\n"
                           "não confiável, revogada, sem política).\n"
                           "Sem tela (num servidor, por ssh), abra o Ofertis numa tela virtual:\n"
                           "xvfb-run -a ofertis [ARQUIVO.Ofertis]\n");
    return text;
}

QString CommandLine::VersionText()
{
    // OFERTIS_VERSION must expand to a string literal for QStringLiteral. The #error above stops a
    // build that doesn't define it.
    return QStringLiteral("ofertis ") + QStringLiteral(OFERTIS_VERSION);
}
