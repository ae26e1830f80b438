#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The run-time library's exception classes: a message in a QString, given to
// what() in UTF-8.
class Exception : public std::exception
{
public:
    explicit Exception(const QString& message = QString());

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override;

private:
    QString message_;
    QByteArray utf8_;
};

// A text that is not a number, or a number that does not fit its type.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A position or index outside its range.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// The silent abort: ends the running user-interface operation without a message.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

[[noreturn]] void Abort();
