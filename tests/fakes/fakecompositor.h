#pragma once
// A Wayland compositor of a few lines on a real socket, speaking the wire
// protocol itself, for the questions asked of a compositor before anything
// is shown: it answers a round trip and announces its globals, or takes the
// connection and keeps silent, or keeps sending other events and never the
// answer, or hangs up at once. One client at a time, served from a thread
// of its own; everything is closed and the socket removed when it goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::testing {

class FakeCompositor {
public:
    enum class Manner {
        Answers,             // answers, with a compositor, shared memory and a seat
        AnswersWithOverlay,  // the same and the layer shell
        Silent,              // takes the connection into its backlog, never reads nor writes
        Chatters,            // announces globals without end, never answers the round trip
        HangsUp,             // takes the connection and closes it at once
    };

    FakeCompositor(const QString& path, Manner manner) : m_path(QFile::encodeName(path)), m_manner(manner) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        m_listening = m_listener >= 0 &&
                      ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_listener, 4) == 0 && ::pipe2(m_stop, O_CLOEXEC) == 0;
        if (m_listening && m_manner != Manner::Silent) m_thread = std::thread([this] { serve(); });
    }
    ~FakeCompositor() { stop(); }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool listening() const { return m_listening; }
    // Ends the service: a client still connected sees the connection close.
    void stop() {
        if (m_stop[1] >= 0) {
            const char byte = 0;
            EXPECT_EQ(::write(m_stop[1], &byte, 1), 1);
        }
        if (m_thread.joinable()) m_thread.join();
        for (int* fd : {&m_stop[0], &m_stop[1], &m_listener}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        if (!m_path.isEmpty()) ::unlink(m_path.constData());
        m_path.clear();
    }

private:
    struct Global {
        const char* interface;
        uint32_t version;
    };

    // One event: the object, the opcode and the arguments, each a word or
    // a string as the wire protocol lays them out.
    class Event {
    public:
        Event(uint32_t object, uint16_t opcode) : m_words{object, opcode} {}
        Event& word(uint32_t w) {
            m_words.push_back(w);
            return *this;
        }
        Event& string(const char* s) {
            const uint32_t length = uint32_t(std::strlen(s) + 1);
            m_words.push_back(length);
            std::vector<uint32_t> padded((length + 3) / 4, 0);
            std::memcpy(padded.data(), s, length);
            m_words.insert(m_words.end(), padded.begin(), padded.end());
            return *this;
        }
        QByteArray bytes() const {
            std::vector<uint32_t> w = m_words;
            w[1] |= uint32_t(w.size() * 4) << 16;
            return QByteArray(reinterpret_cast<const char*>(w.data()), qsizetype(w.size() * 4));
        }

    private:
        std::vector<uint32_t> m_words;
    };

    bool stopped() const {
        pollfd p{m_stop[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // Waits for `fd` to become ready for `events` or for the end of the
    // service; whether it did.
    bool await(int fd, short events) const {
        pollfd p[2] = {{fd, events, 0}, {m_stop[0], POLLIN, 0}};
        while (::poll(p, 2, -1) < 0 && errno == EINTR) {
        }
        return (p[1].revents & POLLIN) == 0 && p[0].revents != 0;
    }

    bool send(int fd, const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            if (!await(fd, POLLOUT)) return false;
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    std::vector<Global> globals() const {
        std::vector<Global> g{{"wl_compositor", 4}, {"wl_shm", 1}, {"wl_seat", 5}};
        if (m_manner == Manner::AnswersWithOverlay) g.push_back({"zwlr_layer_shell_v1", 3});
        return g;
    }

    void serve() {
        while (await(m_listener, POLLIN)) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (m_manner != Manner::HangsUp) converse(client);
            ::close(client);
        }
    }

    // Reads the client's requests and answers those on the display object:
    // get_registry with the globals, sync with done (or, chattering, with
    // globals for ever).
    void converse(int client) {
        QByteArray in;
        uint32_t serial = 1;
        while (await(client, POLLIN)) {
            char chunk[4096];
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            in.append(chunk, n);
            while (in.size() >= 8) {
                uint32_t head[3] = {};
                std::memcpy(head, in.constData(), std::min<size_t>(12, size_t(in.size())));
                const qsizetype size = qsizetype(head[1] >> 16);
                if (size < 8 || in.size() < size) break;
                const uint16_t opcode = uint16_t(head[1] & 0xffff);
                in.remove(0, size);
                if (head[0] != 1) continue;  // requests on other objects need no answer here
                const uint32_t created = head[2];
                if (opcode == 1) {  // get_registry
                    m_registry = created;
                    uint32_t name = 1;
                    for (const Global& g : globals())
                        if (!send(client,
                                  Event(created, 0).word(name++).string(g.interface).word(g.version).bytes()))
                            return;
                } else if (opcode == 0) {  // sync
                    if (m_manner == Manner::Chatters) {
                        chatter(client);
                        return;
                    }
                    if (!send(client,
                              Event(created, 0).word(serial++).bytes() + Event(1, 1).word(created).bytes()))
                        return;
                }
            }
        }
    }

    // Other events, as fast as the client takes them, until it goes: in
    // batches that keep its socket full, so that it always has more to read
    // whenever it looks. The socket's buffer is made as large as this
    // process may make it (root may go over the system's limit), so that a
    // moment in which this thread gets no processor does not let the
    // client's socket run dry.
    void chatter(int client) {
        int size = 64 << 20;
        if (::setsockopt(client, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        QByteArray batch;
        for (uint32_t name = 100; batch.size() < 65536; ++name)
            batch += Event(m_registry, 0).word(name).string("velmora_chatter").word(1).bytes();
        while (!stopped() && send(client, batch)) {
        }
    }

    QByteArray m_path;
    Manner m_manner;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    bool m_listening = false;
    uint32_t m_registry = 0;
    std::thread m_thread;
};

}  // namespace velmora::testing
