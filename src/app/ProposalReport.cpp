/*
 * Turns a proposal into a printable report and paints it. FromModel or QuestionsOf gather the
 * questions, and SetQuestions groups them into factors with totals. Layout measures every text on
 * the target device and splits the table rows into per-page pieces when it is constructed. Paint
 * then only draws what Paginate planned. Render ties the two together, and WritePdf and PdfBytes
 * send the result to a file or a byte array.
 */
#include "app/ProposalReport.h"

#include "app/AnswersTable.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "data/MemTable.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ProposalReport {

// The sum of the questions across all factors; a factor with none adds 0.
int Document::QuestionCount() const
{
    int count = 0;
    for (const Factor& fator : fatores)
        count += static_cast<int>(fator.questoes.size());
    return count;
}

// Replaces the document's factors and both totals. A question with no supplier score adds 0 to the
// supplier totals.
void SetQuestions(Document& document, const std::vector<Question>& questions)
{
    // The grid's grouping: one group per text "N) description" as the table
    // stores it (cut at its size), groups ordered by that text code unit by
    // code unit, questions in table order within each.
    std::vector<QString> keys;
    // Groups in the order they are first seen; the order vector sorts them afterwards.
    std::vector<Factor> found;
    // Maps each group text to its position in found and keys.
    QHash<QString, int> byKey;
    for (const Question& q : questions) {
        // Two codes with the same description give different keys. A long description cut by
        // left() can make two different descriptions share one group.
        const QString key = (QString::number(q.fator) + QStringLiteral(") ") + q.descricaoFator)
                                .left(AnswersTable::kDescSize);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            it = byKey.insert(key, static_cast<int>(found.size()));
            keys.push_back(key);
            Factor fator;
            fator.codigo = q.fator;
            fator.descricao = q.descricaoFator;
            found.push_back(std::move(fator));
        }
        Factor& fator = found[static_cast<size_t>(*it)];
        fator.maxima += q.maxima;
        fator.fornecedor += q.fornecedor.value_or(0);
        fator.questoes.push_back(q);
    }
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The comparison is by text, not by number: "10) A" sorts before "2) B", because '1' comes
    // before '2'. The keys are unique, so an unstable sort still gives one fixed order.
    std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        return QString::compare(keys[a], keys[b], Qt::CaseSensitive) < 0;
    });

    // The totals are recomputed from scratch, so calling this again does not add to old values.
    document.fatores.clear();
    document.fatores.reserve(found.size());
    document.totalMaxima = 0;
    document.totalFornecedor = 0;
    for (const size_t index : order) {
        document.totalMaxima += found[index].maxima;
        document.totalFornecedor += found[index].fornecedor;
        document.fatores.push_back(std::move(found[index]));
    }
}

// Copies the heading fields and then groups the answers in Respostas order through SetQuestions.
Document FromModel(const TvxLicitacaoTecnicaProposta& model)
{
    Document document;
    document.entidade = model.DescricaoEntidade;
    document.numeroLicitacao = model.CodLicitacao;
    document.exercicio = model.Exercicio;
    document.modalidade = model.DescricaoTipoLicitacao;
    document.documentoFornecedor = model.DocumentoFornecedor;
    document.nomeFornecedor = model.NomeFornecedor;
    std::vector<Question> questions;
    questions.reserve(static_cast<size_t>(model.Respostas.Count()));
    for (int i = 0; i < model.Respostas.Count(); ++i) {
        const TvxLicitacaoTecnicaProposta_Questao& r = model.Respostas.Items(i);
        questions.push_back(Question{r.CodFator, r.CodQuestao, r.DescricaoFator, r.DescricaoQuestao,
                                     r.PontuacaoMaxima, r.PontuacaoFornecedor});
    }
    SetQuestions(document, questions);
    return document;
}

