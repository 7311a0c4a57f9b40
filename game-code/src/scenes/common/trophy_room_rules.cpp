/*
 * Carries out the trophy room's widget-free rules: the login limit, which password digest to send,
 * one submission row per owned trophy, what a successful login records, and the profile address.
 * The functions share no state; callers pass the sent logins and saved login fields in and get
 * them back changed.
 */
#include "scenes/common/trophy_room_rules.h"

#include "net/hash_password.h"

#include <algorithm>

namespace trophy_room {

const char* const too_many_logins = "TOOMANYLOGINS";

bool IsLoginRefused(const std::vector<std::string>& sent_logins, std::uint64_t limit, const std::string& login)
{
    // Strictly more than `limit`: with a limit of 2 and two logins sent, a third login still
    // passes.
    return sent_logins.size() > limit && std::find(sent_logins.begin(), sent_logins.end(), login) == sent_logins.end();
}

std::string PasswordDigest(const std::string& typed, const std::string& saved_digest)
{
    // The empty check keeps an empty field from matching an empty saved digest and skipping the
    // hash.
    if (!saved_digest.empty() && typed == saved_digest)
        return saved_digest;
    std::string digest;
    net::HashPassword(typed.c_str(), digest);
    return digest;
}

net::TrophyData BuildSubmission(const CUser::Trophies& trophies, const std::string& login,
                                const std::string& password_digest, const std::string& game_id,
                                const std::string& game_version)
{
    net::TrophyData data;
    data.Set(login, password_digest, game_id, game_version);
    for (const auto& trophy : trophies)
        data.AddTrophy(trophy.first, trophy.second.time);
    return data;
}

void RecordSuccess(const std::string& login, const std::string& password_digest, bool remember,
                   std::vector<std::string>& sent_logins, std::string& saved_login, std::string& saved_digest)
{
    // A repeated login is not added again, so it does not count twice toward the limit.
    if (std::find(sent_logins.begin(), sent_logins.end(), login) == sent_logins.end())
        sent_logins.push_back(login);
    // Not remembering clears both the saved login and the saved digest.
    saved_login = remember ? login : std::string();
    saved_digest = remember ? password_digest : std::string();
}

std::string EncodeForAddress(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // The unsigned byte keeps bytes above 127 within the table, so 'é' in UTF-8 becomes
        // "%c3%a9".
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool alphanumeric =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

std::string ProfileAddress(const std::string& format, const std::string& login)
{
    std::string address = format;
    const std::size_t slot = address.find("%s");
    if (slot != std::string::npos)
        address.replace(slot, 2, EncodeForAddress(login));
    return address;
}

} // namespace trophy_room
