#pragma once

#include "model/ProposalContainer.h"
#include "model/ProposalData.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

class JsonDocument;
class JsonValue;
class QIODevice;

// A technical proposal in memory, with the container that reads and writes
// its file. The document is ProposalDocument's, the file ProposalContainer's:
// the methods here pass on to them.
class TvxLicitacaoTecnicaProposta : public TvxLicitacaoTecnicaProposta_Dados
{
public:
    TvxLicitacaoTecnicaProposta();
    ~TvxLicitacaoTecnicaProposta();

    TvxLicitacaoTecnicaProposta(const TvxLicitacaoTecnicaProposta&) = delete;
    TvxLicitacaoTecnicaProposta& operator=(const TvxLicitacaoTecnicaProposta&) = delete;

    // What the program opens and saves (see ProposalData.h).
    static constexpr int MaxQuestoes = ProposalLimits::MaxQuestoes;
    static constexpr std::size_t MaxValoresJson = ProposalLimits::MaxValoresJson;

    // The proposal's data alone, to copy or to assign to.
    TvxLicitacaoTecnicaProposta_Dados& Dados() { return *this; }
    const TvxLicitacaoTecnicaProposta_Dados& Dados() const { return *this; }

    // The file's settings: Password, from the program's settings (read when
    // first needed; empty when the setting is missing), keys it, and FileName
    // is the last file read or written. Each file operation builds or reads
    // its archive in memory with an archiver of its own, keyed alike.
    ProposalContainer Zip;

    // "Versao.SubVersao", without padding.
    QString GetVersaoCompleta() const;

    // Orders versions: both parts formatted with at least three digits and
    // joined ("001" + "005" gives 1005). A joined text that is not a 32-bit
    // integer (beyond its range, or with a negative SubVersao) raises
    // EConvertError rather than wrapping.
    static int GetVersaoInteiro(int Versao, int SubVersao);

    // The proposal's JSON document, in its fixed text form: members in their
    // order, no whitespace, only backslash and double quote escaped, and the
    // line breaks of the two question texts turned into \r\n and \n.
    QString GetJSON() const;

    // Fills the model from a JSON document. Clears Respostas, assigns the
    // header members (0 and empty when Text is not a JSON object), then reads
    // "respostas". Raises Exception when there is no "respostas" array or one
    // of its elements is not an object; the records read before stay.
    bool CarregarClasseJSON(const QString& Text);
    // The same from a parsed document (none when it was not readable).
    bool CarregarClasseJSON(const JsonDocument& Document);

    // The member Name of Object read as a 32-bit integer: 0 with no object or
    // no such member, -1 when its JSON text is not a decimal integer in range.
    static int GetIntValue(QStringView Name, const JsonValue& Object);

    // The member Name of Object read as text: a string's text; any other
    // value's JSON text without double quotes; empty with no object or no
    // such member.
    static QString GetStringValue(QStringView Name, const JsonValue& Object);

    // Text with CR LF turned into the escape \r\n, then every other LF into \n.
    static QString RetirarEnter(const QString& Text);

    // Text without any double quote.
    static QString RemoverAspas(const QString& Text);

    // Writes the proposal file at Path: the entry "proposta.txt" holds the
    // BOM, the document with every line break as CR LF, and a final CR LF.
    // An existing file is replaced only by a complete new one; when its
    // folder refuses new files, it is rewritten in place from the complete
    // archive built in memory, and its old bytes are put back if that fails.
    // False on any error, and when the password setting is missing; then
    // ErrorString() says why.
    bool SalvarArquivoJSON(const QString& Path);

    // Reads the proposal file at Path into the model (invalid UTF-8 becomes
    // U+FFFD). False on any error; the model is untouched when the file could
    // not be read, and holds what CarregarClasseJSON left when the entry was
    // not a proposal document. When false, ErrorString() says why.
    bool AbrirArquivoJSON(const QString& Path);

    // Why the last AbrirArquivoJSON or SalvarArquivoJSON failed, in
    // Portuguese for the user (the settings file missing, with the folders
    // searched; a wrong password; a damaged or incomplete archive; not a
    // proposal file; permission denied; a full disk; the folder gone...);
    // empty after one that succeeded. Never holds the password.
    QString ErrorString() const { return errorText_; }

    // Writes at Path an archive whose one entry "proposta.txt" holds the
    // whole of Stream (built in memory, then written as SalvarArquivoJSON
    // says). Errors raise EProposalFile, whose message is the cause for the
    // user and Error() the same as a type.
    void Compress(const QString& Path, QIODevice& Stream);

    // Writes the content of the entry "proposta.txt" of the archive at Path
    // to Stream. Errors raise EProposalFile, as Compress says.
    void Decompress(const QString& Path, QIODevice& Stream);

    // The content of the entry "proposta.txt" of the archive at Path, read
    // into one buffer. Errors raise EProposalFile, as Compress says.
    QByteArray ExtractEntry(const QString& Path);

private:
    bool Finish(const std::optional<ProposalError>& error);

    QString errorText_;
};
