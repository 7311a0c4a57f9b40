// Sends one trophy submission at a time on a worker thread (a plain HTTP
// post over SFML's TCP socket: the server speaks nothing else, so the reply
// is read as untrusted) and hands the server's reply code back to the game
// thread, which polls `State` once per frame.  The whole exchange is bounded
// by the timeout: a server that connects and then stalls ends as TIMEOUT, a
// reply over a few kilobytes as SYSTEMERROR, and the sender can be destroyed
// at any moment without waiting for the worker, which then closes its
// socket and ends on its own within a moment (or, while still connecting,
// at the timeout).
#pragma once

#include "net/trophy_data.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace net {

// The reply codes; their names are the keys of the trophy room's error texts.
enum class TrophySendResult : int {
    Success = 0,
    NeedAuthentication = 1,
    WrongPassword = 2,
    NoConnection = 3,
    NotAccepted = 4,
    InvalidData = 5,
    SocketNotCreated = 6,
    SystemError = 7,
    Timeout = 8,
    // A code the server sent outside the known ones.
    Unknown = 9,
};

// "SUCCESS" ... "TIMEOUT", and "UNKNOWN" for any other value.
const char* TrophySendResultName(int result);

struct TrophyReply {
    int result = 0;
    std::string address;
};

// Reads the server's reply: the body after its first line feed (the whole
// body without one), of the form "CODE=<n>&URL=<address>".  Status 200 with
// that form gives the code (UNKNOWN outside the known codes); a failed
// connection gives NOCONNECTION; any other status or a body that does not
// hold the form gives SYSTEMERROR.
TrophyReply InterpretReply(int status, const std::string& body);

class ISendLog {
public:
    virtual ~ISendLog() = default;
    virtual void Write(const std::string& text) = 0;
};

// Where submissions go.  `table` is the request character table (see
// EncodeRequest); `port` 0 takes the HTTP client's default.
struct TrophyServer {
    std::string host;
    unsigned short port = 0;
    std::string path;
    std::string table;
};

class TrophySender {
public:
    // Starts `body` on a thread of its own; throws when no thread can start.
    // An empty starter gives a detached std::thread.
    using WorkerStarter = std::function<void(std::function<void()> body)>;

    TrophySender();
    explicit TrophySender(WorkerStarter start_worker);
    ~TrophySender();

    TrophySender(const TrophySender&) = delete;
    TrophySender& operator=(const TrophySender&) = delete;

    // Starts a submission, bounded by `timeout` seconds as a whole (a day at
    // the most; NaN or less than nothing ends it at once).  Refused
    // (with a warning to `log`) while one is running.  `log` may be null and
    // must outlive the submission or the sender, whichever ends first.
    void Send(const TrophyData& data, const TrophyServer& server, ISendLog* log, float timeout);

    // 0 idle, 1 sending, 2 done (the result and reply address are valid).
    int State();
    int Result() const { return result_; }
    const std::string& ReplyAddress() const { return reply_address_; }
    // The owner has read the result: back to idle.
    void TakeResult();

    struct Run;

private:
    void Finish(int result, const std::string& address);
    void Abandon(const char* message);

    WorkerStarter start_worker_;
    std::shared_ptr<Run> run_;
    std::chrono::steady_clock::time_point deadline_;
    int state_ = 0;
    int result_ = 0;
    std::string reply_address_;
};

} // namespace net
