// The read-only catalogue of the city: the epochs in order, the constructions
// each offers (plan thresholds, price, chip type, icons, the mini-puzzle that
// wins the plan), the constructions built after the last epoch, and the names
// and colours of the resources.  Read from "Settings/Scenes/Shop/epochs.xml";
// a file that cannot be read, or one whose epochs do not each hold four
// constructions, gives an empty catalogue that answers every call.
#pragma once

#include "scenes/puzzles/puzzle_desc.h"
#include "user/progress_links.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmo {
class CXmlNode;
}

struct ResourceAmount {
    std::int64_t type = 0;
    int amount = 0;
};

struct ConstructionDesc {
    std::string id;
    int background = 0;
    std::string music;
    std::string icon_no_plan;
    std::string icon_has_plan;
    std::string icon_bought;
    PuzzleDesc puzzle;
    int ball_type = 0;
    // The string alias that says what the construction brings (its Brings
    // element's "string"); empty when the catalogue names none.
    std::string brings;
    std::vector<ResourceAmount> plan_price;
    std::vector<ResourceAmount> price;
};

struct EpochDesc {
    std::string title;
    int background = -1;
    std::string music;
    std::vector<ConstructionDesc> constructions;
};

// The files write AARRGGBB; labels take AABBGGRR.
constexpr std::uint32_t SwapRedBlue(std::uint32_t color)
{
    return (color & 0xFF00FF00u) | ((color & 0x00FF0000u) >> 16) | ((color & 0x000000FFu) << 16);
}

struct ResourceStringDesc {
    std::string alias;
    // Red and blue exchanged against the file's AARRGGBB: FF102030 is kept as
    // FF302010, the order the text renderer takes.
    std::uint32_t color = 0;
};

class CEpochsDepot {
public:
    // The shop's tables show four constructions per epoch.
    static constexpr std::size_t constructions_per_epoch = 4;

    // Reads the root "Epochs"; an invalid node gives the empty catalogue.
    // While the depot lives the player's progress sees its epochs.
    explicit CEpochsDepot(const velmo::CXmlNode& root);
    ~CEpochsDepot();
    CEpochsDepot(const CEpochsDepot&) = delete;
    CEpochsDepot& operator=(const CEpochsDepot&) = delete;

    // The first construction with the id, epochs in order before the final
    // ones; a shared empty record for the empty id or no match.
    const ConstructionDesc& FindConstruction(const std::string& id) const;

    // The picture, words and colour that the city's info page shows for
    // what the construction brings: its chip type's picture, and the words
    // of its Brings string when it has one, else the name and colour of the
    // resource its chip credits (empty text and colour 0 for a chip that
    // credits none, or a catalogue without resource strings).  Nothing is
    // written when the type has no chip record.
    void GetBallResourceInfo(const std::string& id, std::string& sprite, std::string& text, unsigned& color) const;

    // Of the index-th construction of the current epoch; 0 when the type is
    // not listed or all epochs are complete.
    int GetConstructionPrice(std::size_t index, std::int64_t type) const;
    int GetPlanPrice(std::size_t index, std::int64_t type) const;
    // The player holds the price (the epochs must not be complete).
    bool CanAffordConstruction(std::size_t index) const;
    // The player holds the plan's thresholds; always after the last epoch.
    bool CanAffordPlan(std::size_t index) const;
    // A construction of the current epoch that is affordable and not built.
    bool HasAffordableConstruction() const;
    // Buys the index-th current construction for its price once the player
    // owns its plan and holds the price (the final constructions ask for
    // neither); false, with nothing changed, for one built already or not
    // yet affordable.  The shop builds through it, and so do the checks
    // that play the campaign headless.
    bool BuyCurrentConstruction(std::size_t index) const;

    // The current epoch's constructions, or the final ones after the last.
    std::size_t GetCurrentConstructionCount() const;
    const ConstructionDesc& GetCurrentConstruction(std::size_t index) const;
    const std::string& GetCurrentConstructionId(std::size_t index) const;

    const std::vector<EpochDesc>& GetEpochs() const { return _epochs; }
    std::size_t GetEpochCount() const { return _epochs.size(); }
    const std::vector<ConstructionDesc>& GetGameCompleteConstructions() const { return _game_complete.constructions; }
    std::uint64_t GetTotalConstructionCount() const { return _total_construction_count; }
    const std::string& GetDefPuzzleParts() const { return _def_puzzle_parts; }
    const std::vector<ResourceStringDesc>& GetResourceStrings() const { return _resource_strings; }

private:
    // What the player's progress reads of the catalogue.
    class ProgressView : public IEpochsCatalogue {
    public:
        // Takes the media and ids of a loaded catalogue.
        void Fill(const CEpochsDepot& depot);
        std::uint64_t GetEpochCount() const override { return _epochs.size(); }
        const EpochMediaDesc& GetEpoch(std::uint64_t index) const override;
        const ConstructionMediaDesc& FindConstruction(const std::string& id) const override;
        const std::vector<std::string>& GetFinalConstructions() const override { return _final_constructions; }

    private:
        std::vector<EpochMediaDesc> _epochs;
        std::map<std::string, ConstructionMediaDesc> _constructions;
        std::vector<std::string> _final_constructions;
    };

    bool Load(const velmo::CXmlNode& root);
    const std::vector<ConstructionDesc>& CurrentConstructions() const;
    static int FindAmount(const std::vector<ResourceAmount>& list, std::int64_t type);
    static bool Holds(const std::vector<ResourceAmount>& list);

    std::vector<EpochDesc> _epochs;
    EpochDesc _game_complete;
    std::uint64_t _total_construction_count = 0;
    std::string _def_puzzle_parts;
    std::vector<ResourceStringDesc> _resource_strings;
    ProgressView _progress_view;
};

inline velmo::depot_provider<CEpochsDepot> epochs_depot("epochs depot");

// From the root "Epochs" of the file; only the shop creates it, once.
void CreateEpochsDepot(const std::string& file_name);
void DestroyEpochsDepot();
