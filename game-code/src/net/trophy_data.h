// One trophy submission and the request document built from it.  The
// document escapes only the login and the password digest; every other text
// travels as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

class TrophyData {
public:
    TrophyData();

    void Set(const std::string& login, const std::string& password_digest, const std::string& game_id,
             const std::string& game_version);
    void Clear();

    // Throws std::runtime_error when `cost` (parameter 4) is neither empty nor
    // starts with a decimal integer; no row is added then.
    void AddTrophy(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3,
                   const std::string& cost, const std::string& p5);
    // The id and the date, in UTC, on which the player earned the trophy.
    void AddTrophy(const std::string& id, std::int64_t time);
    void AddTrophy(const std::string& id, const std::string& date);

    const std::string& PasswordDigest() const { return password_digest_; }
    const std::string& Login() const { return login_; }
    const std::string& GameId() const { return game_id_; }
    const std::string& GameVersion() const { return game_version_; }
    const std::vector<std::vector<std::string>>& Trophies() const { return trophies_; }

private:
    std::string password_digest_;
    std::string login_;
    std::string game_id_;
    std::string game_version_;
    std::vector<std::vector<std::string>> trophies_;
};

std::string EscapeXmlAttribute(const std::string& text);

// "MM/DD/YY hh:mm:ss" of `time` (seconds since 1970) broken down in UTC.
std::string TrophyDateText(std::int64_t time);

// The request document: the head with the game and the user, one TROPHY
// element per row carrying only its non-empty parameters, then the end tag.
std::string BuildRequestDocument(const TrophyData& data);

} // namespace net
