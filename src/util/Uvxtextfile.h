#pragma once

#include <QString>

#include <cstdio>

// A line-oriented text file on the C library's buffered streams, opened with a
// standard fopen mode. The file holds 8-bit text in Windows-1252; lines end
// with LF, and a CR before the LF is dropped on reading, so files with CR LF
// line ends read the same. Errors are raised as Exception, in Portuguese.
class TvxTextFile
{
public:
    // Opens the file at once; a failure leaves the constructor.
    TvxTextFile(const QString& fileName, const QString& mode);
    // Closes the file; a failure to close is swallowed.
    ~TvxTextFile();

    TvxTextFile(const TvxTextFile&) = delete;
    TvxTextFile& operator=(const TvxTextFile&) = delete;

    // Opens FileName with Mode. A stream still open is closed first.
    void Open();
    // Closes the stream. Closing again does nothing; after Close every
    // operation but Open raises an error.
    void Close();

    // True once a read has run into the end of the file.
    bool Eof();
    // The next line without its line end; an empty text at the end of the file.
    QString ReadLn();
    // Writes text, then a line end when newLine is true.
    void WriteLn(const QString& text, bool newLine);

    bool CanWriteInTheFile() const;
    bool CanReadFromFile() const;

    // The number of ReadLn calls from the current position until Eof turns
    // true; then rewinds to the start.
    int GetLineNumbers();
    // Rewinds to the start of the file and sets the line count to 0.
    void Reset();

    // Lines read or written since construction or the last Reset.
    int GetLineCount() const { return LineCount; }

    // Takes the first field off line, up to the first separator, and leaves
    // in line the text after that separator (nothing when there was none).
    // The separator is a Windows-1252 character.
    static QString GetFieldValueFromFile(QString& line, char separator);

private:
    FILE* OpenStream() const;
    void RequireOpen() const;

    FILE* Stream = nullptr;
    QString FileName;
    QString Mode;
    int LineCount = 0;
};
