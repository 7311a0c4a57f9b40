#include "player_notices.h"

#include "core/handles.h"
#include "core/text.h"
#include "kernel/log.h"
#include "os/services.h"

#include <deque>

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
