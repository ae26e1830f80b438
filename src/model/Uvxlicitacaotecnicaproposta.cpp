#include "model/Uvxlicitacaotecnicaproposta.h"

#include "rtl/Conversions.h"

namespace {

// The number format "000": at least three digits, the sign in front.
QString ThreeDigits(int value)
{
    const qint64 magnitude = value < 0 ? -static_cast<qint64>(value) : value;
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
    return StrToInt(ThreeDigits(Versao) + ThreeDigits(SubVersao));
}
