// The tiles' light wave and glow settings, read with the board's settings:
// the board's model reads no XML, so its reader lives with the game's.
#include "scenes/game/gamefield/tiles_field.h"

#include "objects/xml.h"

namespace {

// A time in seconds from the file, with the current value as its default,
// kept in whole milliseconds.
std::uint64_t ReadMs(const velmo::CXmlNode& node, const char* name, std::uint64_t current)
{
    const float seconds = node.GetFloat(name, static_cast<float>(current) / 1000.0f);
    return seconds > 0.0f ? static_cast<std::uint64_t>(seconds * 1000.0f) : 0;
}

} // namespace

void CTilesField::LoadSettings(const velmo::CXmlNode& settings)
{
    TilesFieldSettings& s = GetSettings();
    const velmo::CXmlNode wave = settings.SelectNode("Lightwave");
    s.cell_delay_ms = ReadMs(wave, "cell_delay", s.cell_delay_ms);
    s.period_max_ms = ReadMs(wave, "period_max", s.period_max_ms);
    s.period_min_ms = ReadMs(wave, "period_min", s.period_min_ms);
    const velmo::CXmlNode glow = settings.SelectNode("LastPuzzlesGlow");
    s.glow_period_ms = ReadMs(glow, "glow_period", s.glow_period_ms);
    s.start_glow_delay_ms = ReadMs(glow, "start_glow_delay", s.start_glow_delay_ms);
    const int left = glow.GetInt("n_puzzles_left_for_glow", static_cast<int>(s.n_puzzles_left_for_glow));
    s.n_puzzles_left_for_glow = left > 0 ? static_cast<std::uint64_t>(left) : 0;
    // A second reading gives the same list, not the list twice.
    const velmo::CXmlNode emitters = glow.SelectNode("Emitters");
    if (emitters.IsValid()) {
        s.glow_emitters.clear();
        const velmo::CXmlNodeList list = emitters.SelectNodes("Emitter");
        for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i)
            s.glow_emitters.push_back(list.GetNode(i).GetString("alias", ""));
    }
}
