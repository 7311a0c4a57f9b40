/*
 * Mixes chips by type in stages. Each stage takes the next of the level's chip types and marks
 * every free, non-bomb chip of that type to be replaced by a random other type. Launch runs the
 * first stage that has something to mix at once. Update starts the next stage each time
 * stage_delay has passed on the timer, and Finish comes when the types run out. Pause and Resume
 * only hold the timer.
 */
#include "scenes/game/gamefield/bonuses/mixer_bonus.h"

#include "core/random.h"
#include "objects/xml.h"

CMixerBonus::CMixerBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), stage_sound_(node.GetString("stage_sound", "")),
      stage_delay_ms_(static_cast<std::int64_t>(node.GetFloat("stage_delay", 0.0f) * 1000.0f))
{
}

bool CMixerBonus::Launch(std::int64_t)
{
    stage_ = -1;
    mixed_.clear();
    NextStage();
    return true;
}

bool CMixerBonus::NextStage()
{
    const std::vector<std::int64_t> types = bonus_field::ChipTypes();
    const int count = static_cast<int>(types.size());
    bool mixed_any = false;
    // Types with no chips to mix are skipped without waiting, so one call can move through several
    // stages.
    while (!mixed_any) {
        ++stage_;
        if (stage_ >= count)
            return false;
        const std::int64_t type = types[static_cast<std::size_t>(stage_)];
        for (std::int64_t cell = 0, cells = bonus_field::CellCount(); cell < cells; ++cell) {
            const auto index = static_cast<std::uint64_t>(cell);
            // mixed_ limits each cell to one mix per launch, even if its chip now reads as a later
            // stage's type.
            if (!IsFreePlainChip(cell) || static_cast<std::int64_t>(source_->GetChipType(index)) != type ||
                mixed_.count(cell) != 0)
                continue;
            std::int64_t replacement = type;
            do
                replacement = types[static_cast<std::size_t>(velmo::core::random_int(0, count - 1))];
            while (replacement == type && count > 1);
            source_->MarkChipForKill(index, static_cast<std::uint64_t>(replacement));
            mixed_.insert(cell);
            mixed_any = true;
        }
    }
    // No stage sound plays when the first type in the list is the one being mixed.
    if (stage_ != 0)
        bonus_services::PlaySound(stage_sound_);
    timer_.restart();
    return true;
}

void CMixerBonus::Update(float)
{
    if (!IsActive())
        return;
    // A Mixer that found nothing to mix at its launch never started its timer.
    if (timer_.is_stopped()) {
        Finish();
        return;
    }
    if (timer_.is_paused() || timer_.time() < stage_delay_ms_)
        return;
    if (!NextStage())
        Finish();
}

void CMixerBonus::Pause()
{
    if (timer_.is_running())
        timer_.pause();
}

void CMixerBonus::Resume()
{
    if (timer_.is_paused())
        timer_.unpause();
}