// An inactive table gives no questions. Each row becomes one question in row order.
std::vector<Question> QuestionsOf(const MemTable& table)
{
    std::vector<Question> questions;
    if (!table.Active())
        return questions;
    const auto field = [&table](const char* name) {
        return table.FindField(QLatin1String(name));
    };
    const int codFator = field(AnswersTable::CODFATOR);
    const int descricaoFator = field(AnswersTable::DESCRICAOFATOR);
    const int numero = field(AnswersTable::NUMEROQUESTAO);
    const int questao = field(AnswersTable::QUESTAO);
    const int maxima = field(AnswersTable::PONTUACAOMAXIMA);
    const int fornecedor = field(AnswersTable::PONTOFORNECEDOR);
    // Only a stored qint32 counts as a number. Anything else, such as a null field, gives nullopt.
    const auto number = [&table](int row, int f) -> std::optional<int> {
        const FieldValue value = table.StoredValue(row, f);
        if (const auto* stored = std::get_if<qint32>(&value))
            return *stored;
        return std::nullopt;
    };
    const auto text = [&table](int row, int f) {
        const FieldValue value = table.StoredValue(row, f);
        const auto* stored = std::get_if<QString>(&value);
        return stored ? *stored : QString();
    };
    const int rows = table.RecordCount();
    questions.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        // Missing codes and scores become 0, except the supplier score, which stays empty so that
        // the row prints no number for it.
        questions.push_back(Question{number(row, codFator).value_or(0),
                                     number(row, numero).value_or(0), text(row, descricaoFator),
                                     text(row, questao), number(row, maxima).value_or(0),
                                     number(row, fornecedor)});
    }
    return questions;
}

// Only the ASCII letters and digits are counted. For example, "123.456.789-09" keeps 11 characters
// and is labelled CPF. Any count other than 11 or 14 returns the trimmed text with no label.
QString SupplierDocument(const QString& documento)
{
    QString letters;
    for (const QChar c : documento) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            letters += c;
    }
    const QString asTyped = documento.trimmed();
    // Blank, or the edit's empty mask.
    if (letters.isEmpty())
        return QStringLiteral("CPF/CNPJ não informado");
    QString kind;
    if (letters.size() == 11)
        kind = QStringLiteral("CPF ");
    else if (letters.size() == 14)
        kind = QStringLiteral("CNPJ ");
    else
        return asTyped;
    // If the formatter throws, the label is kept with the text as typed.
    try {
        const QString formatted = Formatar_CPF_CNPJ(letters);
        // A text the function does not take for a document comes back as it
        // was: then it is shown as typed.
        return kind + (formatted == letters ? asTyped : formatted);
    } catch (const std::exception&) {
        return kind + asTyped;
    }
}

