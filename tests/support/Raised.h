#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <utility>

// What MessageOf gives when the call raised nothing.
inline const QString kNoException = QStringLiteral("<no exception>");

// The message of the Exception that call raised, or kNoException.
template <typename Call> QString MessageOf(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const Exception& error) {
        return error.Message();
    }
    return kNoException;
}
