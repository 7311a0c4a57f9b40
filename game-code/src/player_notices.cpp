#include "player_notices.h"

#include "core/handles.h"
#include "core/text.h"
#include "core/ustring.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/files_aside.h"
#include "os/services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>

namespace {

std::deque<PlayerNotice>& kept()
{
    static std::deque<PlayerNotice> notices;
    return notices;
}

template <class... Args>
void log_error(const char* format, Args... args)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Error(format, args...);
}

template <class... Args>
void log_info(const char* format, Args... args)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info(format, args...);
}

bool ShownBySystem(const std::string& text, const std::string& caption)
{
    return velmo::os_sys.is_available() &&
           velmo::os_sys->ShowAlert(velmo::IOsSys::alert_info, text.c_str(), caption.c_str()) == 0;
}

// The word a notice's subject is kept under in the file.
const char* const about_words[] = {"players", "options", "scores", "files"};

const char* AboutWord(NoticeAbout about)
{
    return about_words[static_cast<int>(about)];
}

bool ReadAboutWord(const std::string& word, NoticeAbout& about)
{
    for (std::size_t i = 0; i < std::size(about_words); ++i)
        if (word == about_words[i]) {
            about = static_cast<NoticeAbout>(i);
            return true;
        }
    return false;
}

// At most `bytes` bytes of `text`, never cutting a character in two: the
// cut falls where a step of the label's reader ends (core/ustring.h), so
// the character across the cut is left out whole, and bytes that are no
// UTF-8, which it reads one by one, are cut where they stand.
std::string CutAt(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    const char* const end = text.data() + text.size();
    std::size_t cut = 0;
    for (;;) {
        const std::size_t step = velmo::core::utf8_step(text.data() + cut, end);
        if (cut + step > bytes)
            return text.substr(0, cut);
        cut += step;
    }
}

// "<name>-more<.ext>" beside `path`, then "<name>-more-2<.ext>" ...
velmo::NumberedNames MoreNames(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = has_ext ? path.substr(0, dot) : path;
    const std::string ext = has_ext ? path.substr(dot) : std::string();
    return velmo::NumberedNames{stem + "-more", ext};
}

// Moves the file to the first free of MoreNames, replacing nothing; its new
// path, or empty.
std::string MoveToMore(const std::string& path)
{
    return velmo::PutAtFreeName(MoreNames(path), [&path](const std::string& more) {
        return velmo::os_io->RenameFile(path.c_str(), more.c_str());
    });
}

// A file of notices that is there but could not be read stays as it is,
// and no notice kept at the end of this run replaces it; the player learns
// where it is.
void TellNotRead(const std::string& path, const std::string& why, std::vector<PlayerNotice>& notices)
{
    log_error("%s could not be read (%s); the notices it may hold are not told, and it is left as it is.",
              path.c_str(), why.c_str());
    velmo::KeepFile(path);
    notices.push_back(PlayerNotice{NoticeAbout::files,
                                   "The notices kept from the last time you played could not be read from the "
                                   "file\n" +
                                       path + "\nIt is left as it is; the game's log says why."});
}

struct FileCloser {
    void operator()(std::FILE* file) const { velmo::os_io->CloseFile(file); }
};

// Up to max_notices_file_bytes of the regular file `path`; `whole` tells
// whether the file ended within the bytes read.  False when there is none,
// or it does not read: then what the player is told, if anything, is in
// `notices` (a thing that is no file is set aside).
bool ReadNoticesFile(const std::string& path, std::string& text, bool& whole, std::vector<PlayerNotice>& notices)
{
    if (!velmo::os_io.is_available()) {
        log_error("%s is not read: the OS services are gone.", path.c_str());
        return false;
    }
    // Only a regular file opens, and a pipe under the name never waits for
    // a writer.
    const std::unique_ptr<std::FILE, FileCloser> file(velmo::os_io->OpenFile(path.c_str(), "rb"));
    if (!file) {
        const int error = errno;
        // Nothing was kept, or the name is a link that leads nowhere, which
        // the next notices kept replace.
        if (!velmo::os_io->IsFileExist(path.c_str()))
            return false;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) {
            TellNotRead(path, std::strerror(error), notices);
            return false;
        }
        const std::string aside = velmo::SetFileAside(path);
        log_error("%s is no file the game can read; %s.", path.c_str(),
                  aside.empty() ? "it is left as it is" : ("it is set aside as " + aside).c_str());
        std::string told = "The notices kept from the last time you played could not be read: in place of their "
                           "file\n" +
                           path + "\nstands something that is no file (a folder, say).";
        told += aside.empty() ? " It could not be moved aside and is left as it is." : " It is kept as\n" + aside;
        notices.push_back(PlayerNotice{NoticeAbout::files, told});
        return false;
    }
    text.assign(max_notices_file_bytes + 1, '\0');
    const std::size_t done = velmo::os_io->ReadFile(&text[0], 1, text.size(), file.get());
    if (done < text.size() && std::ferror(file.get()) != 0) {
        TellNotRead(path, std::strerror(errno), notices);
        return false;
    }
    whole = done <= max_notices_file_bytes;
    text.resize(std::min(done, max_notices_file_bytes));
    return true;
}

} // namespace

