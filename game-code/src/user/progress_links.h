// What the player's progress needs of the parts of the game that hold the
// epochs, the shared city view and the high scores.  Those parts install
// themselves in `progress_links` when they are created and remove
// themselves when they go; while a link is empty the progress operations
// see no epochs, tell no city view and record no high score.
#pragma once

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <string>
#include <vector>

// An epoch's look: the game background index and the music alias.
struct EpochMediaDesc {
    std::int64_t background = 0;
    std::string music;
};

// A construction's look and the ball type it brings into play.
struct ConstructionMediaDesc {
    std::int64_t background = 0;
    std::string music;
    std::int64_t ball_type = -1;
};

class IEpochsCatalogue {
public:
    virtual std::uint64_t GetEpochCount() const = 0;
    // A shared empty epoch (background 0, no music) outside the catalogue.
    virtual const EpochMediaDesc& GetEpoch(std::uint64_t index) const = 0;
    // A shared empty description for an unknown id.
    virtual const ConstructionMediaDesc& FindConstruction(const std::string& id) const = 0;
    // The constructions a complete city has.
    virtual const std::vector<std::string>& GetFinalConstructions() const = 0;

protected:
    ~IEpochsCatalogue() = default;
};

class ICityDepot {
public:
    virtual void SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode) = 0;

protected:
    ~ICityDepot() = default;
};

// A profile whose stored name the profiles mended as they read it: the
// player's uuid, as their stored progress holds it, both names, and the
// names every other profile holds now.  The player's rows are those of the
// uuid under the stored name, or under the name the player had before the
// damage (which the high scores hold, and no other profile does).  A name
// mended at an earlier start, whose rows may not have followed it then, is
// `earlier`: the player, told of the mend then, is told when they follow.
struct MendedName {
    boost::uuids::uuid uuid{};
    std::string stored;
    std::string mended;
    std::vector<std::string> others;
    bool earlier = false;
};

// The high-score tables, booked for the current player.
class IHiscoresBook {
public:
    virtual void SetAdventureTime(std::uint64_t level, float time) = 0;
    virtual void SetTourneyTime(std::int64_t level, float time) = 0;
    virtual void AddBlitzResult(unsigned difficulty, std::uint64_t wins, int score) = 0;
    // The rows of each player (their uuid, under the stored name or a name
    // no other profile holds) take the mended name.  True when the rows on
    // the disk carry the mended names: none had to follow, or those that
    // did are written.
    virtual bool FollowMendedNames(const std::vector<MendedName>& names) = 0;

protected:
    ~IHiscoresBook() = default;
};

struct ProgressLinks {
    IEpochsCatalogue* epochs = nullptr;
    ICityDepot* city = nullptr;
    IHiscoresBook* hiscores = nullptr;
};

inline ProgressLinks progress_links;
