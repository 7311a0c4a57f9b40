#include "net/trophy_sender.h"

#include "net/request_encoding.h"

#include <SFML/Network/Http.hpp>
#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpSocket.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace net {
namespace {

const char* const result_names[] = {
    "SUCCESS",       "NEEDAUTHENTICATION", "WRONGPASSWORD", "NOCONNECTION", "NOTACCEPTED",
    "INVALIDDATA",   "SOCKETNOTCREATED",   "SYSTEMERROR",   "TIMEOUT",      "UNKNOWN",
};

// The reply text is read from a buffer of this size.
constexpr std::size_t reply_buffer = 512;
// More digits than this cannot be a known code.
constexpr std::size_t max_code_digits = 9;
// A whole reply, head and body, longer than this is not the trophy server's
// short answer: the exchange ends there as a system error, so a server that
// talks without end costs no more than this.
constexpr std::size_t max_reply_bytes = 8192;
// While it waits for the server, the worker looks at its deadline and at its
// owner's giving up this often.
constexpr std::chrono::milliseconds wait_slice{20};
constexpr unsigned short default_http_port = 80;
// No submission waits longer than this.
constexpr float longest_timeout_seconds = 24.0f * 60.0f * 60.0f;

int ToInt(TrophySendResult result)
{
    return static_cast<int>(result);
}

bool IsKnownCode(long long code)
{
    return code >= ToInt(TrophySendResult::Success) && code <= ToInt(TrophySendResult::Timeout);
}

// Reads "CODE=<n>" and an optional "&URL=<address>" from the start of `text`.
bool ParseReplyText(const std::string& text, TrophyReply& reply)
{
    static const std::string code_key = "CODE=";
    static const std::string url_key = "&URL=";
    if (text.compare(0, code_key.size(), code_key) != 0)
        return false;
    std::size_t i = code_key.size();
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    const std::size_t digits_begin = i;
    long long code = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (i - digits_begin < max_code_digits)
            code = code * 10 + (text[i] - '0');
        else
            code = -1;
        ++i;
    }
    if (i == digits_begin)
        return false;
    if (negative && code > 0)
        code = -code;
    reply.result = IsKnownCode(code) ? static_cast<int>(code) : ToInt(TrophySendResult::Unknown);
    if (text.compare(i, url_key.size(), url_key) == 0) {
        i += url_key.size();
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        reply.address = text.substr(i, end - i);
    }
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads a run of digits in `base` at `text[i]` into `value`; false when there
// is none or the number does not fit in `limit`.
bool ReadNumber(const std::string& text, std::size_t& i, int base, std::size_t limit, std::size_t& value)
{
    const std::size_t begin = i;
    value = 0;
    for (; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        const int digit = std::isdigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
        if (digit < 0)
            break;
        value = value * static_cast<std::size_t>(base) + static_cast<std::size_t>(digit);
        if (value > limit)
            return false;
    }
    return i > begin;
}

enum class ReplyState { Incomplete, Complete, Broken };

// Takes a chunked body apart; Incomplete until its last (empty) chunk.
ReplyState ReadChunkedBody(const std::string& raw, std::size_t i, std::string& body)
{
    body.clear();
    for (;;) {
        std::size_t size = 0;
        const std::size_t line_end = raw.find("\r\n", i);
        if (line_end == std::string::npos)
            return ReplyState::Incomplete;
        if (!ReadNumber(raw, i, 16, max_reply_bytes, size))
            return ReplyState::Broken;
        i = line_end + 2;
        if (size == 0)
            return ReplyState::Complete;
        if (raw.size() < i + size + 2)
            return ReplyState::Incomplete;
        if (raw.compare(i + size, 2, "\r\n") != 0)
            return ReplyState::Broken;
        body.append(raw, i, size);
        i += size + 2;
    }
}

// Reads the status and body of the HTTP reply received so far in `raw`;
// `closed` says the server has ended the connection, so nothing more comes.
ReplyState ReadHttpReply(const std::string& raw, bool closed, int& status, std::string& body)
{
    const ReplyState waiting = closed ? ReplyState::Broken : ReplyState::Incomplete;
    const std::size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return waiting;
    // The status is the number after the version on the first line.
    static const std::string version = "HTTP/";
    std::size_t i = raw.find(' ');
    std::size_t code = 0;
    if (raw.compare(0, version.size(), version) != 0 || i > raw.find("\r\n") || !ReadNumber(raw, ++i, 10, 999, code))
        return ReplyState::Broken;
    status = static_cast<int>(code);

    const std::string head = Lower(raw.substr(0, head_end + 2));
    static const std::string length_field = "\r\ncontent-length:";
    static const std::string encoding_field = "\r\ntransfer-encoding:";
    const std::size_t encoding = head.find(encoding_field);
    const std::size_t body_begin = head_end + 4;
    if (encoding != std::string::npos &&
        head.substr(encoding, head.find("\r\n", encoding + 2) - encoding).find("chunked") != std::string::npos) {
        const ReplyState state = ReadChunkedBody(raw, body_begin, body);
        return state == ReplyState::Incomplete ? waiting : state;
    }
    std::size_t length = raw.size() - body_begin;
    std::size_t field = head.find(length_field);
    if (field != std::string::npos) {
        field += length_field.size();
        while (field < head.size() && head[field] == ' ')
            ++field;
        if (!ReadNumber(head, field, 10, max_reply_bytes, length))
            return ReplyState::Broken;
        if (raw.size() - body_begin < length)
            return waiting;
    } else if (!closed) {
        return ReplyState::Incomplete;
    }
    body = raw.substr(body_begin, length);
    return ReplyState::Complete;
}

// The request as the trophy server expects it: a form post over HTTP/1.1
// that the server closes after its answer.
std::string BuildHttpRequest(const TrophyServer& server, const std::string& document)
{
    const std::string path = server.path.empty() || server.path[0] != '/' ? "/" + server.path : server.path;
    return "POST " + path +
           " HTTP/1.1\r\n"
           "accept: */*\r\n"
           "connection: close\r\n"
           "content-length: " +
           std::to_string(document.size()) +
           "\r\n"
           "content-type: application/x-www-form-urlencoded\r\n"
           "host: " +
           server.host + "\r\n\r\n" + document;
}

void StartThread(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

} // namespace

const char* TrophySendResultName(int result)
{
    if (result < 0 || result > ToInt(TrophySendResult::Unknown))
        return result_names[ToInt(TrophySendResult::Unknown)];
    return result_names[result];
}

TrophyReply InterpretReply(int status, const std::string& body)
{
    TrophyReply reply;
    if (status == sf::Http::Response::ConnectionFailed) {
        reply.result = ToInt(TrophySendResult::NoConnection);
        return reply;
    }
    const std::size_t line_feed = body.find('\n');
    std::string text = line_feed == std::string::npos ? body : body.substr(line_feed + 1);
    if (text.size() > reply_buffer - 1)
        text.resize(reply_buffer - 1);
    if (status != sf::Http::Response::Ok || !ParseReplyText(text, reply))
        reply = TrophyReply{ToInt(TrophySendResult::SystemError), std::string()};
    return reply;
}

// One submission.  The worker holds it as long as it runs, so an owner that
// gave up on it (timeout, destruction) leaves it behind safely; the worker
// sees that and closes its socket and ends soon after.
struct TrophySender::Run {
    Run(const TrophyData& data, const TrophyServer& server, ISendLog* log,
        std::chrono::steady_clock::time_point deadline)
        : data(data), server(server), deadline(deadline), log(log)
    {
    }

