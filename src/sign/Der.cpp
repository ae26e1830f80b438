/*
 * Walks DER with OpenSSL's ASN1_get_object. Each header becomes an Element holding byte offsets
 * into the caller's QByteArray. Reader steps through sibling elements in a range, and a nested
 * Reader built from a parent Element walks that parent's content. The free functions take an
 * Element and decode it: OBJECT IDENTIFIERs and times go through OpenSSL's d2i functions, starting
 * at the element's first byte, and small integers are decoded by hand. Tlv builds an element the
 * other way round. Every OpenSSL call is followed by ERR_clear_error, so a parse that fails here
 * leaves nothing on the thread's queue for a later TakeErrors.
 */
#include "sign/Der.h"

#include "sign/OpenSsl.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>

namespace der {

namespace {

const unsigned char* At(const QByteArray& bytes, qsizetype offset)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
}

// Fills `element` from the header at `at`. `limit` bounds both the header read and the content, so
// a child can never run past its parent. For example, bytes 30 03 02 01 05 read at 0 give tag
// 0x10, constructed, contentStart 2 and end 5.
bool ReadHeader(const QByteArray& bytes, qsizetype at, qsizetype limit, Element& element)
{
    if (at < 0 || at >= limit || limit > bytes.size())
        return false;
    const unsigned char* begin = At(bytes, at);
    const unsigned char* p = begin;
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // Advances p past the tag and length bytes. In the result, bit 0x80 flags an error, 0x01 an
    // indefinite length and 0x20 a constructed element.
    const int result = ASN1_get_object(&p, &length, &tag, &tagClass, limit - at);
    // A failure here is reported only as false, so the error OpenSSL queued is dropped.
    ERR_clear_error();
    // An error, or an indefinite length: neither is DER.
    if ((result & 0x80) || (result & 0x01))
        return false;
    // OpenSSL gives the class in bits 6 and 7 (0x40, 0x80, 0xc0). Shifting right by 6 and left by
    // 12 lands it where ContextTag puts it, so a context-specific [0] becomes 0x2000, which equals
    // ContextTag(0).
    element.tag = tag | ((tagClass >> 6) << 12);
    element.constructed = result & V_ASN1_CONSTRUCTED;
    element.start = at;
    element.contentStart = at + (p - begin);
    element.end = element.contentStart + length;
    // The length check rejects negative lengths, and the end check rejects content that overruns
    // `limit`.
    return length >= 0 && element.end <= limit;
}

} // namespace

Reader::Reader(const QByteArray& bytes, qsizetype begin, qsizetype end)
    : bytes_(bytes), at_(begin), end_(end)
{
}

Reader::Reader(const QByteArray& bytes, const Element& parent)
    : bytes_(bytes), at_(parent.contentStart), end_(parent.end)
{
}

bool Reader::Next(Element& element)
{
    if (failed_ || AtEnd())
        return false;
    // Once a header is malformed, failed_ stays set and every later Next or NextIf returns false.
    // Failed() is what tells this case apart from a plain end.
    if (!ReadHeader(bytes_, at_, end_, element)) {
        failed_ = true;
        return false;
    }
    // Jumps over the whole element, content included. A constructed element is therefore skipped
    // unless the caller opens a Reader on it.
    at_ = element.end;
    return true;
}

bool Reader::NextIf(int tag, Element& element)
{
    if (failed_ || AtEnd())
        return false;
    Element next;
    // Reads into a local so that a tag mismatch leaves both `element` and at_ untouched. A
    // malformed header still sets failed_.
    if (!ReadHeader(bytes_, at_, end_, next)) {
        failed_ = true;
        return false;
    }
    if (next.tag != tag)
        return false;
    element = next;
    at_ = next.end;
    return true;
}

QByteArray Whole(const QByteArray& bytes, const Element& element)
{
    return bytes.mid(element.start, element.end - element.start);
}

QByteArray Content(const QByteArray& bytes, const Element& element)
{
    return bytes.mid(element.contentStart, element.end - element.contentStart);
}

QString Oid(const QByteArray& bytes, const Element& element)
{
    // An empty content or a constructed encoding is never a valid OBJECT IDENTIFIER, so both give
    // the empty result.
    if (element.tag != kOid || element.constructed || element.end == element.contentStart)
        return {};
    // d2i_ASN1_OBJECT needs the header as well as the content, so decoding starts at `start`.
    const unsigned char* p = At(bytes, element.start);
    const ossl::Object object(d2i_ASN1_OBJECT(nullptr, &p, element.end - element.start));
    ERR_clear_error();
    if (!object)
        return {};
    char text[128];
    // With 1, the text is always numeric dotted form. The return value is the full length needed,
    // so a value of 128 or more means the text was truncated and is refused.
    const int length = OBJ_obj2txt(text, sizeof text, object.get(), 1);
    if (length <= 0 || length >= int(sizeof text))
        return {};
    return QString::fromLatin1(text, length);
}

QByteArray OidDer(const char* dotted)
{
    const ossl::Object object(OBJ_txt2obj(dotted, 1));
    ERR_clear_error();
    return object ? ossl::Der(object.get(), i2d_ASN1_OBJECT) : QByteArray();
}

bool SmallInteger(const QByteArray& bytes, const Element& element, int& value)
{
    if ((element.tag != kInteger && element.tag != kEnumerated) || element.constructed)
        return false;
    // At most four content bytes keep the value within an int.
    const qsizetype length = element.end - element.contentStart;
    if (length < 1 || length > 4)
        return false;
    // Two's complement, big-endian.
    long result = static_cast<signed char>(bytes.at(element.contentStart));
    for (qsizetype i = element.contentStart + 1; i < element.end; ++i)
        result = result * 256 + static_cast<unsigned char>(bytes.at(i));
    value = static_cast<int>(result);
    return true;
}

QDateTime Time(const QByteArray& bytes, const Element& element)
{
    if ((element.tag != kGeneralizedTime && element.tag != kUtcTime) || element.constructed)
        return {};
    const unsigned char* p = At(bytes, element.start);
    const ossl::Time time(d2i_ASN1_TIME(nullptr, &p, element.end - element.start));
    ERR_clear_error();
    // ASN1_TIME_check also rejects times whose fields d2i accepted but that are out of range.
    if (!time || !ASN1_TIME_check(time.get()))
        return {};
    return ossl::ToDateTime(time.get());
}

QByteArray Tlv(unsigned char tag, const QByteArray& content)
{
    QByteArray out(1, static_cast<char>(tag));
    const qsizetype length = content.size();
    // Short form below 0x80. Otherwise the long form is used: 0x80 ORed with the count of length
    // bytes, then those bytes. For 300 bytes of content (0x012C) the length is 82 01 2C, and empty
    // content gives tag then 00.
    if (length < 0x80) {
        out += static_cast<char>(length);
    } else {
        QByteArray digits;
        // Prepending puts the most significant byte first.
        for (qsizetype rest = length; rest > 0; rest >>= 8)
            digits.prepend(static_cast<char>(rest & 0xff));
        out += static_cast<char>(0x80 | digits.size());
        out += digits;
    }
    return out + content;
}

} // namespace der
