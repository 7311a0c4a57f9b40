// The trophy sender against an HTTP peer of the test's own on 127.0.0.1:
// reply codes, statuses, a refused connection, a silent server ended by the
// timeout, hostile and broken servers (endless, dripping, closing early, a
// head without end) that must leave no thread or memory behind, a second
// submission while one runs, a worker that cannot start and destruction
// during a run.
#include "http_peer.h"

#include "net/trophy_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

namespace velmo::test {
namespace {

// The identity table: the peer sees the document as built.
std::string PlainTable()
{
    // Byte c maps to itself, so the body the peer receives equals the output of
    // BuildRequestDocument.
    std::string table;
    for (int c = 32; c < 128; ++c)
        table += static_cast<char>(c);
    return table;
}

// Write is called from the sender's worker thread while the test reads Text, hence the lock on
// both.
class RecordingLog : public net::ISendLog {
public:
    void Write(const std::string& text) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        text_ += text;
    }
    std::string Text() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    // mutable lets the const Text take the lock.
    mutable std::mutex mutex_;
    std::string text_;
};

// Replies come at once from the loopback peer; a silent one ends with this.
constexpr float short_timeout = 0.3f;
// This is a generous bound for replies that do come, so a loaded machine does not turn them into a
// Timeout.
constexpr float reply_timeout = 5.0f;

class TrophySenderTest : public ::testing::Test {
protected:
    // The fixed time gives the date text 03/01/12 09:05:07 that the request test looks for.
    static net::TrophyData Submission(const std::string& login = "ann")
    {
        net::TrophyData data;
        data.Set(login, "d1", "mv", "1.0");
        data.AddTrophy("T", std::int64_t{1330592707});
        return data;
    }

    static net::TrophyServer Server(unsigned short port)
    {
        // Host, port, request path and the 96-entry encoding table.
        return net::TrophyServer{"127.0.0.1", port, "trophies/post", PlainTable()};
    }

    // Polls as the room does, once per frame, until the run ends.
    static int WaitForResult(net::TrophySender& sender)
    {
        // State 1 is a run in progress, 2 a result ready, and 0 idle after TakeResult. The loop
        // has no bound of its own: it relies on the sender's timeout to end each run.
        while (sender.State() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(2, sender.State());
        return sender.Result();
    }

    // Waits (up to a bound far beyond a loopback connect) for the sender to
    // connect to the peer.
    static void WaitForConnection(const HttpPeer& peer, int count)
    {
        // Polls the peer's connection count every 2 ms until it reaches count or ten seconds pass.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (peer.Connections() < count && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(peer.Connections(), count) << "the sender never connected";
    }
};

TEST_F(TrophySenderTest, ReplyAndStatusGiveTheResult)
{
    struct Case {
        int status;
        std::string body;
        net::TrophySendResult result;
        const char* address;
    };
    std::vector<Case> cases;
    // Codes 0 to 8 map to the result of the same value, SUCCESS through TIMEOUT. The first line of
    // the body is ignored, and the address is the URL value.
    for (int code = 0; code <= 8; ++code)
        cases.push_back({200, "head\nCODE=" + std::to_string(code) + "&URL=abc", net::TrophySendResult(code), "abc"});
    // The answer may open the body. The address stops at the first blank, and a missing URL gives
    // an empty one. A code outside 0 to 8, even one that overflows, is Unknown yet keeps the
    // address. A body without a code or without its digits gives SystemError and no address, and
    // so does any status but 200.
    const Case others[] = {
        {200, "CODE=2&URL=abc", net::TrophySendResult::WrongPassword, "abc"},
        {200, "x\nCODE=4&URL=http://a/b?c=1 tail", net::TrophySendResult::NotAccepted, "http://a/b?c=1"},
        {200, "x\nCODE=1", net::TrophySendResult::NeedAuthentication, ""},
        {200, "x\nCODE=9&URL=abc", net::TrophySendResult::Unknown, "abc"},
        {200, "x\nCODE=-1&URL=abc", net::TrophySendResult::Unknown, "abc"},
        {200, "x\nCODE=99999999999999999999&URL=abc", net::TrophySendResult::Unknown, "abc"},
        {200, "", net::TrophySendResult::SystemError, ""},
        {200, "<html>hello</html>", net::TrophySendResult::SystemError, ""},
        {200, "x\nCODE=&URL=abc", net::TrophySendResult::SystemError, ""},
        {404, "x\nCODE=0&URL=", net::TrophySendResult::SystemError, ""},
        {500, "x\nCODE=0&URL=", net::TrophySendResult::SystemError, ""},
        {418, "x\nCODE=0&URL=", net::TrophySendResult::SystemError, ""},
        {201, "x\nCODE=0&URL=", net::TrophySendResult::SystemError, ""},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));