    void Log(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(log_mutex);
        if (log != nullptr)
            log->Write(text);
    }

    // Writes the result and address, then publishes them with the state.
    void Publish(const TrophyReply& reply)
    {
        result = reply.result;
        address = reply.address;
        state.store(2, std::memory_order_release);
    }

    void Work()
    {
        state.store(1, std::memory_order_relaxed);
        std::string document = BuildRequestDocument(data);
        Log("\n----DATA-BEGIN" + std::string(45, '-') + "\n");
        Log(document);
        Log("\n----DATA-END" + std::string(47, '-') + "\n");
        if (!EncodeRequest(document, server.table)) {
            Log("Can't generate or crypt data.\n");
            Publish(TrophyReply{ToInt(TrophySendResult::InvalidData), std::string()});
            return;
        }

        const std::string request = BuildHttpRequest(server, document);
        int status = sf::Http::Response::ConnectionFailed;
        std::string body;
        const ExchangeEnd end = Exchange(request, status, body);
        if (end == ExchangeEnd::Abandoned)
            return;
        if (end == ExchangeEnd::Late) {
            Log("Trophy server did not answer in time.\n");
            Publish(TrophyReply{ToInt(TrophySendResult::Timeout), std::string()});
            return;
        }
        if (end == ExchangeEnd::TooLong)
            Log("Trophy server's reply is longer than " + std::to_string(max_reply_bytes) + " bytes.\n");
        Log("\nserver return(status): " + std::to_string(status) + "\nserver message(body): " + body + "\n");
        Publish(InterpretReply(status, body));
    }

    enum class ExchangeEnd { Ended, TooLong, Late, Abandoned };

    // Time left before the worker's own deadline, zero when it has passed.
    std::chrono::steady_clock::duration Remaining() const
    {
        return std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    }

