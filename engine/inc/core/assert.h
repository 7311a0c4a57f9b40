// The single failure-report entry.  Every report goes to the one process-wide
// handler (the kernel's, while the kernel runs); a crash report then throws
// crush_exception and never returns to its caller.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace velmo::core {

namespace assert_kind {
enum : int { crash = 0, brk = 1, error = 2, warning = 3 };
}

using assert_handler = void (*)(int kind, bool is_assert, const char* file, unsigned line, const char* message);

// Access to the handler slot: stores `handler` unless read_only; returns the
// handler that is set afterwards.
assert_handler assert_handler_slot(bool read_only, assert_handler handler);
void set_assert_handler(assert_handler handler);

void report_assert(int kind, bool is_assert, const char* file, unsigned line, const char* message);
void report_assert(int kind, bool is_assert, const char* file, unsigned line, const std::string& message);

class crush_exception : public std::exception {
public:
    crush_exception(const char* file, std::uint32_t line, const char* const& message);
    crush_exception(const crush_exception&) = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& file() const { return file_; }
    std::uint32_t line() const { return line_; }

private:
    std::string file_;
    std::uint32_t line_;
    std::string message_;
};

} // namespace velmo::core

// A failed condition is a crash report carrying the condition's text.
#define VELMO_ASSERT(cond)                                                                        \
    do {                                                                                          \
        if (!(cond))                                                                              \
            ::velmo::core::report_assert(::velmo::core::assert_kind::crash, true, __FILE__,       \
                                         __LINE__, #cond);                                        \
    } while (false)

// A failed condition reported with another kind (error, warning); the caller goes on.
#define VELMO_CHECK(kind, cond)                                                                   \
    ((cond) ? true                                                                                \
            : (::velmo::core::report_assert(::velmo::core::assert_kind::kind, true, __FILE__,     \
                                            __LINE__, #cond),                                     \
               false))

// A report with a formatted text, not tied to a condition.
#define VELMO_REPORT(kind, message)                                                               \
    ::velmo::core::report_assert(::velmo::core::assert_kind::kind, false, __FILE__, __LINE__, message)