void TellPlayer(const std::string& text, const std::string& caption, NoticeAbout about)
{
    if (ShownBySystem(text, caption))
        return;
    log_info("%s", "The system cannot show the notice; the game shows it in the menu.");
    kept().push_back(PlayerNotice{about, text});
}

void TellPlayer(const std::vector<PlayerNotice>& notices, const std::string& caption)
{
    if (notices.empty())
        return;
    if (notices.size() == 1) {
        TellPlayer(notices.front().text, caption, notices.front().about);
        return;
    }
    std::string text;
    for (const PlayerNotice& notice : notices)
        text += (text.empty() ? "" : "\n\n") + notice.text;
    if (ShownBySystem(text, caption))
        return;
    log_info("The system cannot show the %u notices; the game shows them in the menu.",
             static_cast<unsigned>(notices.size()));
    kept().insert(kept().end(), notices.begin(), notices.end());
}

bool HasNoticesForTheGame()
{
    return !kept().empty();
}

std::string TakeNoticeForTheGame(NoticeAbout* about)
{
    if (kept().empty())
        return {};
    PlayerNotice notice = std::move(kept().front());
    kept().pop_front();
    if (about != nullptr)
        *about = notice.about;
    return std::move(notice.text);
}

// The file holds each notice as its length in bytes and the word of what it
// is about on a line, then the notice's bytes and a line break.  A length
// alone (as earlier runs wrote it) is about the players.
bool KeepNoticesForTheNextStart(const std::string& path)
{
    if (kept().empty())
        return true;
    std::string text;
    for (const PlayerNotice& notice : kept())
        text += std::to_string(notice.text.size()) + " " + AboutWord(notice.about) + "\n" + notice.text + "\n";
    const std::size_t count = kept().size();
    if (velmo::WriteFileWhole(path, text.data(), text.size())) {
        kept().clear();
        log_info("%u notices the game could not show wait in %s for the next start.", static_cast<unsigned>(count),
                 path.c_str());
        return true;
    }
    log_error("%u notices the game could not show could not be kept in %s.", static_cast<unsigned>(count),
              path.c_str());
    return false;
}