    // Posts `request` and reads the reply within the deadline and the byte
    // cap.  `status` keeps ConnectionFailed when no connection was made or the
    // request could not be sent, and becomes InvalidResponse for a reply that
    // is not HTTP, ends early or is too long.
    ExchangeEnd Exchange(const std::string& request, int& status, std::string& body)
    {
        // SFML blocks for good on a connect without a timeout: never hand it zero.
        const auto connect_time = std::chrono::duration_cast<std::chrono::microseconds>(Remaining());
        if (connect_time.count() <= 0)
            return ExchangeEnd::Late;
        const sf::IpAddress address(server.host);
        sf::TcpSocket socket;
        if (address == sf::IpAddress::None ||
            socket.connect(address, server.port == 0 ? default_http_port : server.port,
                           sf::microseconds(connect_time.count())) != sf::Socket::Done)
            return abandoned ? ExchangeEnd::Abandoned
                             : (Remaining().count() == 0 ? ExchangeEnd::Late : ExchangeEnd::Ended);

        // From here on nothing blocks: every wait is a slice after which the
        // deadline and the owner are looked at again.
        socket.setBlocking(false);
        sf::SocketSelector selector;
        selector.add(socket);
        std::size_t offset = 0;
        std::string raw;
        for (;;) {
            if (abandoned)
                return ExchangeEnd::Abandoned;
            if (Remaining().count() == 0)
                return ExchangeEnd::Late;
            if (offset < request.size()) {
                std::size_t sent = 0;
                const sf::Socket::Status sending = socket.send(request.data() + offset, request.size() - offset, sent);
                offset += sent;
                if (sending == sf::Socket::Error || sending == sf::Socket::Disconnected)
                    return ExchangeEnd::Ended;
                if (offset < request.size())
                    std::this_thread::sleep_for(wait_slice);
                continue;
            }
            if (!selector.wait(sf::milliseconds(static_cast<sf::Int32>(wait_slice.count()))))
                continue;
            char buffer[1024];
            std::size_t received = 0;
            const sf::Socket::Status receiving = socket.receive(buffer, sizeof buffer, received);
            if (receiving == sf::Socket::NotReady)
                continue;
            raw.append(buffer, received);
            status = sf::Http::Response::InvalidResponse;
            if (raw.size() > max_reply_bytes)
                return ExchangeEnd::TooLong;
            int read_status = 0;
            const ReplyState state = ReadHttpReply(raw, receiving != sf::Socket::Done, read_status, body);
            if (state == ReplyState::Complete)
                status = read_status;
            if (state != ReplyState::Incomplete) {
                if (state == ReplyState::Broken)
                    body.clear();
                return ExchangeEnd::Ended;
            }
        }
    }

    const TrophyData data;
    const TrophyServer server;
    const std::chrono::steady_clock::time_point deadline;
    // Set by the owner when it gives up on the run; the worker then ends
    // within a wait slice (or, while connecting, at its deadline).
    std::atomic<bool> abandoned{false};

    std::mutex log_mutex;
    ISendLog* log;

    std::atomic<int> state{0};
    int result = 0;
    std::string address;
};

TrophySender::TrophySender()
    : TrophySender(StartThread)
{
}

TrophySender::TrophySender(WorkerStarter start_worker)
    : start_worker_(start_worker ? std::move(start_worker) : WorkerStarter(StartThread))
{
}

TrophySender::~TrophySender()
{
    if (State() == 1)
        Abandon("error: trophy sender is deleted, but thread still sending data to server.");
}

void TrophySender::Send(const TrophyData& data, const TrophyServer& server, ISendLog* log, float timeout)
{
    if (State() == 1) {
        if (log != nullptr)
            log->Write("\nWarning: already sending data!\n");
        return;
    }
    state_ = 0;
    // The clock counts in whole nanoseconds: a timeout beyond a day (infinity
    // too) is a day, and one that is no time (NaN too) none.
    const float seconds = timeout > 0.0f ? std::min(timeout, longest_timeout_seconds) : 0.0f;
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(seconds));
    auto run = std::make_shared<Run>(data, server, log, deadline_);
    try {
        start_worker_([run] { run->Work(); });
    } catch (const std::exception&) {
        if (log != nullptr)
            log->Write("Can't start the trophy sending thread.\n");
        Finish(ToInt(TrophySendResult::SystemError), std::string());
        return;
    }
    run_ = std::move(run);
    state_ = 1;
}

int TrophySender::State()
{
    if (run_ == nullptr)
        return state_;
    if (run_->state.load(std::memory_order_acquire) == 2) {
        Finish(run_->result, run_->address);
        run_.reset();
    } else if (std::chrono::steady_clock::now() >= deadline_) {
        Abandon("Trophy server did not answer in time.\n");
        Finish(ToInt(TrophySendResult::Timeout), std::string());
    }
    return state_;
}

void TrophySender::TakeResult()
{
    if (State() == 2)
        state_ = 0;
}

void TrophySender::Finish(int result, const std::string& address)
{
    result_ = result;
    reply_address_ = address;
    state_ = 2;
}

void TrophySender::Abandon(const char* message)
{
    {
        const std::lock_guard<std::mutex> lock(run_->log_mutex);
        if (run_->log != nullptr)
            run_->log->Write(message);
        run_->log = nullptr;
    }
    run_->abandoned = true;
    run_.reset();
}

} // namespace net
