#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

LoopbackHttp::LoopbackHttp(Mode mode) : mode_(mode)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        // With listener_ at -1 Ready() is false and no thread is started, so the destructor has
        // nothing to join.
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
}

LoopbackHttp::~LoopbackHttp()
{
    // Loop polls with a 50 ms timeout, so it sees stop_ within that time once the current answer
    // is done.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Connections held in silent mode are closed only here, so their clients wait until the server
    // is destroyed.
    for (int connection : held_)
        ::close(connection);
    if (listener_ >= 0)
        ::close(listener_);
    SSL_CTX_free(tls_);
}

bool LoopbackHttp::UseTls(const QString& certificatePem, const QString& keyPem)
{
    // The new context is fully loaded before the lock is taken, so a bad certificate or key leaves
    // the earlier setting in place.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context ||
        SSL_CTX_use_certificate_chain_file(context, certificatePem.toLocal8Bit().constData()) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(context, keyPem.toLocal8Bit().constData(), SSL_FILETYPE_PEM) !=
            1) {
        SSL_CTX_free(context);
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    SSL_CTX_free(tls_);
    tls_ = context;
    return true;
}

long LoopbackHttp::Receive(int connection, char* buffer, int size)
{
    // Under TLS there is no poll; the SO_RCVTIMEO that Loop sets on the socket bounds the wait
    // instead.
    if (session_)
        return SSL_read(session_, buffer, size);
    pollfd wait{connection, POLLIN, 0};
    // A timeout after two seconds or a poll error yields -1, which Answer treats as the end of the
    // request.
    if (::poll(&wait, 1, 2000) <= 0)
        return -1;
    return ::recv(connection, buffer, static_cast<size_t>(size), 0);
}

bool LoopbackHttp::Send(int connection, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const long written =
            session_ ? SSL_write(session_, bytes.constData() + sent, int(bytes.size() - sent))
                     : ::send(connection, bytes.constData() + sent,
                              static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

QString LoopbackHttp::Url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(path);
}

void LoopbackHttp::Put(const QString& path, const QByteArray& body)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    bodies_.insert(path, body);
}

void LoopbackHttp::SetHandler(Handler handler)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

QByteArray LoopbackHttp::LastHeaders()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return lastHeaders_;
}

void LoopbackHttp::Loop()
{
    while (!stop_) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        // Counted on accept, so silent connections and failed handshakes count as requests too.
        ++requests_;
        if (mode_ == Mode::Silent) {
            held_.push_back(connection);
            continue;
        }
        SSL_CTX* tls = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            tls = tls_;
        }
        if (tls) {
            // A client that refuses the certificate ends the handshake; a
            // silent one is given up after two seconds.
            const timeval limit{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            session_ = SSL_new(tls);
            if (session_ && SSL_set_fd(session_, connection) == 1 && SSL_accept(session_) == 1) {
                Answer(connection);
                SSL_shutdown(session_);
            }
            SSL_free(session_);
            session_ = nullptr;
        } else {
            Answer(connection);
        }
        ::close(connection);
    }
}

void LoopbackHttp::Answer(int connection)
{
    QByteArray request;
    // Reads until the blank line that ends the headers, up to about 8 KiB; a failed or timed-out
    // read drops the connection without an answer.
    while (!request.contains("\r\n\r\n") && request.size() < 8192) {
        char buffer[1024];
        const long read = Receive(connection, buffer, sizeof buffer);
        if (read <= 0)
            return;
        request.append(buffer, static_cast<qsizetype>(read));
    }
    const qsizetype headerEnd = request.indexOf("\r\n\r\n") + 4;
    const QByteArray headers = request.left(headerEnd);
    qsizetype length = 0;
    for (const QByteArray& line : headers.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // Reads the body until Content-Length bytes follow the headers, capped at 1 MiB overall. For
    // example, headers ending at byte 120 and a length of 300 read until the request is 420 bytes.
    while (request.size() < headerEnd + length && request.size() < (qsizetype(1) << 20)) {
        char buffer[4096];
        const long read = Receive(connection, buffer, sizeof buffer);
        if (read <= 0)
            return;
        request.append(buffer, static_cast<qsizetype>(read));
    }
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    QByteArray body;
    QByteArray type = "application/pkix-crl";
    int status = 404;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The handler runs under mutex_, so it must not call Put, SetHandler or LastHeaders. A
        // GET, or a POST with no handler, is answered from bodies_ or with 404.
        if (words.value(0) == "POST" && handler_) {
            lastHeaders_ = headers;
            const Reply reply = handler_(path, request.mid(headerEnd, length));
            status = reply.status;
            body = reply.body;
            type = "application/timestamp-reply";
        } else if (bodies_.contains(path)) {
            status = 200;
            body = bodies_.value(path);
        }
    }
    QByteArray response =
        "HTTP/1.0 " + QByteArray::number(status) + (status == 200 ? " OK\r\n" : " Error\r\n");
    response += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
    Send(connection, response);
}