std::vector<PlayerNotice> TakeNoticesOfTheLastRun(const std::string& path)
{
    std::vector<PlayerNotice> notices;
    std::string text;
    bool whole = true;
    try {
        if (!ReadNoticesFile(path, text, whole, notices))
            return notices;
    } catch (const std::exception& e) {
        TellNotRead(path, e.what(), notices);
        return notices;
    }
    std::size_t at = 0;
    bool damaged = false;     // the file stops making sense before its end
    std::size_t more = 0;     // notices not told
    std::vector<bool> cut_at; // which notices told are cut short
    while (at < text.size()) {
        const std::size_t line_end = text.find('\n', at);
        const std::size_t digits_end = std::min(line_end, text.find(' ', at));
        std::size_t length = 0;
        bool read = line_end != std::string::npos && digits_end > at && digits_end - at <= 9;
        for (std::size_t i = at; read && i < digits_end; ++i) {
            read = text[i] >= '0' && text[i] <= '9';
            length = length * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        NoticeAbout about = NoticeAbout::players;
        if (read && digits_end < line_end)
            read = ReadAboutWord(text.substr(digits_end + 1, line_end - digits_end - 1), about);
        const std::size_t from = line_end + 1;
        // A notice that goes on past the bytes read is the last one read,
        // told cut short.
        const bool past_read = read && !whole && text.size() - from <= length;
        read = read && (past_read || (text.size() - from > length && text[from + length] == '\n'));
        if (!read) {
            // Past the bytes read, a notice may just be cut short.
            damaged = whole;
            break;
        }
        std::string notice = text.substr(from, length);
        at = past_read ? text.size() : from + length + 1;
        // An empty notice says nothing.
        if (notice.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        if (notices.size() >= max_notices_of_the_last_run) {
            ++more;
            continue;
        }
        cut_at.push_back(notice.size() < length || notice.size() > max_notice_bytes);
        if (cut_at.back())
            notice = CutAt(notice, max_notice_bytes) + "...";
        notices.push_back(PlayerNotice{about, std::move(notice)});
    }
    // Damaged, the file is kept to look at; the notices before the damage
    // are told.
    if (damaged) {
        const std::string aside = velmo::SetFileAside(path);
        const std::string kept = aside.empty() ? "could not be set aside" : "is set aside as " + aside;
        log_error("%s is damaged at byte %u; the notices before are told, and the file %s.", path.c_str(),
                  static_cast<unsigned>(at), kept.c_str());
        // The last place told says so; the notices it takes are in the file.
        if (notices.size() >= max_notices_of_the_last_run)
            notices.pop_back();
        std::string told = "Part of the notices kept from the last time you played could not be read";
        told += aside.empty() ? ". Their file\n" + path + "\ncould not be moved aside and is left as it is."
                              : "; the file is kept as\n" + aside;
        notices.push_back(PlayerNotice{NoticeAbout::files, told});
        return notices;
    }
    bool cut = std::find(cut_at.begin(), cut_at.end(), true) != cut_at.end();
    if (more == 0 && !cut && whole) {
        if (!velmo::os_io->RemoveFile(path.c_str()))
            log_error("%s could not be removed (%s); its notices may be told again.", path.c_str(),
                      std::strerror(errno));
        return notices;
    }
    // The last place told says how many more there are, and where.
    if (notices.size() >= max_notices_of_the_last_run) {
        more += 1;
        notices.pop_back();
        cut_at.pop_back();
        cut = std::find(cut_at.begin(), cut_at.end(), true) != cut_at.end();
    }
    const std::string kept_in = MoveToMore(path);
    std::string told;
    if (more == 1)
        told = std::string("1 more notice about your files was kept from the last time you played") +
               (whole ? "" : ", and more may follow it") + ".";
    else if (more != 0)
        told = std::to_string(more) + " more notices about your files were kept from the last time you played" +
               (whole ? "" : ", and more may follow them") + ".";
    else if (!whole)
        told = "More notices about your files may have been kept from the last time you played.";
    if (cut)
        told += std::string(told.empty() ? "" : " ") + "A notice told here is cut short.";
    if (kept_in.empty()) {
        // The file holds notices not told: it stays, and no notice kept at
        // the end of this run replaces it.
        log_error("%s could not be moved aside; it is left as it is, and its notices are told again at the next "
                  "start.",
                  path.c_str());
        velmo::KeepFile(path);
        told += " All of them stay in\n" + path +
                "\nwhich could not be moved aside; they are told again at the next start.";
    } else {
        log_info("%s holds more notices than are told; it is kept as %s.", path.c_str(), kept_in.c_str());
        told += " All of them are kept in\n" + kept_in;
    }
    notices.push_back(PlayerNotice{NoticeAbout::files, told});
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

std::string QuotedNames(const std::vector<std::string>& names)
{
    std::string which;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0)
            which += i + 1 == names.size() ? " and " : ", ";
        which += "\"" + names[i] + "\"";
    }
    return which;
}

std::string NoticeLabelText(const std::string& text, std::size_t columns, std::size_t max_lines)
{
    std::string wrapped = velmo::core::wrap_lines(text, columns);
    if (max_lines != 0) {
        std::vector<std::string> lines;
        for (std::size_t from = 0;;) {
            const std::size_t end = wrapped.find('\n', from);
            lines.push_back(wrapped.substr(from, end == std::string::npos ? std::string::npos : end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        if (lines.size() > max_lines) {
            lines.resize(max_lines);
            // The last line shown makes room for the mark that more follows.
            velmo::core::ustring last(lines.back());
            while (!last.empty() && last.length() + 3 > columns)
                last.pop_back();
            lines.back() = std::string(last) + "...";
            wrapped.clear();
            for (const std::string& line : lines)
                wrapped += (&line == &lines.front() ? "" : "\n") + line;
        }
    }
    std::string label;
    for (const char c : wrapped) {
        if (c == '\n')
            label += '|';
        else if (c == '|')
            label += "||";
        else
            label += c;
    }
    return label;
}
