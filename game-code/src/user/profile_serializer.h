// The serialiser of the object a profile stores, over Boost's archives
// without header: binary, or XML (read by the reader that steps over
// elements it does not expect).  Boost.Serialization compiles slowly:
// include this only where a serialiser is installed.
#pragma once

#include "core/handles.h"
#include "kernel/log.h"
#include "user/user_profiles.h"

#include "user/archives.h"

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <exception>
#include <istream>
#include <memory>
#include <ostream>

// The flags open the archives without header; binary archives also without
// the locale facet, which only wide streams use.
template <class Game, class IArchive, class OArchive, unsigned LoadFlags, unsigned SaveFlags>
class profile_serializer final : public CUserProfiles::ISerializable {
public:
    explicit profile_serializer(Game& game) : _game(&game) {}

    // The game's own step after a load (Game::Loaded) runs once the archive
    // is read whole and closed, and only then.
    bool Load(std::istream& stream) override
    {
        return Guard("load", [&] {
                   IArchive archive(stream, LoadFlags);
                   archive >> boost::serialization::make_nvp("ProfileData", *_game);
               }) &&
               Guard("load", [&] { _game->Loaded(); });
    }

    // Game::ReadUuid reads the head of a stored game as far as the uuid.
    bool ReadUuid(std::istream& stream, boost::uuids::uuid& uuid) override
    {
        try {
            IArchive archive(stream, LoadFlags);
            uuid = Game::ReadUuid(archive);
            return true;
        } catch (const std::exception&) {
        } catch (...) {
        }
        return false;
    }

    bool Save(std::ostream& stream) override
    {
        return Guard("save", [&] {
            OArchive archive(stream, SaveFlags);
            archive << boost::serialization::make_nvp("ProfileData", *_game);
        });
    }

private:
    // Runs one direction; a failure is logged ("load" or "save") and false.
    template <class Work>
    static bool Guard(const char* direction, Work work)
    {
        try {
            work();
            return true;
        } catch (const std::exception& e) {
            critical("CUserProfiles: profile %s failure - %s", direction, e.what());
        } catch (...) {
            critical("CUserProfiles: profile %s unknown failure", direction);
        }
        return false;
    }

    template <class... Args>
    static void critical(const char* format, Args... args)
    {
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Critical(format, args...);
    }

    Game* _game;
};

template <class Game>
void CUserProfiles::SetSerializer(Game& game)
{
    using namespace boost::archive;
    std::unique_ptr<ISerializable> serializer;
    if (_archive_type == archive_binary)
        serializer = std::make_unique<profile_serializer<Game, checked_binary_iarchive, binary_oarchive,
                                                         no_header | no_codecvt, no_header | no_codecvt>>(game);
    else if (_archive_type == archive_xml)
        serializer = std::make_unique<
            profile_serializer<Game, skip_xml_iarchive, xml_oarchive, no_header | no_xml_tag_checking, no_header>>(game);
    SetSerializer(std::move(serializer));
}
