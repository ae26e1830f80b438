#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A tiny HTTP server on 127.0.0.1 for the length of a test: it serves the
// bodies it is given (HTTP/1.0, one request a connection), answers POSTs
// through a handler (over TLS when told), or, silent, accepts connections and never answers.
// Stopped and joined on destruction.
class LoopbackHttp
{
public:
    enum class Mode
    {
        Serve,
        Silent,
    };

    explicit LoopbackHttp(Mode mode = Mode::Serve);
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    bool Ready() const { return listener_ >= 0; }
    QString Url(const QString& path) const;
    // From now on, HTTPS with this certificate and key (PEM files).
    bool UseTls(const QString& certificatePem, const QString& keyPem);

    // What GET `path` answers from now on (404 for a path not given).
    void Put(const QString& path, const QByteArray& body);
    // The requests received so far.
    int Requests() const { return requests_; }

    // What a POST is answered with, from its path and body.
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };
    using Handler = std::function<Reply(const QString& path, const QByteArray& body)>;
    void SetHandler(Handler handler);
    // The header lines of the last POST.
    QByteArray LastHeaders();

private:
    void Loop();
    void Answer(int connection);
    // Reads or writes through TLS when it is on, plainly otherwise.
    long Receive(int connection, char* buffer, int size);
    bool Send(int connection, const QByteArray& bytes);

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    QMap<QString, QByteArray> bodies_;
    Handler handler_;
    QByteArray lastHeaders_;
    std::vector<int> held_; // silent: connections left unanswered
    struct ssl_ctx_st* tls_ = nullptr;
    struct ssl_st* session_ = nullptr; // the connection being answered, under TLS
    std::thread thread_;
};
