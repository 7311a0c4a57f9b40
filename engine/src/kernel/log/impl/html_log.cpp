/*
 * Writes the log as an HTML page. The constructor truncates the file and writes its head. WriteV
 * formats, escapes and trims each record into one table row, and Append reopens the file in append
 * mode for every row and for the footer. A record passes only while open_ is set, its kind is 1 to
 * 6 and that kind is no greater than the level; the per-kind counters count only the records that
 * pass. Without the store or the OS services at construction, open_ stays false and the log writes
 * nothing.
 */
#include "kernel/log/impl/html_log.h"

#include "core/handles.h"
#include "kernel/store.h"
#include "os/services.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace velmo::kernel_impl {

namespace {

// The longest row written.
constexpr std::size_t max_row = 999;

const char* const color_names[] = {"GREEN", "BLACK", "RED", "GREEN", "BLUE", "#FF00FF", "DARKCYAN", "DARKGRAY", ""};

const char* color_name(ILog::ColorType color)
{
    // A color outside 0 to 8 falls back to "GREEN".
    return color >= 0 && color <= 8 ? color_names[color] : "GREEN";
}

// Cuts escaped text to at most `room` characters, never inside a character
// reference.
void cut_escaped(std::string& text, std::size_t room)
{
    if (text.size() <= room)
        return;
    // Example: "a&amp;b" with room 4 finds '&' at 1 and its ';' at 5, past the room, so it is cut
    // to "a". With room 6 the ';' fits and "a&amp;" stays. With room 0 the text is emptied.
    const std::size_t amp = room == 0 ? std::string::npos : text.rfind('&', room - 1);
    if (amp != std::string::npos && text.find(';', amp) >= room)
        room = amp;
    text.resize(room);
}

// The clock of the OS services; all zeros once they are gone.
LocalTime local_time()
{
    LocalTime now;
    if (os_sys.is_available())
        os_sys->GetLocalTime(now);
    return now;
}

} // namespace

std::string EscapeHtml(const char* text)
{
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *c;
        }
    }
    return out;
}

CHtmlLog::CHtmlLog(const char* file_name)
{
    const char* name = (file_name != nullptr && *file_name != '\0') ? file_name : "log.html";
    if (kernel_store.is_available())
        path_ = std::string(kernel_store->GetFolder()) + name;

    std::FILE* file = nullptr;
    try {
        if (!path_.empty() && os_io.is_available())
            file = os_io->OpenFile(path_.c_str(), "wt");
        if (file != nullptr) {
            const LocalTime now = local_time();
            char date[32];
            std::snprintf(date, sizeof date, "%02i.%02i.%i", now.day, now.month, now.year);
            os_io->PutString("<Title>Log File</Title>\n", file);
            os_io->PutString("<Html> <Body BgColor = Cornsilk>\n", file);
            os_io->PutString("<B><Font Size = 3 Color = DarkBlue Face = Verdana>Tarv Game Log File - ", file);
            os_io->PutString(date, file);
            os_io->PutString("</B><BR><BR>\n", file);
            // The handle is nulled before closing, so the catch below cannot close it a second
            // time.
            os_io->CloseFile(std::exchange(file, nullptr));
            // This must be set before the first record, since WriteV and Line write nothing while
            // it is false.
            open_ = true;
            Debug("Log on.");
        }
    } catch (...) {
        if (file != nullptr)
            os_io->CloseFile(file);
        // Left false, the destructor writes no footer and every record is dropped.
        open_ = false;
    }
    // Clears whatever the constructor's own record counted, so callers' counts start at zero.
    counters_ = {};
}

CHtmlLog::~CHtmlLog()
{
    if (!open_)
        return;
    try {
        Debug("Log off.");
        Append("</Body>\n</Html>\n");
    } catch (...) {
        // A failing footer must not take the shutdown down with it.
    }
}

std::uint64_t CHtmlLog::GetCount(int kind) const
{
    // Kinds 1 to 6 read their own counter, so GetCount(7) or any higher kind returns the sum of
    // all six. Zero and negative kinds return 0.
    if (kind >= 1 && kind <= 6)
        return counters_[kind - 1];
    if (kind > 6) {
        std::uint64_t sum = 0;
        for (const std::uint64_t n : counters_)
            sum += n;
        return sum;
    }
    return 0;
}

void CHtmlLog::WriteV(const Record& record, const char* format, std::va_list args)
{
    // With the default level 5, kind 6 records are dropped and kinds 1 to 5 pass.
    if (!open_ || format == nullptr || record.kind < 1 || record.kind > 6 || level_ < record.kind)
        return;
    // Counted before formatting, and only for records that passed the filter above.
    ++counters_[record.kind - 1];

    // 254 characters of message at most, as every engine message.
    char message[256];
    std::vsnprintf(message, 255, format, args);

    const LocalTime now = local_time();
    char time[32];
    std::snprintf(time, sizeof time, "%02i:%02i:%02i.%03i", now.hour, now.minute, now.second, now.millisecond);

    // Escaping can make the texts up to five times longer; they are cut so
    // that the row still fits and keeps its closing tags.
    std::string head = "<Table cellspacing=0 cellpadding=0 border=0><tr><td><Font Size = 1 Color = GREEN>";
    head += time;
    head += "&nbsp;&nbsp;-&nbsp;&nbsp;</Font></td><td align=left width='1280'><Font Size = 1 Color = ";
    head += color_name(record.color);
    head += " Face = Verdana>";
    if (record.bold)
        head += "<B>";
    const char* const close_bold = record.bold ? "</B>" : "";
    const char* const location_open = record.file != nullptr ? "<Font Color = GRAY>  [" : "";
    const char* const location_close = record.file != nullptr ? "]</Font>" : "";
    const char* const tail = "</Font></td></tr></Table>\n";

    std::string text = EscapeHtml(message);
    std::string location;
    if (record.file != nullptr) {
        char plain[256];
        std::snprintf(plain, 255, "%s, line %u", record.file, record.line);
        location = EscapeHtml(plain);
    }
    const std::size_t fixed = head.size() + std::strlen(close_bold) + std::strlen(location_open) +
                              std::strlen(location_close) + std::strlen(tail);
    // The message gets the room first and the location gets what is left, so a long message can
    // push the location out entirely.
    std::size_t room = max_row > fixed ? max_row - fixed : 0;
    cut_escaped(text, room);
    // This cannot wrap, because cut_escaped leaves the text no longer than room.
    room -= text.size();
    cut_escaped(location, room);

    const std::string row = head + text + close_bold + location_open + location + location_close + tail;
    Append(row.c_str());
}

void CHtmlLog::Line()
{
    if (!open_ || level_ < kind_info)
        return;
    // A separator line counts as an info record.
    ++counters_[kind_info - 1];
    Append("<hr width=100% noshade size='1px'>");
}

bool CHtmlLog::Append(const char* text)
{
    // Returns false and drops the text when the OS services are gone or the file cannot be opened.
    // No error reaches the caller.
    if (!os_io.is_available())
        return false;
    std::FILE* file = os_io->OpenFile(path_.c_str(), "at");
    if (file == nullptr)
        return false;
    os_io->PutString(text, file);
    os_io->CloseFile(file);
    return true;
}

} // namespace velmo::kernel_impl
