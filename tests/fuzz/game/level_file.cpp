// Fuzzes the level file reader in both its forms and the board model over
// what it reads.  An input whose first byte is even is a shipped level
// started fresh: a crash report for a content fault (a puzzle layer of the
// base tile) is the designed end there.  An odd first byte makes it a saved
// board resumed: that must never stop the game, and a board that loads is
// played a little, saved, and must read back to the same text.
#include "board_play.h"

#include "scenes/game/gamefield/level_file.h"

#include "core/assert.h"
#include "core/random.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velmo::core::seed_random(1);
    const bool saved = size != 0 && (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + (size != 0 ? 1 : 0), size != 0 ? size - 1 : 0);
    CBoardModel& model = velmo::fuzz::BoardModel();
    LevelDesc level;
    std::string error;
    if (saved) {
        LevelDesc fresh;
        fresh.width = 3;
        fresh.height = 3;
        ChipDesc red;
        red.type = 1;
        model.ResumeLevel(text, fresh, {red});
    } else {
        if (!ReadLevelText(text, level, error))
            return 0;
        std::vector<ChipDesc> types;
        for (std::int64_t type = 1; type <= 4; ++type)
            types.push_back({type, CHIP_KIND_BALL, 10, {}});
        try {
            model.StartLevel(level, types);
        } catch (const velmo::core::crush_exception&) {
            return 0;
        }
    }
    velmo::fuzz::PlayBoard(model);
    const std::string written = model.SaveLevel();
    LevelDesc again;
    if (!ReadLevelText(written, again, error) || WriteLevelText(again) != written)
        std::abort();
    return 0;
}
