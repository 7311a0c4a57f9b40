// The engine's log service, reached through `velmo::kernel_log`.  Records are
// printf-formatted, filtered by a level of detail (0 silences everything, 5
// writes everything) and counted per kind.  Messages are plain text: the log
// implementation escapes them for its own output format, so callers never
// escape anything themselves.
#pragma once

#include <cstdarg>
#include <cstdint>

#if defined(__GNUC__)
#define VELMO_PRINTF(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define VELMO_PRINTF(format_index, first_arg)
#endif

namespace velmo {

class ILog {
public:
    // Chooses the colour of a row.  Values outside 0 to 8 write GREEN.
    using ColorType = int;
    enum : ColorType {
        color_default = 0,   // GREEN
        color_black = 1,     // Info, InfoBold
        color_red = 2,       // Critical, Error
        color_green = 3,
        color_blue = 4,      // Write callers: "Resource pak", "Save folder", system information
        color_magenta = 5,   // Warning
        color_dark_cyan = 6, // Debug
        color_dark_gray = 7,
        color_none = 8,      // no colour text at all
    };

    // Record kinds, which are also the counter indices of GetCount and the
    // level a record needs to be written.
    enum : int {
        kind_critical = 1,
        kind_error = 2,
        kind_warning = 3,
        kind_info = 4,
        kind_debug = 5,
        kind_count = 6, // never counted by the engine's logs; GetCount above 6 sums 1 to 6
    };

    // One record before formatting: what the level test, the counter and the
    // row layout need.  `file` is null (and `line` 0) outside the location forms.
    struct Record {
        int kind;
        ColorType color;
        bool bold;
        unsigned line;
        const char* file;
    };

    virtual ~ILog() = default;

    virtual void SetLevel(int level) = 0;
    virtual int GetLevel() const = 0;
    // Records written of kind 1 to 6; any kind above 6 gives the sum of all six.
    virtual std::uint64_t GetCount(int kind) const = 0;

    // The one formatting entry every record operation below goes through.  A
    // null format writes and counts nothing.
    virtual void WriteV(const Record& record, const char* format, std::va_list args) = 0;
    // A horizontal separator; level 4, counted as kind 4.
    virtual void Line() = 0;

    void Critical(const char* format, ...) VELMO_PRINTF(2, 3);
    void Critical(unsigned line, const char* file, const char* format, ...) VELMO_PRINTF(4, 5);
    void Error(const char* format, ...) VELMO_PRINTF(2, 3);
    void Error(unsigned line, const char* file, const char* format, ...) VELMO_PRINTF(4, 5);
    void Warning(const char* format, ...) VELMO_PRINTF(2, 3);
    void Warning(unsigned line, const char* file, const char* format, ...) VELMO_PRINTF(4, 5);
    void Info(const char* format, ...) VELMO_PRINTF(2, 3);
    void InfoBold(const char* format, ...) VELMO_PRINTF(2, 3);
    void Write(ColorType color, bool bold, const char* format, ...) VELMO_PRINTF(4, 5);
    void Debug(const char* format, ...) VELMO_PRINTF(2, 3);

private:
    void Forward(const Record& record, const char* format, std::va_list args) { WriteV(record, format, args); }
};

#define VELMO_LOG_FORWARD(record_init)      \
    std::va_list args;                      \
    va_start(args, format);                 \
    Forward(record_init, format, args);     \
    va_end(args)

inline void ILog::Critical(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_critical, color_red, true, 0, nullptr})); }
inline void ILog::Critical(unsigned line, const char* file, const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_critical, color_red, true, line, file})); }
inline void ILog::Error(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_error, color_red, false, 0, nullptr})); }
inline void ILog::Error(unsigned line, const char* file, const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_error, color_red, false, line, file})); }
inline void ILog::Warning(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_warning, color_magenta, false, 0, nullptr})); }
inline void ILog::Warning(unsigned line, const char* file, const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_warning, color_magenta, false, line, file})); }
inline void ILog::Info(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_info, color_black, false, 0, nullptr})); }
inline void ILog::InfoBold(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_info, color_black, true, 0, nullptr})); }
inline void ILog::Write(ColorType color, bool bold, const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_info, color, bold, 0, nullptr})); }
inline void ILog::Debug(const char* format, ...) { VELMO_LOG_FORWARD((Record{kind_debug, color_dark_cyan, false, 0, nullptr})); }

#undef VELMO_LOG_FORWARD

// Trace lines (widget events, cache progress) are accepted and dropped.
inline void LogTrace(const char* /*format*/, ...) {}

} // namespace velmo
