#pragma once

#include <QString>

#include <string>

// A text value with 1-based positions and text operations for Portuguese
// texts. Lengths and positions count UTF-16 code units.
class TvxString
{
public:
    TvxString() = default;
    TvxString(const QString& text);
    // NUL-terminated 8-bit text in the ANSI code page (Windows-1252); a null
    // pointer gives the empty text.
    TvxString(const char* text);

    TvxString& operator=(const QString& text);
    TvxString& operator=(const char* text);
    TvxString& operator+=(const QString& text);

    bool operator==(const QString& text) const { return Texto == text; }
    bool operator!=(const QString& text) const { return Texto != text; }

    // The character at a 1-based position; ERangeError outside 1..Length().
    QChar& operator[](int index);
    QChar operator[](int index) const;

    operator QString&() { return Texto; }
    operator const QString&() const { return Texto; }

    // The text in the ANSI code page, NUL-terminated; characters the code
    // page lacks become "?". The pointer stays valid until the text changes
    // or the object is destroyed.
    char* CString();
    int Length() const { return static_cast<int>(Texto.size()); }

    TvxString& Delete(int index, int count);
    TvxString& Insert(const QString& text, int index);
    void Replace(QString oldText, QString newText);
    void ReplaceAll(QString oldText, QString newText);
    void Enche(int size, int fill, char side);
    void EncheExato(int size, int fill, char side);

    int Pos(const QString& sub) const;
    int ProcuraPartirDe(QString sub, int start) const;
    bool eInteiroOuNumero(char kind) const;
    bool eInteiro() const { return eInteiroOuNumero('i'); }
    bool eNumero() const { return eInteiroOuNumero('n'); }
    TvxString Trim() const;
    TvxString LowerCase() const;
    TvxString UpperCase() const;
    TvxString Capitalize() const;
    TvxString operator+(const QString& text) const;
    TvxString SubString(int index, int count) const;
    TvxString Left(int n) const;
    TvxString Right(int n) const;

    QString Texto;

private:
    // The last CString() result and the text it was made from.
    QString ansiSource_;
    std::string ansi_;
};