    // The reply starts empty and each case sets its own before sending. One sender serves all
    // cases, since TakeResult returns it to idle.
    HttpPeer peer({});
    net::TrophySender sender;
    for (const Case& c : cases) {
        peer.SetReply({c.status, c.body});
        sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
        EXPECT_EQ(static_cast<int>(c.result), WaitForResult(sender))
            << "Verify the result of status " << c.status << " and body '" << c.body << "'";
        EXPECT_EQ(c.address, sender.ReplyAddress()) << "body '" << c.body << "'";
        sender.TakeResult();
        EXPECT_EQ(0, sender.State());
    }
}

TEST_F(TrophySenderTest, ChunkedAndUnsizedRepliesAreRead)
{
    // Chunked frames the body in chunks. Unsized sends no length and ends the body by closing.
    for (const HttpPeer::Manner manner : {HttpPeer::Manner::Chunked, HttpPeer::Manner::Unsized}) {
        HttpPeer peer({200, "head\nCODE=4&URL=http://hall/ann", manner});
        net::TrophySender sender;
        sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
        EXPECT_EQ(4, WaitForResult(sender)) << "manner " << static_cast<int>(manner);
        EXPECT_EQ("http://hall/ann", sender.ReplyAddress());
    }
}

TEST_F(TrophySenderTest, MalformedHttpRepliesAreSystemErrors)
{
    const std::string answer = "x\nCODE=0&URL=a";
    // Raw replies go out byte for byte. Besides the status-line faults there is a length beyond
    // the bytes sent, a length that is not a number, a chunk size that is not hexadecimal and a
    // chunk size smaller than its chunk.
    const std::string malformed[] = {
        // The status comes from the status line alone, never from a field.
        "HTTP/1.1\r\nX-Code: 200\r\n\r\n" + answer,
        "ICY 200 OK\r\n\r\n" + answer,
        "HTTP/1.1 2OO OK\r\n\r\n" + answer,
        "HTTP/1.1 200 OK\r\nContent-Length: 99999\r\n\r\n" + answer,
        "HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\n" + answer,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + answer + "\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n" + answer + "\r\n0\r\n\r\n",
    };
    HttpPeer peer({});
    net::TrophySender sender;
    for (const std::string& reply : malformed) {
        peer.SetReply({0, reply, HttpPeer::Manner::Raw});
        sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
        EXPECT_EQ(static_cast<int>(net::TrophySendResult::SystemError), WaitForResult(sender)) << reply;
        EXPECT_EQ("", sender.ReplyAddress()) << reply;
    }
    // The same answer in a well-formed reply is read.
    peer.SetReply({0, "HTTP/1.0 200 OK\r\n\r\n" + answer, HttpPeer::Manner::Raw});
    // A 1.0 status line with no length, whose body ends at the close, counts as well formed.
    sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
    EXPECT_EQ(0, WaitForResult(sender));
    EXPECT_EQ("a", sender.ReplyAddress());
}

TEST_F(TrophySenderTest, RequestIsAnEncodedPost)
{
    HttpPeer peer({200, "x\nCODE=0&URL="});
    net::TrophySender sender;
    net::TrophyServer server = Server(peer.Port());
    server.table[0] = '_'; // blanks travel as underscores
    RecordingLog log;
    sender.Send(Submission(), server, &log, reply_timeout);
    ASSERT_EQ(0, WaitForResult(sender));

    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(1u, requests.size());
    const std::string& request = requests[0];
    // The path is sent as given, and the field names go in lower case.
    EXPECT_EQ(0u, request.find("POST /trophies/post HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\naccept: */*\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\ncontent-type: application/x-www-form-urlencoded\r\n")) << request;
    const std::string document = "<DATA><GAME id=\"mv\"/><USER login=\"ann\" pass=\"d1\" />"
                                 "<TROPHY param0=\"T\" param3=\"03/01/12 09:05:07\"/></DATA>";
    // The document has no tab or line feed, so the table alone changes it: each blank becomes an
    // underscore.
    std::string encoded = document;
    for (char& c : encoded)
        c = c == ' ' ? '_' : c;
    // The body is everything after the blank line that ends the head.
    EXPECT_EQ(encoded, request.substr(request.find("\r\n\r\n") + 4));

    // The log holds the document before encoding, framed by two lines of 59 characters (14 + 45
    // and 12 + 47), then the status and the body as received.
    const std::string expected_log = "\n----DATA-BEGIN" + std::string(45, '-') + "\n" + document + "\n----DATA-END" +
                                     std::string(47, '-') + "\n" +
                                     "\nserver return(status): 200\nserver message(body): x\nCODE=0&URL=\n";
    EXPECT_EQ(expected_log, log.Text());
}

TEST_F(TrophySenderTest, UnencodableLoginSendsNothing)
{
    HttpPeer peer({200, "x\nCODE=0&URL="});
    net::TrophySender sender;
    RecordingLog log;
    // The UTF-8 bytes lie outside the table, so encoding fails before any connection.
    sender.Send(Submission("j\xc3\xbcrgen"), Server(peer.Port()), &log, reply_timeout);
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::InvalidData), WaitForResult(sender));
    EXPECT_EQ("", sender.ReplyAddress());
    EXPECT_EQ(0, peer.Connections());
    EXPECT_NE(std::string::npos, log.Text().find("Can't generate or crypt data.\n"));
}

