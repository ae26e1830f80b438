#pragma once

#include "rtl/Exceptions.h"

// What went wrong with an archive or one of its entries, so that callers
// can tell the failures apart without reading the message.
enum class ZipFailure
{
    Damaged,    // the archive or the entry does not hold together
    Incomplete, // the stored bytes end before the data does
    WrongPassword,
    Missing,     // no entry of that name
    Unsupported, // a compression or encryption method the archiver lacks
    TooLarge,
    Ambiguous, // more than one entry of that name, compared without regard to case
};

// An archiver failure: the message for the user, and its cause.
class EZipError : public Exception
{
public:
    EZipError(ZipFailure cause, const QString& message) : Exception(message), cause_(cause) {}

    ZipFailure Cause() const noexcept { return cause_; }

private:
    ZipFailure cause_;
};
