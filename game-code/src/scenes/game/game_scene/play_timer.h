// The clock of a level in play: the time left counts down by frame time,
// the play time counts up by the same amount, and both run slower for a
// while after a slow-down (the blitz clock when the player comes back to
// a level in play).
#pragma once

struct PlayTimerState;

class CPlayTimer {
public:
    // Maximum and start time in seconds; a start time of 0 or less starts full.
    void Start(float time_max, float start_time);
    // Clamped at the maximum only: a negative amount may leave the clock
    // below 0 until the next update.
    void AddTime(float seconds);
    // One frame; returns the time left, never below 0.
    float Update(float dt);
    // The clock starts at 1 / coefficient of its speed and reaches its
    // normal speed when `duration` seconds have run.
    void SetSlowDown(float duration, float coefficient);
    void ClearSlowDown();

    // The fraction of the time left, 0 for a maximum of 0 or less.
    float GetFraction() const;

    void SaveTo(PlayTimerState& state) const;
    void LoadFrom(const PlayTimerState& state);

    float _time_max = 600.0f;
    float _time_left = 600.0f;
    bool _is_started = false;
    float _play_time = 0.0f;
    float _slow_k = 1.0f;
    float _slow_time_left = 0.0f;
};