// Reads the file in a stream through the hash and returns 64 lowercase hex digits. error is
// written only when it is given and only on failure.
std::optional<QString> FileFingerprint(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error partway through also fails, rather than returning the hash of part of the file.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

// The family that every report font asks for; the sans-serif hint gives the fallback when it is
// missing.
const QString kFamily = QStringLiteral("DejaVu Sans");
const QColor kRed(0xB0, 0x00, 0x00);
const QColor kRule(0x80, 0x80, 0x80);
const QColor kHeaderFill(0xE4, 0xE4, 0xE4);
const QColor kGroupFill(0xF2, 0xF2, 0xF2);
const QColor kGray(0x55, 0x55, 0x55);

// Every font in the report is made here, so shaping is off for all of them.
QFont MakeFont(double points, bool bold = false)
{
    QFont font(kFamily);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    // Latin text needs no shaping: skipping it is faster, and leaves out
    // the ligatures, so that "fi" stays two letters that a PDF reader finds
    // and copies as typed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Line breaks of the proposal's texts (CR LF, CR or LF) as the line
// separator that text layout breaks at.
QString ForLayout(const QString& text)
{
    QString result = text;
    // CR LF is replaced first. Otherwise the CR and the LF would each become a separator, and
    // every Windows line break would add an empty line.
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(QLatin1Char('\r'), QChar::LineSeparator);
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    result.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return result;
}

// A text in one font, broken into lines no wider than a width.
struct Text
{
    QFont font;
    QColor color = Qt::black;
    QString text;
    std::vector<std::pair<int, int>> lines; // start, length
    double lineHeight = 0;
    double ascent = 0;

    // The height of all lines; Paginate uses the height of part of them for split rows.
    double Height() const { return lineHeight * static_cast<double>(lines.size()); }

    // The trailing space or separator that text layout leaves at the end of a line is removed, so
    // it is not drawn and centring measures only visible text.
    QString Line(size_t i) const
    {
        QString line = text.mid(lines[i].first, lines[i].second);
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
            line.chop(1);
        return line;
    }
};

// Built once for one device. The constructor measures everything and paginates, and Paint only
// draws, so one layout gives the same pages each time it is painted. It keeps references to the
// document and the device, and both must outlive it.
class Layout
{
public:
    Layout(const Document& document, QPagedPaintDevice& device);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    void Paint(QPainter& painter) const;

private:
    // Group rows and both totals are shaded and use bold numbers; question rows use the body font.
    enum class Kind
    {
        Group,
        Question,
        TotalMaxima,
        TotalFornecedor,
    };

    // A row of the table: its text in the question column, its numbers.
    struct Block
    {
        Kind kind = Kind::Question;
        Text text;
        QString maxima;
        QString fornecedor;
        // The next block must start on the same page, at least with its first line.
        bool keepWithNext = false;
    };

    // The part of a block on one page: `count` lines from `first`.
    struct Piece
    {
        int block = 0;
        int first = 0;
        int count = 0;
        // The piece's top in device pixels on its page.
        double y = 0;
    };

    struct Page
    {
        std::vector<Piece> pieces;
        double headerY = -1; // the table header's top, or -1 without it
        // The signature's top, or -1 on every page but the one that holds it.
        double signatureY = -1;
    };

    Text MakeText(const QString& text, const QFont& font, double width,
                  const QColor& color = Qt::black) const;
    double PieceHeight(const Block& block, int lines) const;
    double Top(int page) const;
    void Paginate();
    void NewPage(bool table);

    void PaintPageTop(QPainter& painter, int page) const;
    void PaintTableHeader(QPainter& painter, double y) const;
    void PaintPiece(QPainter& painter, const Piece& piece) const;
    void PaintSignature(QPainter& painter, double y) const;
    void PaintFooter(QPainter& painter, int page) const;
    double PaintText(QPainter& painter, const Text& text, double x, double y, int first, int count,
                     Qt::Alignment align = Qt::AlignLeft, double width = 0) const;

    const Document& document_;
    QPagedPaintDevice& device_;
    QDateTime geradoEm_;
    double mm_ = 1; // device pixels per millimetre
    double width_ = 0;
    double height_ = 0;

    // Columns: question, maximum, supplier.
    double numberWidth_ = 0;
    double questionWidth_ = 0;
    double pad_ = 0;
    double cellPadY_ = 0;
    double gap_ = 0;

    QFont body_, bold_, small_, smallBold_, header_, title_, heading_;

    std::vector<Text> titleBlock_;
    Text banner_;
    double bannerHeight_ = 0;
    Text runningHead_;
    double headerHeight_ = 0;
    double footerHeight_ = 0;
    double bottom_ = 0;
    std::vector<Text> signature_;
    double signatureHeight_ = 0;

    std::vector<Block> blocks_;
    std::vector<Page> pages_;
    // While paginating, the top of the next row on the current page.
    double y_ = 0;
    // The y of the first row on the current page. y_ above it means the page already holds a row.
    double tableTop_ = 0;
};

// Every distance is in device pixels, made from millimetres through mm_, so the layout is the same
// at any resolution.
Layout::Layout(const Document& document, QPagedPaintDevice& device)
    : document_(document), device_(device),
      geradoEm_(document.geradoEm.isValid() ? document.geradoEm : QDateTime::currentDateTime())
{
    // At the 600 dpi that SetUpPdf sets, one millimetre is about 23.6 pixels.
    mm_ = device.logicalDpiX() / 25.4;
    width_ = device.width();
    height_ = device.height();
    pad_ = 1.6 * mm_;
    cellPadY_ = 1.0 * mm_;
    gap_ = 3.0 * mm_;
    // On a device 180 mm wide, each score column is 24 mm and the question column 132 mm. A
    // narrower device gets score columns of a fifth of its width.
    numberWidth_ = std::min(24.0 * mm_, width_ / 5);
    questionWidth_ = width_ - 2 * numberWidth_;

    body_ = MakeFont(9);
    bold_ = MakeFont(9, true);
    small_ = MakeFont(7);
    smallBold_ = MakeFont(7, true);
    header_ = MakeFont(8, true);
    title_ = MakeFont(14, true);
    heading_ = MakeFont(11, true);

    // Page 1's heading.
    const QString licitacao =
        QStringLiteral("Licitação nº %1/%2").arg(document.numeroLicitacao).arg(document.exercicio);
    const QString nome = document.nomeFornecedor.trimmed().isEmpty()
                             ? QStringLiteral("(nome não informado)")
                             : document.nomeFornecedor.trimmed();
    titleBlock_.push_back(MakeText(QStringLiteral("Proposta técnica"), title_, width_));
    titleBlock_.push_back(MakeText(document.entidade, heading_, width_));
    titleBlock_.push_back(MakeText(
        licitacao + QStringLiteral(" · Modalidade: ") + document.modalidade, body_, width_));
    titleBlock_.push_back(MakeText(QStringLiteral("Fornecedor: ") + nome + QStringLiteral(" · ") +
                                       SupplierDocument(document.documentoFornecedor),
                                   body_, width_));
    // The fingerprint and the command to check it appear only for a saved file. A draft gets the
    // banner instead.
    if (!document.rascunho) {
        titleBlock_.push_back(
            MakeText(QString::fromUtf8(kFingerprintLabel) + QLatin1Char(' ') + document.sha256,
                     bold_, width_));
        titleBlock_.push_back(MakeText(
            QStringLiteral("Confira com o comando: sha256sum \"%1\"").arg(document.arquivo), small_,
            width_, kGray));
    }

    // The draft notice, in a box at the top of every page.
    if (document.rascunho) {
        banner_ =
            MakeText(QString::fromUtf8(kDraftNotice), MakeFont(10, true), width_ - 2 * pad_, kRed);
        bannerHeight_ = banner_.Height() + 2 * pad_;
    }
    // Measured at a huge width, so it is one line; the painter later shortens it to the page
    // width.
    runningHead_ = MakeText(licitacao + QStringLiteral(" · ") + document.entidade +
                                QStringLiteral(" · Fornecedor: ") + nome,
                            small_, 1e9, kGray);
    runningHead_.lines.resize(1);

    // Room for the two-line column titles, such as "Pontuação" above "máxima", plus the cell
    // padding.
    headerHeight_ = 2 * QFontMetricsF(header_, &device_).lineSpacing() + 2 * cellPadY_;
    footerHeight_ = 2 * QFontMetricsF(small_, &device_).lineSpacing() + 1.5 * mm_;
    // The lowest y that a table row may reach, one gap above the footer's rule.
    bottom_ = height_ - footerHeight_ - gap_;

    // The table's rows.
    const double textWidth = questionWidth_ - 2 * pad_;
    for (size_t f = 0; f < document.fatores.size(); ++f) {
        const Factor& fator = document.fatores[f];
        Block group;
        group.kind = Kind::Group;
        group.text = MakeText(QStringLiteral("Fator %1) %2").arg(fator.codigo).arg(fator.descricao),
                              bold_, textWidth);
        group.maxima = QString::number(fator.maxima);
        group.fornecedor = QString::number(fator.fornecedor);
        // An empty factor is not held to the next block, which is the next factor.
        group.keepWithNext = !fator.questoes.empty();
        blocks_.push_back(std::move(group));
        for (const Question& q : fator.questoes) {
            Block row;
            row.text =
                MakeText(QStringLiteral("%1.%2) ").arg(q.fator).arg(q.numero) + ForLayout(q.texto),
                         body_, textWidth);
            row.maxima = QString::number(q.maxima);
            // An unanswered question leaves the supplier cell blank; PaintPiece draws nothing for
            // empty text.
            row.fornecedor = q.fornecedor ? QString::number(*q.fornecedor) : QString();
            blocks_.push_back(std::move(row));
        }
    }
    Block maxima;
    maxima.kind = Kind::TotalMaxima;
    maxima.text = MakeText(QStringLiteral("Pontuação máxima total"), bold_, textWidth);
    maxima.maxima = QString::number(document.totalMaxima);
    // Keeps the two total rows on one page.
    maxima.keepWithNext = true;
    blocks_.push_back(std::move(maxima));
    Block fornecedor;
    fornecedor.kind = Kind::TotalFornecedor;
    fornecedor.text = MakeText(QStringLiteral("Pontuação total do fornecedor"), bold_, textWidth);
    fornecedor.fornecedor = QString::number(document.totalFornecedor);
    blocks_.push_back(std::move(fornecedor));

    // The signature, after the table.
    const double signatureWidth = std::min(width_, 110 * mm_);
    signature_.push_back(
        MakeText(QStringLiteral("Local e data: _________________________"), body_, width_));
    signature_.push_back(MakeText(nome, body_, signatureWidth));
    signature_.push_back(
        MakeText(SupplierDocument(document.documentoFornecedor), small_, signatureWidth, kGray));
    // The 14 mm covers the 12 mm and 1 mm gaps that PaintSignature adds around the signature line,
    // with 1 mm spare.
    signatureHeight_ = 14 * mm_;
    for (const Text& text : signature_)
        signatureHeight_ += text.Height();

    Paginate();
}

// Breaks the text on the device itself, so line breaks match what the painter will draw. A word
// wider than the width is broken anywhere.
Text Layout::MakeText(const QString& text, const QFont& font, double width,
                      const QColor& color) const
{
    Text result;
    result.font = font;
    result.color = color;
    // Composed accents: one glyph each, drawn whole without shaping.
    result.text = text.normalized(QString::NormalizationForm_C);
    const QFontMetricsF metrics(font, &device_);
    result.lineHeight = metrics.lineSpacing();
    result.ascent = metrics.ascent();

    QTextLayout layout(result.text, font, &device_);
    layout.setCacheEnabled(false);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        result.lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Empty text still gets one empty line, so its row keeps one line of height.
    if (result.lines.empty())
        result.lines.emplace_back(0, 0);
    return result;
}

// A row's height for a number of its lines: the lines plus padding above and below.
double Layout::PieceHeight(const Block& block, int lines) const
{
    return 2 * cellPadY_ + block.text.lineHeight * lines;
}

// The y where the table may begin on a page. It must add the same heights that PaintPageTop draws:
// the running head on later pages, the banner on every page of a draft, and the title block on the
// first page.
double Layout::Top(int page) const
{
    double y = 0;
    if (page > 0)
        y += runningHead_.lineHeight + 1.5 * mm_;
    if (document_.rascunho)
        y += bannerHeight_ + gap_;
    if (page == 0) {
        for (const Text& text : titleBlock_)
            y += text.Height() + 0.8 * mm_;
        y += gap_;
    }
    return y;
}

// table is false only for a page that holds just the signature, which gets no column titles.
void Layout::NewPage(bool table)
{
    Page& page = pages_.emplace_back();
    y_ = Top(static_cast<int>(pages_.size()) - 1);
    if (table) {
        page.headerY = y_;
        y_ += headerHeight_;
    }
    // Set after the header, so the header alone does not count as content.
    tableTop_ = y_;
}

// Places every block in order and records where each piece goes. A block is split across pages
// when it does not fit the room left.
void Layout::Paginate()
{
    NewPage(true);
    // A full page after the first: what a block that fits no page must share.
    const double capacity = bottom_ - (Top(1) + headerHeight_);
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        const int lines = static_cast<int>(block.text.lines.size());
        const double full = PieceHeight(block, lines);
        double need = full;
        // If the group and all of its next question fit in a page's capacity, the whole question
        // is kept with it. Otherwise only the question's first line is.
        if (block.keepWithNext && b + 1 < blocks_.size()) {
            // A group starts a page with its first question, at least its
            // first line when the question is longer than a page.
            const Block& next = blocks_[b + 1];
            const double whole = PieceHeight(next, static_cast<int>(next.text.lines.size()));
            need += full + whole <= capacity ? whole : PieceHeight(next, 1);
        }
        // Capping the need at one page's capacity keeps a block taller than any page from moving
        // on forever. A page with no rows yet is never left, so no page is left empty.
        if (y_ + std::min(need, capacity) > bottom_ && y_ > tableTop_)
            NewPage(true);
        int first = 0;
        while (first < lines) {
            const double room = bottom_ - y_ - 2 * cellPadY_;
            // The small epsilon keeps a room of exactly three lines from counting as 2.999… and
            // dropping a line. For example, a room of 3.5 lines fits 3, and a 5-line block puts 3
            // here and 2 on the next page.
            int fit = static_cast<int>(std::floor(room / block.text.lineHeight + 1e-9));
            if (fit <= 0) {
                if (y_ > tableTop_) {
                    NewPage(true);
                    continue;
                }
                // A page with no rows yet always takes at least one line, so pagination always
                // moves forward.
                fit = 1; // a page too small for one line: one line anyway
            }
            const int count = std::min(fit, lines - first);
            pages_.back().pieces.push_back(Piece{static_cast<int>(b), first, count, y_});
            y_ += PieceHeight(block, count);
            first += count;
            // The rest of a split block always starts a new page, with column titles.
            if (first < lines)
                NewPage(true);
        }
    }
    // The signature is placed two gaps below the table, or at the top of its own page.
    y_ += 2 * gap_;
    if (y_ + signatureHeight_ > bottom_)
        NewPage(false);
    pages_.back().signatureY = y_;
}

// Draws lines first to first + count - 1 from y and returns the y below the last one. Centring
// uses width, and any alignment other than AlignHCenter draws from x.
double Layout::PaintText(QPainter& painter, const Text& text, double x, double y, int first,
                         int count, Qt::Alignment align, double width) const
{
    painter.setFont(text.font);
    painter.setPen(text.color);
    for (int i = first; i < first + count; ++i) {
        const QString line = text.Line(static_cast<size_t>(i));
        double left = x;
        if (align & Qt::AlignHCenter)
            left = x + (width - painter.fontMetrics().horizontalAdvance(line)) / 2;
        painter.drawText(QPointF(left, y + text.ascent), line);
        y += text.lineHeight;
    }
    return y;
}

// Must follow the heights that Top adds, or the table would overlap the heading: 0.5 mm plus 1 mm
// after the running head, and 0.8 mm after each title line.
void Layout::PaintPageTop(QPainter& painter, int page) const
{
    double y = 0;
    if (page > 0) {
        painter.setFont(runningHead_.font);
        painter.setPen(runningHead_.color);
        // The running head is shortened here to one page width; it was never wrapped.
        const QString head = QFontMetricsF(runningHead_.font, &device_)
                                 .elidedText(runningHead_.text, Qt::ElideRight, width_);
        painter.drawText(QPointF(0, y + runningHead_.ascent), head);
        y += runningHead_.lineHeight + 0.5 * mm_;
        painter.setPen(QPen(kRule, 0.2 * mm_));
        painter.drawLine(QPointF(0, y), QPointF(width_, y));
        y += 1.0 * mm_;
    }
    if (document_.rascunho) {
        const QRectF box(0, y, width_, bannerHeight_);
        painter.setPen(QPen(kRed, 0.6 * mm_));
        painter.setBrush(QColor(0xFF, 0xEE, 0xEE));
        painter.drawRect(box);
        painter.setBrush(Qt::NoBrush);
        PaintText(painter, banner_, pad_, y + pad_, 0, static_cast<int>(banner_.lines.size()));
        y += bannerHeight_ + gap_;
    }
    if (page == 0) {
        for (const Text& text : titleBlock_)
            y = PaintText(painter, text, 0, y, 0, static_cast<int>(text.lines.size())) + 0.8 * mm_;
    }
}

// The column rules sit at the same x positions as the rows' rules, so the grid lines up.
void Layout::PaintTableHeader(QPainter& painter, double y) const
{
    const QRectF row(0, y, width_, headerHeight_);
    painter.setPen(QPen(kRule, 0.25 * mm_));
    painter.setBrush(kHeaderFill);
    painter.drawRect(row);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(questionWidth_, y), QPointF(questionWidth_, y + headerHeight_));
    painter.drawLine(QPointF(questionWidth_ + numberWidth_, y),
                     QPointF(questionWidth_ + numberWidth_, y + headerHeight_));
    painter.setFont(header_);
    painter.setPen(Qt::black);
    const QRectF inner = row.adjusted(pad_, cellPadY_, -pad_, -cellPadY_);
    painter.drawText(QRectF(inner.left(), inner.top(), questionWidth_ - 2 * pad_, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Questão"));
    painter.drawText(QRectF(questionWidth_, inner.top(), numberWidth_, inner.height()),
                     Qt::AlignCenter, QStringLiteral("Pontuação\nmáxima"));
    painter.drawText(
        QRectF(questionWidth_ + numberWidth_, inner.top(), numberWidth_, inner.height()),
        Qt::AlignCenter, QStringLiteral("Pontuação\nfornecedor"));
}

// Side rules and the bottom rule are drawn for every piece, so a row split across pages is closed
// on each page.
void Layout::PaintPiece(QPainter& painter, const Piece& piece) const
{
    const Block& block = blocks_[static_cast<size_t>(piece.block)];
    const double height = PieceHeight(block, piece.count);
    const QRectF row(0, piece.y, width_, height);
    const bool total = block.kind == Kind::TotalMaxima || block.kind == Kind::TotalFornecedor;
    if (block.kind == Kind::Group || total)
        painter.fillRect(row, kGroupFill);
    painter.setPen(QPen(kRule, 0.25 * mm_));
    painter.drawLine(row.topLeft(), row.bottomLeft());
    painter.drawLine(row.topRight(), row.bottomRight());
    painter.drawLine(QPointF(questionWidth_, row.top()), QPointF(questionWidth_, row.bottom()));
    painter.drawLine(QPointF(questionWidth_ + numberWidth_, row.top()),
                     QPointF(questionWidth_ + numberWidth_, row.bottom()));
    painter.drawLine(row.bottomLeft(), row.bottomRight());
    // A filled row covers half of the rule above it: drawn again.
    if (block.kind == Kind::Group || total)
        painter.drawLine(row.topLeft(), row.topRight());

    const double top = piece.y + cellPadY_;
    PaintText(painter, block.text, pad_, top, piece.first, piece.count);
    // Scores appear only with a block's first line, on the first baseline, centred in their
    // columns; a continued piece shows text only.
    if (piece.first == 0) {
        painter.setFont(block.kind == Kind::Question ? body_ : bold_);
        painter.setPen(Qt::black);
        const double baseline = top + block.text.ascent;
        const QFontMetricsF metrics(painter.font(), &device_);
        const auto number = [&](const QString& text, double left) {
            if (text.isEmpty())
                return;
            const double advance = metrics.horizontalAdvance(text);
            painter.drawText(QPointF(left + (numberWidth_ - advance) / 2, baseline), text);
        };
        number(block.maxima, questionWidth_);
        number(block.fornecedor, questionWidth_ + numberWidth_);
    }
}

void Layout::PaintSignature(QPainter& painter, double y) const
{
    y = PaintText(painter, signature_[0], 0, y, 0, static_cast<int>(signature_[0].lines.size()));
    y += 12 * mm_;
    const double width = std::min(width_, 110 * mm_);
    const double left = (width_ - width) / 2;
    painter.setPen(QPen(Qt::black, 0.25 * mm_));
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += 1 * mm_;
    for (size_t i = 1; i < signature_.size(); ++i)
        y = PaintText(painter, signature_[i], left, y, 0,
                      static_cast<int>(signature_[i].lines.size()), Qt::AlignHCenter, width);
}

// Two lines below a rule at the page's bottom: the file and generation time with the page number,
// then either the draft warning or the fingerprint.
void Layout::PaintFooter(QPainter& painter, int page) const
{
    const QFontMetricsF metrics(small_, &device_);
    double y = height_ - footerHeight_;
    painter.setPen(QPen(kRule, 0.2 * mm_));
    painter.drawLine(QPointF(0, y), QPointF(width_, y));
    y += 1.2 * mm_;

    // The total counts every page of the layout, even when only some pages are painted.
    const QString pagina = QStringLiteral("Página %1 de %2").arg(page + 1).arg(PageCount());
    const double paginaWidth = metrics.horizontalAdvance(pagina);
    const QString arquivo =
        QStringLiteral("Arquivo: %1 · Gerado em %2")
            .arg(document_.arquivo, geradoEm_.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")));
    painter.setFont(small_);
    painter.setPen(Qt::black);
    // The file name is shortened in the middle, leaving 4 mm before the page number.
    painter.drawText(QPointF(0, y + metrics.ascent()),
                     metrics.elidedText(arquivo, Qt::ElideMiddle, width_ - paginaWidth - 4 * mm_));
    painter.drawText(QPointF(width_ - paginaWidth, y + metrics.ascent()), pagina);
    y += metrics.lineSpacing();
    if (document_.rascunho) {
        painter.setFont(smallBold_);
        painter.setPen(kRed);
        painter.drawText(QPointF(0, y + metrics.ascent()),
                         QStringLiteral("RASCUNHO: difere do arquivo salvo"));
    } else {
        painter.drawText(QPointF(0, y + metrics.ascent()), QString::fromUtf8(kFingerprintLabel) +
                                                               QLatin1Char(' ') + document_.sha256);
    }
}

// The pages to paint are numbered from 1. A new page is started only between painted pages, so the
// device's first page holds the first page chosen.
void Layout::Paint(QPainter& painter) const
{
    // The pages the printer's dialog chose (all when it chose none).
    const QPageRanges ranges = device_.pageRanges();
    bool painted = false;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(static_cast<int>(p) + 1))
            continue;
        if (painted)
            device_.newPage();
        painted = true;
        const Page& page = pages_[p];
        PaintPageTop(painter, static_cast<int>(p));
        if (page.headerY >= 0)
            PaintTableHeader(painter, page.headerY);
        for (const Piece& piece : page.pieces)
            PaintPiece(painter, piece);
        if (page.signatureY >= 0)
            PaintSignature(painter, page.signatureY);
        PaintFooter(painter, static_cast<int>(p));
    }
}

// The resolution is set before the page, and the layout measures at that resolution.
void SetUpPdf(QPdfWriter& writer, const Document& document)
{
    writer.setResolution(600);
    SetUpPage(writer);
    writer.setCreator(QStringLiteral("Ofertis"));
    writer.setTitle(QStringLiteral("Proposta técnica - Licitação nº %1/%2 - %3")
                        .arg(document.numeroLicitacao)
                        .arg(document.exercicio)
                        .arg(document.entidade));
}

} // namespace

