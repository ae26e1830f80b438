#pragma once

#include <QDate>

#include <cstdint>

// Dates as the run-time library handles them, on QDate.

// The run-time library's time-stamp record.
struct SqlTimeStamp
{
    std::int16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fractions = 0;

    bool operator==(const SqlTimeStamp&) const = default;
};

// The date with this year, month and day. A date that does not exist, or a
// year outside 1 to 9999, raises EConvertError.
QDate EncodeDate(int year, int month, int day);

// The date as a time stamp at midnight. An invalid date, or one outside the
// years 1 to 9999, raises EConvertError.
SqlTimeStamp DateTimeToSQLTimeStamp(const QDate& date);
