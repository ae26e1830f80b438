/*
 * Reads one secret line from standard input with echo turned off. EchoOff saves the terminal or
 * console mode when it is constructed and restores it when it is destroyed. Read scopes it around
 * the prompt and the read, then trims the line ending and wipes the buffer.
 */
#include "app/SecretInput.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#endif

namespace SecretInput {

namespace {

// Standard input's echo turned off while it lives, when it is a terminal.
class EchoOff
{
public:
    EchoOff()
    {
#ifdef Q_OS_WIN
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        // GetConsoleMode fails when input is not a console, for example a pipe, and then nothing
        // is changed or restored.
        terminal_ = GetConsoleMode(input_, &saved_) != 0;
        if (terminal_)
            SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
#else
        // Only a terminal has terminal attributes.
        terminal_ = tcgetattr(0, &saved_) == 0;
        if (terminal_) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(0, TCSANOW, &quiet);
        }
#endif
    }
    ~EchoOff()
    {
#ifdef Q_OS_WIN
        if (terminal_)
            SetConsoleMode(input_, saved_);
#else
        if (terminal_)
            tcsetattr(0, TCSANOW, &saved_);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool Terminal() const
    {
        return terminal_;
    }

private:
    bool terminal_ = false;
#ifdef Q_OS_WIN
    HANDLE input_ = nullptr;
    DWORD saved_ = 0;
#else
    termios saved_{};
#endif
};

} // namespace

QByteArray Read(const QString& prompt)
{
    // Input longer than 1023 characters is cut off; fgets leaves the rest unread.
    char line[1024];
    bool read = false;
    {
        const EchoOff echoOff;
        if (echoOff.Terminal()) {
            // The prompt is written to stderr, and only at a terminal, so stdout is not affected.
            std::fputs(prompt.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        }
        read = std::fgets(line, sizeof line, stdin) != nullptr;
        // Prints the newline that the user's Enter did not echo.
        if (echoOff.Terminal())
            std::fputs("\n", stderr);
    }
    QByteArray secret;
    if (read) {
        std::size_t length = std::strlen(line);
        // Both \n and \r are stripped from the end, so "abc\r\n" yields "abc".
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        secret = QByteArray(line, static_cast<qsizetype>(length));
    }
    // The whole buffer is wiped whether or not a line was read, leaving only the returned copy.
    OPENSSL_cleanse(line, sizeof line);
    return secret;
}

} // namespace SecretInput