// A4 portrait, with margins in millimetres of 15 left, top and right, and 12 at the bottom.
void SetUpPage(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
}

// The layout is measured before painting begins. Returns the page count, or 0 when the painter
// cannot begin on the device.
int Render(const Document& document, QPagedPaintDevice& device)
{
    const Layout layout(document, device);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    layout.Paint(painter);
    painter.end();
    return layout.PageCount();
}

bool WritePdf(const Document& document, const QString& path, QString* error)
{
    // The PDF goes to a temporary file, and only commit() puts it at path, so a failure leaves any
    // earlier file there untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    int pages = 0;
    {
        // The writer is kept in its own scope, so it is gone before the file is checked and
        // committed.
        QPdfWriter writer(&file);
        SetUpPdf(writer, document);
        pages = Render(document, writer);
    }
    // A painter that could not begin counts as a failure, as does a write error on the file.
    if (pages == 0 || file.error() != QFileDevice::NoError) {
        if (error)
            *error = pages == 0 ? QStringLiteral("o PDF não pôde ser gerado") : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The same PDF as WritePdf, kept in memory. Nothing reports failure except *pages, which is 0 when
// painting could not begin.
QByteArray PdfBytes(const Document& document, int* pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int count = 0;
    {
        QPdfWriter writer(&buffer);
        SetUpPdf(writer, document);
        count = Render(document, writer);
    }
    if (pages)
        *pages = count;
    return bytes;
}

} // namespace ProposalReport
