#pragma once

// A proposal file's one entry read and written with zlib and the PKWARE
// cipher alone, and (with simdjson) parsed into a model: the floor that the
// open and save benchmarks are compared with.

#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <zlib.h>
#ifdef OFERTIS_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace lean {

// The PKWARE traditional cipher's three keys.
class Cipher
{
public:
    explicit Cipher(const QByteArray& password)
    {
        for (const char c : password)
            Update(std::uint8_t(c));
    }
    std::uint8_t Decrypt(std::uint8_t c)
    {
        const std::uint8_t plain = c ^ Mask();
        Update(plain);
        return plain;
    }
    std::uint8_t Encrypt(std::uint8_t plain)
    {
        const std::uint8_t c = plain ^ Mask();
        Update(plain);
        return c;
    }

private:
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t b)
    {
        return Table()[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    static const std::array<std::uint32_t, 256>& Table()
    {
        static const auto table = [] {
            const z_crc_t* t = get_crc_table();
            std::array<std::uint32_t, 256> a{};
            for (int i = 0; i < 256; ++i)
                a[std::size_t(i)] = std::uint32_t(t[i]);
            return a;
        }();
        return table;
    }
    std::uint8_t Mask() const
    {
        const std::uint32_t t = (k2_ | 2) & 0xFFFF;
        return std::uint8_t((t * (t ^ 1)) >> 8);
    }
    void Update(std::uint8_t plain)
    {
        k0_ = Crc(k0_, plain);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813 + 1;
        k2_ = Crc(k2_, std::uint8_t(k1_ >> 24));
    }
    std::uint32_t k0_ = 305419896, k1_ = 591751049, k2_ = 878082192;
};

inline std::uint32_t Le32(const char* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint16_t Le16(const char* p)
{
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// The one entry of a proposal file read with zlib and the cipher alone: the
// local header, the encryption header, decryption and inflate into one buffer
// of the declared size, and the CRC. Empty on any mismatch.
inline QByteArray ReadEntryLean(const QString& path, const QByteArray& password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = file.readAll();
    if (raw.size() < 30 || Le32(raw.constData()) != 0x04034b50)
        return {};
    const char* h = raw.constData();
    const std::uint32_t crc = Le32(h + 14);
    const std::uint32_t stored = Le32(h + 18);
    const std::uint32_t size = Le32(h + 22);
    const qsizetype at = 30 + Le16(h + 26) + Le16(h + 28);
    if (stored < 12 || at + qsizetype(stored) > raw.size())
        return {};
    char* data = raw.data() + at;
    Cipher cipher(password);
    for (std::uint32_t i = 0; i < stored; ++i)
        data[i] = char(cipher.Decrypt(std::uint8_t(data[i])));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(data + 12);
    z.avail_in = stored - 12;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = size;
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (result != Z_STREAM_END || z.total_out != size ||
        crc32(0, reinterpret_cast<const Bytef*>(out.constData()), size) != crc)
        return {};
    return out;
}

// The entry written with zlib and the cipher alone, as the archiver writes
// it: Deflate at level 1, the CRC, a 12-byte encryption header, one local
// header and one central directory record.
inline bool WriteEntryLean(const QString& path, const QByteArray& entry, const QByteArray& password)
{
    const auto size = std::uint32_t(entry.size());
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.constData()), size);
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    QByteArray data(12 + qsizetype(deflateBound(&z, size)), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.constData()));
    z.avail_in = size;
    z.next_out = reinterpret_cast<Bytef*>(data.data() + 12);
    z.avail_out = uInt(data.size() - 12);
    const int result = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return false;
    data.truncate(12 + qsizetype(z.total_out));
    Cipher cipher(password);
    for (int i = 0; i < 11; ++i)
        data[i] = char(cipher.Encrypt(std::uint8_t(i * 37)));
    data[11] = char(cipher.Encrypt(std::uint8_t(crc >> 24)));
    for (qsizetype i = 12; i < data.size(); ++i)
        data[i] = char(cipher.Encrypt(std::uint8_t(data[i])));

    const QByteArray name = QByteArrayLiteral("proposta.txt");
    const auto put16 = [](QByteArray& b, std::uint32_t v) {
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    const auto put32 = [&](QByteArray& b, std::uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    QByteArray local;
    put32(local, 0x04034b50);
    for (std::uint32_t v : {20u, 1u, 8u, 0u, 0u})
        put16(local, v);
    put32(local, crc);
    put32(local, std::uint32_t(data.size()));
    put32(local, size);
    put16(local, std::uint32_t(name.size()));
    put16(local, 0);
    local += name;
    QByteArray central;
    put32(central, 0x02014b50);
    for (std::uint32_t v : {20u, 20u, 1u, 8u, 0u, 0u})
        put16(central, v);
    put32(central, crc);
    put32(central, std::uint32_t(data.size()));
    put32(central, size);
    for (std::uint32_t v : {std::uint32_t(name.size()), 0u, 0u, 0u, 0u})
        put16(central, v);
    put32(central, 0x20);
    put32(central, 0);
    central += name;
    QByteArray end;
    put32(end, 0x06054b50);
    for (std::uint32_t v : {0u, 0u, 1u, 1u})
        put16(end, v);
    put32(end, std::uint32_t(central.size()));
    put32(end, std::uint32_t(local.size() + data.size()));
    put16(end, 0);

    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(local) == local.size() &&
           out.write(data) == data.size() && out.write(central) == central.size() &&
           out.write(end) == end.size() && out.commit();
}

#ifdef OFERTIS_HAVE_SIMDJSON
// The open's floor: the entry read with zlib and the cipher alone (decrypt,
// inflate into one buffer of the declared size, CRC), parsed by simdjson, and
// every member read out into a model, the strings converted to UTF-16. False
// when the file cannot be read.
inline bool OpenLean(const QString& path, const QByteArray& password, simdjson::dom::parser& parser,
                     TvxLicitacaoTecnicaProposta& model)
{
    const auto text = [](simdjson::dom::element e, const char* key) {
        std::string_view v;
        if (e[key].get_string().get(v) != simdjson::SUCCESS)
            return QString();
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    };
    const auto number = [](simdjson::dom::element e, const char* key) {
        int64_t v = 0;
        return e[key].get_int64().get(v) == simdjson::SUCCESS ? int(v) : 0;
    };
    const QByteArray entry = ReadEntryLean(path, password);
    simdjson::dom::element root;
    // Past the byte-order mark, as the reader skips it.
    if (entry.size() < 3 ||
        parser.parse(entry.constData() + 3, size_t(entry.size() - 3)).get(root) !=
            simdjson::SUCCESS)
        return false;
    model.Versao = number(root, "Versao");
    model.SubVersao = number(root, "SubVersao");
    model.CodEntidade = number(root, "CodEntidade");
    model.Exercicio = number(root, "Exercicio");
    model.CodLicitacao = number(root, "CodLicitacao");
    model.CodTipoLicitacao = number(root, "CodTipoLicitacao");
    model.DescricaoEntidade = text(root, "DescricaoEntidade");
    model.DescricaoTipoLicitacao = text(root, "DescricaoTipoLicitacao");
    model.DocumentoFornecedor = text(root, "DocumentoFornecedor");
    model.NomeFornecedor = text(root, "NomeFornecedor");
    model.Respostas.Clear();
    simdjson::dom::array respostas;
    if (root["respostas"].get_array().get(respostas) != simdjson::SUCCESS)
        return false;
    model.Respostas.Reserve(int(respostas.size()));
    for (simdjson::dom::element o : respostas) {
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = number(o, "CodFator");
        q.CodQuestao = number(o, "CodQuestao");
        q.DescricaoFator = text(o, "DescricaoFator");
        q.DescricaoQuestao = text(o, "DescricaoQuestao");
        q.PontuacaoMaxima = number(o, "PontuacaoMaxima");
        q.PontuacaoFornecedor = number(o, "PontuacaoFornecedor");
        model.Respostas.Add(q);
    }
    return true;
}
#endif

} // namespace lean
