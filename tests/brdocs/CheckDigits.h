#pragma once

#include <array>
#include <vector>

// The check digits by the published rules, written apart from the code under
// test.

// The CPF check digits by the published rule in its other common form: each
// digit is (sum of the digits weighted 1, 2, 3... from the left) mod 11, with
// 10 written as 0.
inline std::array<int, 2> CpfCheckDigits(const std::vector<int>& base)
{
    int first = 0;
    for (int i = 0; i < 9; ++i)
        first += (i + 1) * base[i];
    first = first % 11 % 10;
    int second = 0;
    for (int i = 0; i < 9; ++i)
        second += i * base[i];
    second += 9 * first;
    second = second % 11 % 10;
    return {first, second};
}

// One CNPJ check digit by the published rule: the digits weighted 2, 3, ...
// 9, 2, 3... from the right, r = sum mod 11, 0 when r < 2, else 11 - r.
inline int CnpjCheckDigit(const std::vector<int>& digits)
{
    int sum = 0;
    int weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += *it * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

inline std::array<int, 2> CnpjCheckDigits(const std::vector<int>& base)
{
    std::vector<int> withFirst = base;
    withFirst.push_back(CnpjCheckDigit(base));
    return {withFirst.back(), CnpjCheckDigit(withFirst)};
}
