/*
 * Routes assertion reports through one process-wide handler, kept in a function-local static and
 * set through set_assert_handler. Every report reaches that handler first. Crash-kind reports then
 * throw crush_exception, so a handler can log them but cannot stop the throw.
 */
#include "core/assert.h"

namespace velmo::core {

assert_handler assert_handler_slot(bool read_only, assert_handler handler)
{
    static assert_handler slot = nullptr;
    if (!read_only)
        slot = handler;
    return slot;
}

void set_assert_handler(assert_handler handler)
{
    assert_handler_slot(false, handler);
}

void report_assert(int kind, bool is_assert, const char* file, unsigned line, const char* message)
{
    if (assert_handler handler = assert_handler_slot(true, nullptr))
        handler(kind, is_assert, file, line, message);
    // Any other kind returns to the caller after the handler has run. A null or empty message
    // becomes "no description".
    if (kind == assert_kind::crash) {
        const char* text = (message != nullptr && *message != '\0') ? message : "no description";
        throw crush_exception(file != nullptr ? file : "", line, text);
    }
}

void report_assert(int kind, bool is_assert, const char* file, unsigned line, const std::string& message)
{
    report_assert(kind, is_assert, file, line, message.c_str());
}

crush_exception::crush_exception(const char* file, std::uint32_t line, const char* const& message)
    : file_(file != nullptr ? file : ""), line_(line), message_(message != nullptr ? message : "no description")
{
}

} // namespace velmo::core
