/*
 * Implements the two board effects. The scale tween writes one value into both base scales. The
 * bounce runs on elapsed time against one static set of settings: it squashes the chip, lifts it,
 * drops it back, then writes exact zero offsets and ends. row_delay is read once, when a bounce is
 * built; the other settings are read on every update.
 */
#include "scenes/game/gamefield/chip_effects.h"

#include "objects/xml.h"
#include "scenes/game/depots/level_depot.h"

#include <memory>

using Mask = velmo::EffectChangeMask;

std::shared_ptr<velmo::AEffect> CScaleEffect::Clone()
{
    return Fresh(*this);
}

void CScaleEffect::Apply(velmo::EffectValues* values, float value)
{
    values->mask |= Mask::SCALE;
    values->base_scale_x = values->base_scale_y = value;
}

CBounceEffect::Settings& CBounceEffect::GetSettings()
{
    static Settings settings;
    return settings;
}

void CBounceEffect::LoadSettings(const velmo::CXmlNode& settings)
{
    const velmo::CXmlNode node = settings.SelectNode("BounceEffect");
    Settings& s = GetSettings();
    s.height = node.GetFloat("height", s.height);
    s.time = node.GetFloat("time", s.time);
    s.row_delay = node.GetFloat("row_delay", s.row_delay);
    s.flattening_time = node.GetFloat("flattening_time", s.flattening_time);
    s.flattening_scale = node.GetFloat("flattening_scale", s.flattening_scale);
}

CBounceEffect::CBounceEffect(std::int64_t cell, std::int64_t base_row) : ATimedEffect(0.0f, true, true)
{
    const CLevelDepot* level = level_depot.get();
    const std::int64_t width = level != nullptr ? level->GetWidth() : 0;
    const std::int64_t row = width > 0 && cell >= 0 ? cell / width : 0;
    // With width 8, cell 20 is row 2, so base_row 5 and row_delay 0.1 give a 0.3 s delay. Without
    // a level or a width, row counts as 0.
    start_delay = static_cast<float>(base_row - row) * GetSettings().row_delay;
}

std::shared_ptr<velmo::AEffect> CBounceEffect::Clone()
{
    return Fresh(*this);
}

void CBounceEffect::DoReset(bool to_end)
{
    const Settings& s = GetSettings();
    // Jumping to the full length makes the next update take the final branch and end at rest.
    elapsed = to_end ? 2.0f * s.time + start_delay + s.flattening_time : 0.0f;
}

void CBounceEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    const Settings& s = GetSettings();
    elapsed += dt;
    const float u = elapsed - start_delay;
    if (u <= 0.0f)
        return;
    if (u <= s.flattening_time) {
        values->mask |= Mask::SCALE;
        values->add_scale_y = u / s.flattening_time * s.flattening_scale;
        return;
    }
    // up runs 0..1 while rising and 1..2 while falling. With the defaults, u = 1.75 gives up =
    // 0.5, add_y = -5 and add_scale_y = -0.4.
    const float up = (u - s.flattening_time) / s.time;
    if (u <= s.flattening_time + s.time) {
        values->mask |= Mask::MOVE | Mask::SCALE;
        values->add_y = -up * s.height;
        values->add_scale_y = (1.0f - up) * s.flattening_scale;
        return;
    }
    if (u < s.flattening_time + 2.0f * s.time) {
        values->mask |= Mask::MOVE;
        values->add_y = (up - 1.0f) * s.height - s.height;
        return;
    }
    // The end: back on the cell at natural size.
    values->mask |= Mask::MOVE | Mask::SCALE;
    values->add_x = values->add_y = 0.0f;
    values->add_scale_x = values->add_scale_y = 0.0f;
    End();
}
