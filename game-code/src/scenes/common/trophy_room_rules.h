// The trophy room's decisions that need no widget: who may submit, what is
// submitted, what the player record keeps of a remembered login (the login
// and the password's digest, never the password), and the profile address.
#pragma once

#include "net/trophy_data.h"
#include "user/user.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trophy_room {

// The room's own refusal, beside the reply codes of the sender.
extern const char* const too_many_logins;

// True when `login` would be one login too many: the logins that have
// submitted already exceed `limit` and `login` is not among them.
bool IsLoginRefused(const std::vector<std::string>& sent_logins, std::uint64_t limit, const std::string& login);

// The digest to send for what the password field holds: a field still
// holding the remembered digest sends it as it is.
std::string PasswordDigest(const std::string& typed, const std::string& saved_digest);

// One row per trophy the player owns, in id order, with its date.
net::TrophyData BuildSubmission(const CUser::Trophies& trophies, const std::string& login,
                                const std::string& password_digest, const std::string& game_id,
                                const std::string& game_version);

// After a successful submission: the login joins the sent logins once; the
// saved login and digest become the typed ones when remembered, else empty.
void RecordSuccess(const std::string& login, const std::string& password_digest, bool remember,
                   std::vector<std::string>& sent_logins, std::string& saved_login, std::string& saved_digest);

// Letters, digits and "-._~" stay, a blank becomes "+", any other byte
// "%xx" in lower-case hexadecimal.
std::string EncodeForAddress(const std::string& text);

// `format` with its first "%s" replaced by the encoded login; nothing else
// of it is interpreted, and a format without "%s" is returned as it is.
std::string ProfileAddress(const std::string& format, const std::string& login);

} // namespace trophy_room