TEST_F(TrophySenderTest, RefusedConnectionIsNoConnection)
{
    net::TrophySender sender;
    // No one listens on this port, so the connect is refused.
    sender.Send(Submission(), Server(HttpPeer::ClosedPort()), nullptr, reply_timeout);
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::NoConnection), WaitForResult(sender));
}

TEST_F(TrophySenderTest, SilentServerEndsWithTheTimeout)
{
    HttpPeer peer({0, "", HttpPeer::Manner::Silent});
    net::TrophySender sender;
    RecordingLog log;
    // Only the 0.3 s timeout can end this run.
    sender.Send(Submission(), Server(peer.Port()), &log, short_timeout);
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::Timeout), WaitForResult(sender));
    EXPECT_NE(std::string::npos, log.Text().find("Trophy server did not answer in time.\n"));

    // The sender is free again; the next submission is answered.
    peer.SetReply({200, "x\nCODE=2&URL="});
    // Send is accepted in state 2 without a TakeResult first.
    sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
    EXPECT_EQ(2, WaitForResult(sender));
}

// Threads of this process, as the system counts them.
int ThreadCount()
{
    // Each thread has an entry in /proc/self/task, and the entries . and .. are skipped. Without
    // that folder the count is -1, and ThreadsBackTo(-1) then holds at once.
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

// Resident memory of this process in kilobytes.
long ResidentKilobytes()
{
    // The VmRSS line gives resident memory in kB. atol skips the blanks after the colon and stops
    // at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Waits (up to a bound far beyond a wait slice) for the worker threads to end.
bool ThreadsBackTo(int count)
{
    // Polls every 5 ms for up to ten seconds, then checks once more.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() > count && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadCount() <= count;
}

TEST_F(TrophySenderTest, HostileServerLeavesNothingBehind)
{
    using Manner = HttpPeer::Manner;
    struct Case {
        const char* name;
        HttpPeer::Reply reply;
        net::TrophySendResult result;
    };
    const std::string announced(64, 'b');
    const Case cases[] = {
        {"endless body", {200, "", Manner::Endless}, net::TrophySendResult::SystemError},
        {"head without end", {200, "", Manner::HugeHead}, net::TrophySendResult::SystemError},
        {"close in the body", {200, announced, Manner::EarlyClose}, net::TrophySendResult::SystemError},
        {"close in the head", {200, "", Manner::HeadClose}, net::TrophySendResult::SystemError},
        {"slow drip", {200, "x\nCODE=0&URL=" + announced, Manner::Drip}, net::TrophySendResult::Timeout},
        {"silent", {200, "", Manner::Silent}, net::TrophySendResult::Timeout},
    };
    for (const Case& c : cases) {
        HttpPeer peer(c.reply);
        // Counted after the peer has started, so the peer's own threads are part of the baseline.
        const int threads = ThreadCount();
        const long memory = ResidentKilobytes();
        {
            net::TrophySender sender;
            RecordingLog log;
            // With a 1 s timeout, the dripping and silent servers end by the deadline. The others
            // must end with SystemError.
            sender.Send(Submission(), Server(peer.Port()), &log, 1.0f);
            EXPECT_EQ(static_cast<int>(c.result), WaitForResult(sender)) << "Verify the result of a " << c.name;
            EXPECT_LT(log.Text().size(), 16384u) << c.name << ": the log holds the reply, which must be bounded";
        }
        EXPECT_TRUE(ThreadsBackTo(threads)) << c.name << ": the worker still runs after the result, "
                                            << ThreadCount() << " threads against " << threads;
        // Growth of up to 32 MiB (32 * 1024 kB) of resident memory is allowed.
        EXPECT_LT(ResidentKilobytes() - memory, 32 * 1024) << c.name << ": memory grew";
    }
}

TEST_F(TrophySenderTest, AbandonedRunEndsItsWorker)
{
    // The owner gives up (destruction) long before the worker's deadline: the
    // worker notices and ends, whether the server is silent or talks on (a
    // reply that takes twenty seconds to drip in).
    for (const HttpPeer::Manner manner : {HttpPeer::Manner::Silent, HttpPeer::Manner::Drip}) {
        HttpPeer peer({200, "x\nCODE=0&URL=" + std::string(1000, 'd'), manner});
        const int threads = ThreadCount();
        {
            net::TrophySender sender;
            // At 3600 s the deadline cannot end the run within the test; only the sender's
            // destruction can.
            sender.Send(Submission(), Server(peer.Port()), nullptr, 3600.0f);
            // Waiting for the connection makes sure the worker is inside the exchange when the
            // sender goes.
            WaitForConnection(peer, 1);
            EXPECT_EQ(1, sender.State());
        }
        EXPECT_TRUE(ThreadsBackTo(threads)) << "the abandoned worker goes on, " << ThreadCount() << " threads against "
                                            << threads;
    }
}

TEST_F(TrophySenderTest, AWorkerEndsAtItsOwnDeadlineWhenNobodyAsks)
{
    // The owner sends and then stops asking for the state (it neither polls
    // nor goes away): the worker ends by its own deadline all the same,
    // whether the server is silent or talks on, and the result that is read
    // at last is the timeout.
    struct Case {
        const char* server;
        HttpPeer::Manner manner;
        float timeout;
    };
    const Case cases[] = {{"silent", HttpPeer::Manner::Silent, 0.3f}, {"dripping", HttpPeer::Manner::Drip, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " server, timeout " + std::to_string(c.timeout));
        HttpPeer peer({200, "x\nCODE=0&URL=" + std::string(1000, 'd'), c.manner});
        const int threads = ThreadCount();
        net::TrophySender sender;
        // Nothing reads the state between here and ThreadsBackTo, so the worker has to end by its
        // own deadline.
        sender.Send(Submission(), Server(peer.Port()), nullptr, c.timeout);
        WaitForConnection(peer, 1);
        EXPECT_TRUE(ThreadsBackTo(threads)) << "the worker outlives its deadline, " << ThreadCount()
                                            << " threads against " << threads;
        // The result stays readable after the worker has gone.
        EXPECT_EQ(static_cast<int>(net::TrophySendResult::Timeout), WaitForResult(sender));
    }
}

TEST_F(TrophySenderTest, TimeoutOutsideTheClockIsBounded)
{
    // Timeouts beyond what the clock holds wait (for a day at most); none
    // wraps round into a deadline already past.
    for (const float timeout : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), 1e12f}) {
        HttpPeer peer({0, "", HttpPeer::Manner::Silent});
        net::TrophySender sender;
        sender.Send(Submission(), Server(peer.Port()), nullptr, timeout);
        WaitForConnection(peer, 1);
        // The deadline still lies ahead, so the run is live. The sender is then destroyed while
        // running, at the end of the iteration.
        EXPECT_EQ(1, sender.State()) << "timeout " << timeout;
    }
    // A timeout that is no time at all ends at once, without a connection.
    for (const float timeout : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), -1.0f}) {
        HttpPeer peer({0, "", HttpPeer::Manner::Silent});
        net::TrophySender sender;
        sender.Send(Submission(), Server(peer.Port()), nullptr, timeout);
        // The run ends with Timeout before connecting, as the connection count of 0 shows.
        EXPECT_EQ(static_cast<int>(net::TrophySendResult::Timeout), WaitForResult(sender)) << "timeout " << timeout;
        EXPECT_EQ(0, peer.Connections()) << "timeout " << timeout;
    }
}

