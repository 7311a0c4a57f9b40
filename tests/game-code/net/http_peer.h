// A small HTTP server on 127.0.0.1 for the trophy sender's tests: it answers
// every request with one configured reply, or misbehaves as a hostile or
// broken server would (silent, endless, dripping, closing early, a head
// without end).  It never listens beyond the loopback address.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace velmo::test {

class HttpPeer {
public:
    enum class Manner {
        Whole,      // the reply, then the connection closes
        Chunked,    // the reply's body in two chunks, then the close
        Unsized,    // the reply without a length, ended by the close
        Silent,     // the connection stays open without a word
        Endless,    // a head without a length, then body bytes for ever
        Drip,       // the reply one byte at a time, 50 bytes a second
        EarlyClose, // the head and half the announced body, then the close
        HeadClose,  // the status line and part of a field, then the close
        Raw,        // the body as the whole reply, head and all, then the close
        HugeHead,   // a head whose one field never ends
    };

    struct Reply {
        int status = 200;
        std::string body;
        Manner manner = Manner::Whole;
    };

    explicit HttpPeer(Reply reply)
        : reply_(std::move(reply))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            const int error = errno;
            if (listener_ >= 0)
                close(listener_);
            throw std::system_error(error, std::generic_category(), "the test's HTTP peer cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~HttpPeer()
    {
        stop_ = true;
        thread_.join();
        for (const int connection : held_)
            close(connection);
        close(listener_);
    }

    unsigned short Port() const { return port_; }

    void SetReply(Reply reply)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }

    int Connections() const { return connections_; }

    // Bytes sent in the misbehaving manners so far.
    std::size_t BytesSent() const { return bytes_sent_; }

    // Every request received so far, head and body as sent.
    std::vector<std::string> Requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A loopback port on which nothing listens.
    static unsigned short ClosedPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        const bool found = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        const int error = errno;
        if (probe >= 0)
            close(probe);
        // Port 0 would send the client to its default port instead.
        if (!found || address.sin_port == 0)
            throw std::system_error(error, std::generic_category(), "no free loopback port for the test");
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in LoopbackAddress(unsigned short port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    bool WaitReadable(int socket_handle)
    {
        pollfd entry{socket_handle, POLLIN, 0};
        while (!stop_) {
            if (poll(&entry, 1, 10) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        while (WaitReadable(listener_)) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++connections_;
            const std::string request = ReadRequest(connection);
            Reply reply;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
                reply = reply_;
            }
            if (reply.manner == Manner::Silent) {
                held_.push_back(connection);
                continue;
            }
            Answer(connection, reply);
            close(connection);
        }
    }

    void Answer(int connection, const Reply& reply)
    {
        const std::string status_line = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n";
        const std::string response = status_line + "Content-Length: " + std::to_string(reply.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + reply.body;
        switch (reply.manner) {
        case Manner::Whole:
            SendAll(connection, response);
            return;
        case Manner::Chunked: {
            const std::size_t half = reply.body.size() / 2;
            std::ostringstream chunks;
            chunks << status_line << "Transfer-Encoding: chunked\r\n\r\n" << std::hex << half << "\r\n"
                   << reply.body.substr(0, half) << "\r\n"
                   << reply.body.size() - half << "\r\n"
                   << reply.body.substr(half) << "\r\n0\r\n\r\n";
            SendAll(connection, chunks.str());
            return;
        }
        case Manner::Unsized:
            SendAll(connection, status_line + "\r\n" + reply.body);
            return;
        case Manner::EarlyClose:
            SendAll(connection, response.substr(0, response.size() - reply.body.size() / 2));
            return;
        case Manner::HeadClose:
            SendAll(connection, status_line + "Content-Len");
            return;
        case Manner::Raw:
            SendAll(connection, reply.body);
            return;
        case Manner::Endless:
            if (SendAll(connection, status_line + "\r\n"))
                while (SendAll(connection, std::string(4096, 'x'))) {
                }
            return;
        case Manner::HugeHead:
            if (SendAll(connection, status_line + "X-Padding: "))
                while (SendAll(connection, std::string(4096, 'p'))) {
                }
            return;
        case Manner::Drip:
            for (std::size_t i = 0; !stop_; i = (i + 1) % response.size()) {
                if (!SendAll(connection, response.substr(i, 1)))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        case Manner::Silent:
            return;
        }
    }

    // Sends `data` while the client takes it; false once it has gone (or the
    // peer stops).
    bool SendAll(int connection, const std::string& data)
    {
        std::size_t offset = 0;
        while (offset < data.size() && !stop_) {
            pollfd entry{connection, POLLOUT, 0};
            if (poll(&entry, 1, 10) <= 0)
                continue;
            if ((entry.revents & (POLLERR | POLLHUP)) != 0)
                return false;
            const ssize_t sent = send(connection, data.data() + offset, data.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (sent > 0) {
                offset += static_cast<std::size_t>(sent);
                bytes_sent_ += static_cast<std::size_t>(sent);
            }
        }
        return offset == data.size();
    }

    // The head up to its blank line, then as many body bytes as it announces.
    std::string ReadRequest(int connection)
    {
        std::string request;
        std::size_t wanted = std::string::npos;
        char buffer[4096];
        while (request.size() < wanted && WaitReadable(connection)) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
            const std::size_t head_end = request.find("\r\n\r\n");
            if (head_end != std::string::npos && wanted == std::string::npos) {
                // Field names are case-insensitive; the client writes them in lower case.
                std::string head = request.substr(0, head_end);
                for (char& c : head)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::size_t field = head.find("content-length: ");
                const std::size_t length =
                    field != std::string::npos ? std::strtoul(head.c_str() + field + 16, nullptr, 10) : 0;
                wanted = head_end + 4 + length;
            }
        }
        return request;
    }

    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<std::size_t> bytes_sent_{0};
    mutable std::mutex mutex_;
    Reply reply_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
    std::thread thread_;
};

} // namespace velmo::test
