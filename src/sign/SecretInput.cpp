/*
 * Reads one secret line from standard input, hiding the typed characters when input is a terminal
 * and wiping the local buffer before returning.
 */
#include "sign/SecretInput.h"

#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <termios.h>

namespace SecretInput {

QByteArray Read(const QString& prompt)
{
    termios saved{};
    // Only a terminal has terminal attributes.
    const bool terminal = tcgetattr(0, &saved) == 0;
    // The prompt is shown only on a terminal, so piped input is read without any prompt text.
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed before the prompt, so it cannot end up in the
        // secret.
        tcsetattr(0, TCSAFLUSH, &quiet);
    }
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (terminal) {
        // Echo is restored before anything else; the newline stands in for the Enter key, which
        // was not echoed.
        tcsetattr(0, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    QByteArray secret;
    // On end of input the secret stays a null QByteArray, which the PIN callback in SignCommand
    // treats as giving up.
    if (read) {
        std::size_t length = std::strlen(line);
        // Trailing CR and LF are both stripped, so "abc\r\n" yields the 3 bytes "abc".
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        secret = QByteArray(line, static_cast<qsizetype>(length));
    }
    OPENSSL_cleanse(line, sizeof line);
    return secret;
}

} // namespace SecretInput
