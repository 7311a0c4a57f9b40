// Fuzzes the record of mended names beside the profiles file, read as the
// profiles open (with the scramble's load hook when the input's first byte
// is odd) and handed to a book of high scores.  Nothing may crash or stop
// the program, no profile is renamed by what the record holds, and every
// name handed over is one of a profile there.
#include "user_files.h"

#include "user/user_profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every profile holds the same player, of a uuid of its own bytes.
class FixedPlayer final : public CUserProfiles::ISerializable {
public:
    bool Load(std::istream&) override { return true; }
    bool Save(std::ostream& stream) override { return static_cast<bool>(stream << "player"); }
    bool ReadUuid(std::istream&, boost::uuids::uuid& uuid) override
    {
        std::fill(uuid.begin(), uuid.end(), 0x5a);
        return true;
    }
};

class Book final : public IHiscoresBook {
public:
    void SetAdventureTime(std::uint64_t, float) override {}
    void SetTourneyTime(std::int64_t, float) override {}
    void AddBlitzResult(unsigned, std::uint64_t, int) override {}
    bool FollowMendedNames(const std::vector<MendedName>& names) override
    {
        handed.insert(handed.end(), names.begin(), names.end());
        return true;
    }

    std::vector<MendedName> handed;
};

const std::vector<std::string> players = {"Ann", "Bo", "L?e"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velmo::fuzz::PrepareFolder() + "profiles.xml";
    const std::string record = path + ".mended";
    const DataHook hook = size != 0 && (data[0] & 1) != 0 ? MakeScrambleHook(ScrambleKey()) : DataHook();
    std::remove(path.c_str());
    {
        CUserProfiles profiles(CUserProfiles::archive_binary, path, hook, hook, velmo::fuzz::WritePlainly);
        for (const std::string& name : players)
            profiles.AddUser(name, false);
        if (!profiles.Save())
            std::abort();
    }
    velmo::fuzz::WriteInput("profiles.xml.mended", data, size);
    {
        CUserProfiles profiles(CUserProfiles::archive_binary, path, hook, hook, velmo::fuzz::WritePlainly);
        std::vector<std::string> names;
        profiles.GetUsers(names);
        if (names != players)
            std::abort();
        profiles.SetSerializer(std::make_unique<FixedPlayer>());
        Book book;
        profiles.HandMendedNamesTo(book);
        for (const MendedName& name : book.handed)
            if (std::find(players.begin(), players.end(), name.mended) == players.end())
                std::abort();
        profiles.TakeNotices();
    }
    std::remove(record.c_str());
    std::remove((record + ".damaged").c_str());
    return 0;
}
