#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Reading DER one element at a time, with OpenSSL's ASN.1 primitives: every
// element must fit inside its parent, with a definite length. Used for the
// structures OpenSSL has no public reader for (signature policies and their
// identifiers, ESS certificate identifiers).
namespace der {

// Universal tags, and the context-specific ones as ContextTag(n) (the class
// in bits 12 and 13: 1 application, 2 context-specific, 3 private).
enum Tag : int
{
    kBoolean = 0x01,
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kOid = 0x06,
    kEnumerated = 0x0a,
    kUtf8String = 0x0c,
    kSequence = 0x10,
    kSet = 0x11,
    kIa5String = 0x16,
    kUtcTime = 0x17,
    kGeneralizedTime = 0x18,
};
constexpr int ContextTag(int number)
{
    return 0x2000 | number;
}

struct Element
{
    int tag = -1; // the tag number, with the class above it
    bool constructed = false;
    qsizetype start = 0;        // the first byte of the element
    qsizetype contentStart = 0; // the first byte of its content
    qsizetype end = 0;          // one past its last byte

    bool Is(int wanted) const { return tag == wanted; }
};

// The elements between `begin` and `end` of `bytes`, in order.
class Reader
{
public:
    Reader(const QByteArray& bytes, qsizetype begin, qsizetype end);
    // The content of `parent`.
    Reader(const QByteArray& bytes, const Element& parent);

    bool AtEnd() const { return at_ >= end_; }
    // The next element; false at the end or when it is malformed (then
    // Failed() stays true).
    bool Next(Element& element);
    // The next element when it has `tag`; the reader stays put otherwise.
    bool NextIf(int tag, Element& element);
    bool Failed() const { return failed_; }

private:
    const QByteArray& bytes_;
    qsizetype at_;
    qsizetype end_;
    bool failed_ = false;
};

// The bytes of the whole element, and of its content.
QByteArray Whole(const QByteArray& bytes, const Element& element);
QByteArray Content(const QByteArray& bytes, const Element& element);

// An OBJECT IDENTIFIER in dotted form; empty when it is not one.
QString Oid(const QByteArray& bytes, const Element& element);
// The DER of an OBJECT IDENTIFIER given in dotted form; empty when invalid.
QByteArray OidDer(const char* dotted);
// An INTEGER or ENUMERATED that fits in an int; false otherwise.
bool SmallInteger(const QByteArray& bytes, const Element& element, int& value);
// A GeneralizedTime or UTCTime in UTC; invalid when it is neither.
QDateTime Time(const QByteArray& bytes, const Element& element);

// An element: the tag byte, its definite length, the content.
QByteArray Tlv(unsigned char tag, const QByteArray& content);

} // namespace der
