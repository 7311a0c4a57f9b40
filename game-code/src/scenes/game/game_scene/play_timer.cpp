/*
 * Counts the level clock down and the play time up by the same scaled frame time, and copies both,
 * with the maximum and started flag, to and from the saved state.
 */
#include "scenes/game/game_scene/play_timer.h"

#include "user/saved_game.h"

#include <algorithm>

void CPlayTimer::Start(float time_max, float start_time)
{
    _time_max = time_max;
    _time_left = start_time > 0.0f ? start_time : time_max;
    _play_time = 0.0f;
    _is_started = true;
}

void CPlayTimer::AddTime(float seconds)
{
    // Adding time never lifts the clock above its maximum.
    _time_left = std::min(_time_left + seconds, _time_max);
}

float CPlayTimer::Update(float dt)
{
    float factor = 1.0f;
    if (_slow_time_left > 0.0f) {
        // The factor uses the slow time left before this frame. Example: SetSlowDown(2, 3) gives
        // _slow_k 1, so the first frame runs at 1/3 speed, and the factor approaches 1 as the slow
        // time left falls to 0.
        factor = 1.0f / (_slow_k * _slow_time_left + 1.0f);
        _slow_time_left -= dt;
    }
    _time_left -= factor * dt;
    _play_time += factor * dt;
    if (_time_left < 0.0f)
        _time_left = 0.0f;
    return _time_left;
}

void CPlayTimer::SetSlowDown(float duration, float coefficient)
{
    // A slow-down without duration has nothing to spread over.
    if (duration <= 0.0f) {
        ClearSlowDown();
        return;
    }
    _slow_k = (coefficient - 1.0f) / duration;
    _slow_time_left = duration;
}

void CPlayTimer::ClearSlowDown()
{
    _slow_k = 1.0f;
    _slow_time_left = 0.0f;
}

float CPlayTimer::GetFraction() const
{
    return _time_max > 0.0f ? _time_left / _time_max : 0.0f;
}

void CPlayTimer::SaveTo(PlayTimerState& state) const
{
    state.time_max = _time_max;
    state.time_left = _time_left;
    state.is_started = _is_started;
    state.play_time = _play_time;
}

void CPlayTimer::LoadFrom(const PlayTimerState& state)
{
    _time_max = state.time_max;
    _time_left = state.time_left;
    _is_started = state.is_started;
    _play_time = state.play_time;
}
