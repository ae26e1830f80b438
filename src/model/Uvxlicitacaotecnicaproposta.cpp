/*
 * Implements the proposal model by forwarding its work. The JSON text form, loading and the text
 * helpers go to ProposalDocument, and file and entry work goes to the Zip member.
 * SalvarArquivoJSON and AbrirArquivoJSON report through Finish, which turns an optional error into
 * a boolean and keeps its text for ErrorString. Version numbers are built here by formatting both
 * parts and parsing the result.
 */
#include "model/Uvxlicitacaotecnicaproposta.h"

#include "json/JsonDocument.h"
#include "model/ProposalDocument.h"
#include "rtl/Conversions.h"

namespace {

// The number format "000": at least three digits, the sign in front.
QString ThreeDigits(int value)
{
    // The magnitude is taken in 64 bits so that negating the most negative int cannot overflow.
    const qint64 magnitude = value < 0 ? -static_cast<qint64>(value) : value;
    // Pads to at least three digits; wider values keep all their digits, so 1234 stays "1234".
    const QString digits = QStringLiteral("%1").arg(magnitude, 3, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

TvxLicitacaoTecnicaProposta::TvxLicitacaoTecnicaProposta() = default;

TvxLicitacaoTecnicaProposta::~TvxLicitacaoTecnicaProposta() = default;

QString TvxLicitacaoTecnicaProposta::GetVersaoCompleta() const
{
    return IntToStr(Versao) + QLatin1Char('.') + IntToStr(SubVersao);
}

int TvxLicitacaoTecnicaProposta::GetVersaoInteiro(int Versao, int SubVersao)
{
    // Versao 2 and SubVersao 15 give "002" + "015" = "002015", which parses as 2015; a negative
    // SubVersao puts a '-' in the middle ("001-05"), which does not parse as an integer.
    return StrToInt(ThreeDigits(Versao) + ThreeDigits(SubVersao));
}

QString TvxLicitacaoTecnicaProposta::GetJSON() const
{
    return ProposalDocument::Text(*this);
}

bool TvxLicitacaoTecnicaProposta::CarregarClasseJSON(const QString& Text)
{
    return CarregarClasseJSON(JsonDocument::Parse(Text));
}

bool TvxLicitacaoTecnicaProposta::CarregarClasseJSON(const JsonDocument& Document)
{
    ProposalDocument::Read(Document, *this);
    // Always true: Read reports a bad document by throwing, not through this result.
    return true;
}

int TvxLicitacaoTecnicaProposta::GetIntValue(QStringView Name, const JsonValue& Object)
{
    return ProposalDocument::IntValue(Name, Object);
}

QString TvxLicitacaoTecnicaProposta::GetStringValue(QStringView Name, const JsonValue& Object)
{
    return ProposalDocument::StringValue(Name, Object);
}

QString TvxLicitacaoTecnicaProposta::RetirarEnter(const QString& Text)
{
    return ProposalDocument::EscapeLineBreaks(Text);
}

QString TvxLicitacaoTecnicaProposta::RemoverAspas(const QString& Text)
{
    return ProposalDocument::RemoveQuotes(Text);
}

bool TvxLicitacaoTecnicaProposta::Finish(const std::optional<ProposalError>& error)
{
    // A success clears the earlier error text, so ErrorString describes only the last call.
    errorText_ = error ? error->Text() : QString();
    return !error;
}

bool TvxLicitacaoTecnicaProposta::SalvarArquivoJSON(const QString& Path)
{
    return Finish(Zip.Save(Path, *this));
}

bool TvxLicitacaoTecnicaProposta::AbrirArquivoJSON(const QString& Path)
{
    return Finish(Zip.Open(Path, *this));
}

void TvxLicitacaoTecnicaProposta::Compress(const QString& Path, QIODevice& Stream)
{
    Zip.WriteEntry(Path, Stream);
}

void TvxLicitacaoTecnicaProposta::Decompress(const QString& Path, QIODevice& Stream)
{
    Zip.ReadEntry(Path, Stream);
}

QByteArray TvxLicitacaoTecnicaProposta::ExtractEntry(const QString& Path)
{
    return Zip.ReadEntry(Path);
}
