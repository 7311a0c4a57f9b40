/*
 * Holds one submission's user, game and trophy rows and turns them into the request's XML text. A
 * trophy row is six texts, param0 to param5, and the two-argument AddTrophy overloads fill only
 * the id and the date. Dates are written from a UTC breakdown of a seconds count. Parts of the
 * document are cut to the size of a formatting buffer.
 */
#include "net/trophy_data.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace net {
namespace {

// The head and each attribute are formatted in a buffer of this size, so
// each is cut to one less character.
constexpr std::size_t format_buffer = 8192;

std::string Cut(std::string text)
{
    // Keeps at most 8191 characters, so a longer login or parameter is silently shortened.
    if (text.size() > format_buffer - 1)
        text.resize(format_buffer - 1);
    return text;
}

// Accepts optional leading white space and one sign before a digit. " -12x" passes, while "x1" and
// "+" fail.
bool StartsWithInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

} // namespace

TrophyData::TrophyData()
{
    Clear();
}

void TrophyData::Set(const std::string& login, const std::string& password_digest, const std::string& game_id,
                     const std::string& game_version)
{
    // The rows are left alone, so trophies added before a Set stay in the submission.
    login_ = login;
    password_digest_ = password_digest;
    game_id_ = game_id;
    game_version_ = game_version;
}

void TrophyData::Clear()
{
    // The rows are emptied as well, leaving a record as fresh as a newly constructed one.
    password_digest_.clear();
    login_.clear();
    game_id_.clear();
    game_version_.clear();
    trophies_.clear();
}

void TrophyData::AddTrophy(const std::string& p0, const std::string& p1, const std::string& p2,
                           const std::string& p3, const std::string& cost, const std::string& p5)
{
    if (!cost.empty() && !StartsWithInteger(cost))
        throw std::runtime_error("The \"cost\" parameter must have a numeric format.");
    // The row keeps all six texts, empty ones included, and BuildRequestDocument later skips the
    // empty ones.
    trophies_.push_back({p0, p1, p2, p3, cost, p5});
}

void TrophyData::AddTrophy(const std::string& id, std::int64_t time)
{
    // A time gmtime_r cannot break down gives an empty date, and the row then carries only its id.
    AddTrophy(id, TrophyDateText(time));
}

void TrophyData::AddTrophy(const std::string& id, const std::string& date)
{
    // The id lands in param0 and the date in param3.
    AddTrophy(id, "", "", date, "", "");
}

std::string EscapeXmlAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string TrophyDateText(std::int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    // gmtime_r gives null when the time cannot be broken down.
    if (gmtime_r(&t, &parts) == nullptr)
        return std::string();
    char text[256];
    // tm_mon counts from 0 and tm_year from 1900, so the month is shifted by one and % 100 keeps
    // the year's last two digits.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_year % 100, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string BuildRequestDocument(const TrophyData& data)
{
    // The game id goes in unescaped, and the game version is never written.
    std::string document = Cut("<DATA><GAME id=\"" + data.GameId() + "\"/><USER login=\"" +
                               EscapeXmlAttribute(data.Login()) + "\" pass=\"" +
                               EscapeXmlAttribute(data.PasswordDigest()) + "\" />");
    for (const auto& row : data.Trophies()) {
        document += "<TROPHY";
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (!row[i].empty())
                document += Cut(" param" + std::to_string(i) + "=\"" + row[i] + "\"");
        }
        document += "/>";
    }
    document += "</DATA>";
    return document;
}

} // namespace net
