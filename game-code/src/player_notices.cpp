#include "player_notices.h"

#include "core/handles.h"
#include "core/text.h"
#include "kernel/log.h"
#include "os/services.h"

#include "kernel/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>

namespace {

std::deque<std::string>& kept()
{
    static std::deque<std::string> notices;
    return notices;
}

} // namespace

void TellPlayer(const std::string& text, const std::string& caption)
{
    if (velmo::os_sys.is_available() &&
        velmo::os_sys->ShowAlert(velmo::IOsSys::alert_info, text.c_str(), caption.c_str()) == 0)
        return;
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info("The system cannot show the notice; the game shows it in the menu.");
    kept().push_back(text);
}

bool HasNoticesForTheGame()
{
    return !kept().empty();
}

std::string TakeNoticeForTheGame()
{
    if (kept().empty())
        return {};
    std::string text = std::move(kept().front());
    kept().pop_front();
    return text;
}

// The file holds each notice as its length in bytes, a line break, the
// notice's bytes and a line break.
bool KeepNoticesForTheNextStart(const std::string& path)
{
    if (kept().empty())
        return true;
    std::string text;
    for (const std::string& notice : kept())
        text += std::to_string(notice.size()) + "\n" + notice + "\n";
    const std::size_t count = kept().size();
    kept().clear();
    if (velmo::WriteFileWhole(path, text.data(), text.size())) {
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Info("%u notices the game could not show wait in %s for the next start.",
                                    static_cast<unsigned>(count), path.c_str());
        return true;
    }
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Error("%u notices the game could not show could not be kept in %s; they are lost.",
                                 static_cast<unsigned>(count), path.c_str());
    return false;
}

std::vector<std::string> TakeNoticesOfTheLastRun(const std::string& path)
{
    std::vector<std::string> notices;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return notices;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t line_end = text.find('\n', at);
        std::size_t length = 0;
        bool whole = line_end != std::string::npos && line_end > at && line_end - at <= 9;
        for (std::size_t i = at; whole && i < line_end; ++i) {
            whole = text[i] >= '0' && text[i] <= '9';
            length = length * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        whole = whole && text.size() - (line_end + 1) > length && text[line_end + 1 + length] == '\n';
        if (!whole) {
            if (velmo::kernel_log.is_available())
                velmo::kernel_log->Error("%s is damaged at byte %u; the notices before are told.", path.c_str(),
                                         static_cast<unsigned>(at));
            break;
        }
        notices.push_back(text.substr(line_end + 1, length));
        at = line_end + 1 + length + 1;
    }
    if (std::remove(path.c_str()) != 0 && velmo::kernel_log.is_available())
        velmo::kernel_log->Error("%s could not be removed (%s); its notices may be told again.", path.c_str(),
                                 std::strerror(errno));
    return notices;
}

std::string GetNoticesPath()
{
    return std::string(velmo::kernel_store->GetFolder()) + "notices.txt";
}

std::string UnsavedFileNotice(const std::string& subject, const std::string& path, const std::string& kept)
{
    return subject + " could not be saved: the file\n" + path +
           "\ncould not be written (the disk may be full, or the folder not writable). " + kept;
}

std::string NoticeLabelText(const std::string& text, std::size_t columns)
{
    std::string label;
    for (const char c : velmo::core::wrap_lines(text, columns)) {
        if (c == '\n')
            label += '|';
        else if (c == '|')
            label += "||";
        else
            label += c;
    }
    return label;
}