TEST_F(TrophySenderTest, SecondSendWhileRunningIsRefused)
{
    HttpPeer peer({0, "", HttpPeer::Manner::Silent});
    net::TrophySender sender;
    // The first run has no log and is ended by its 0.3 s timeout.
    sender.Send(Submission(), Server(peer.Port()), nullptr, short_timeout);
    WaitForConnection(peer, 1);
    RecordingLog log;
    // This call is refused. Its log receives only the warning, and the running submission keeps
    // its own 0.3 s timeout.
    sender.Send(Submission(), Server(peer.Port()), &log, reply_timeout);
    EXPECT_EQ("\nWarning: already sending data!\n", log.Text());
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::Timeout), WaitForResult(sender))
        << "the refused call changed the running submission";
    // One connection: the refused call never connected.
    EXPECT_EQ(1, peer.Connections());
}

TEST_F(TrophySenderTest, SendAfterAnUnreadResultStartsANewRun)
{
    HttpPeer peer({200, "x\nCODE=1&URL=a"});
    net::TrophySender sender;
    sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
    // The result of CODE=1 is read but not taken with TakeResult.
    ASSERT_EQ(1, WaitForResult(sender));
    peer.SetReply({200, "x\nCODE=4&URL=b"});
    sender.Send(Submission(), Server(peer.Port()), nullptr, reply_timeout);
    EXPECT_EQ(4, WaitForResult(sender));
    EXPECT_EQ("b", sender.ReplyAddress());
}

