#include "net/trophy_sender.h"

#include "net/request_encoding.h"

#include <SFML/Network/Http.hpp>

#include <atomic>
#include <cctype>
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
// gave up on it (timeout, destruction) leaves it behind safely.
struct TrophySender::Run {
    Run(const TrophyData& data, const TrophyServer& server, ISendLog* log, float timeout)
        : data(data), server(server), timeout(timeout), log(log)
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

        sf::Http http;
        http.setHost(server.host, server.port);
        sf::Http::Request request(server.path, sf::Http::Request::Post, document);
        request.setHttpVersion(1, 1);
        request.setField("Accept", "*/*");
        request.setField("Content-Type", "application/x-www-form-urlencoded");
        const sf::Http::Response response = http.sendRequest(request, sf::seconds(timeout));

        const int status = response.getStatus();
        Log("\nserver return(status): " + std::to_string(status) + "\nserver message(body): " +
            response.getBody() + "\n");
        Publish(InterpretReply(status, response.getBody()));
    }

    const TrophyData data;
    const TrophyServer server;
    const float timeout;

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
    auto run = std::make_shared<Run>(data, server, log, timeout);
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(timeout));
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
    run_.reset();
}

} // namespace net
