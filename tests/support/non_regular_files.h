// What can stand where the game expects a file but is no regular file: a
// folder, a named pipe (which blocks an ordinary open until a writer comes),
// a link to nothing and a link that loops.  Readers must refuse each at once.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {

struct NonRegularFile {
    const char* label;
    // Makes the thing at `path`; false when it could not be made.
    std::function<bool(const std::string& path)> make;
};

inline std::vector<NonRegularFile> NonRegularFiles()
{
    namespace fs = std::filesystem;
    return {
        {"a folder", [](const std::string& path) { return fs::create_directory(path); }},
        {"a named pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a link to nothing",
         [](const std::string& path) { return ::symlink("no-such-folder/no-such-file", path.c_str()) == 0; }},
        {"a looping link", [](const std::string& path) { return ::symlink(path.c_str(), path.c_str()) == 0; }},
    };
}

// Runs `work`, which may open the pipe at `fifo`.  When it has not ended
// after a long while it waits for a writer: one is opened so the work can
// end, and the check fails.
inline void ExpectNoWaitOnPipe(const std::string& fifo, const std::function<void()>& work)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return;
    }
    ADD_FAILURE() << "Verify " << fifo << " is refused at once, expected no wait, got a reader waiting for a writer";
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    if (writer >= 0)
        ::close(writer);
    done.get();
}

} // namespace velmo::test