TEST_F(TrophySenderTest, WorkerThatCannotStartReportsAnError)
{
    // The constructor takes the function that starts the worker. This one throws as std::thread
    // does when no thread can be made.
    net::TrophySender sender([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    RecordingLog log;
    // The port is closed, so even a started worker could not reach a server.
    sender.Send(Submission(), Server(HttpPeer::ClosedPort()), &log, reply_timeout);
    // Send reports the failure itself: the state is 2 at once, without polling.
    EXPECT_EQ(2, sender.State());
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::SystemError), sender.Result());
    EXPECT_EQ("Can't start the trophy sending thread.\n", log.Text());
}

TEST_F(TrophySenderTest, DestructionDuringARunDoesNotWaitForTheServer)
{
    HttpPeer peer({0, "", HttpPeer::Manner::Silent});
    // The log outlives the sender so that the destructor's warning can be read afterwards.
    RecordingLog log;
    {
        // A timeout far beyond the test's life: only leaving the run behind
        // lets the destructor return.
        net::TrophySender sender;
        sender.Send(Submission(), Server(peer.Port()), &log, 3600.0f);
        WaitForConnection(peer, 1);
        EXPECT_EQ(1, sender.State());
    }
    // The destructor leaves the worker running and says so in the log.
    EXPECT_NE(std::string::npos,
              log.Text().find("error: trophy sender is deleted, but thread still sending data to server."));
}

TEST(TrophyReplyTest, ReplyTextIsBounded)
{
    const std::string address(600, 'u');
    // InterpretReply turns a status and a body into a result and an address.
    const net::TrophyReply reply = net::InterpretReply(200, "x\nCODE=3&URL=" + address);
    EXPECT_EQ(3, reply.result);
    // The 511 characters count from after the first line. CODE=3&URL= takes 11 of them, leaving
    // 500 of the 600-character address.
    EXPECT_EQ(511u - std::string("CODE=3&URL=").size(), reply.address.size())
        << "the reply text is cut to 511 characters";

    // The code starts 520 characters after the first line, outside the kept text, so no code is
    // found.
    const net::TrophyReply late = net::InterpretReply(200, "x\n" + std::string(520, ' ') + "CODE=3&URL=a");
    EXPECT_EQ(static_cast<int>(net::TrophySendResult::SystemError), late.result);
}

TEST(TrophyReplyTest, NamesCoverEveryCode)
{
    const char* const names[] = {"SUCCESS",     "NEEDAUTHENTICATION", "WRONGPASSWORD", "NOCONNECTION", "NOTACCEPTED",
                                 "INVALIDDATA", "SOCKETNOTCREATED",   "SYSTEMERROR",   "TIMEOUT",      "UNKNOWN"};
    // Names follow the enum's values 0 to 9, and any other value reads UNKNOWN.
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(names[i], net::TrophySendResultName(i));
    EXPECT_STREQ("UNKNOWN", net::TrophySendResultName(-1));
    EXPECT_STREQ("UNKNOWN", net::TrophySendResultName(42));
}

} // namespace
} // namespace velmo::test
