/*
 * Moves a float between the bounds set by Start, reversing direction at each bound; GetInt rounds
 * it for display.
 */
#include "scenes/game/game_scene/ping_pong_value.h"

#include <algorithm>
#include <cmath>

void PingPongValue::Start(int from, int to, float period)
{
    active = true;
    value = static_cast<float>(from);
    low = static_cast<float>(std::min(from, to));
    high = static_cast<float>(std::max(from, to));
    // A period of 0 would give an endless speed: the value then stays put.
    speed = period > 0.0f ? static_cast<float>(to - from) / period : 0.0f;
}

float PingPongValue::Update(float dt)
{
    if (!active)
        return value;
    // Example: Start(0, 255, 0.5) sets a speed of 510; Update(0.6) returns 306, then clamps the
    // value to 255 and reverses the speed to -510.
    value += dt * speed;
    const float computed = value;
    if (speed > 0.0f && value >= high) {
        value = high;
        speed = -speed;
    } else if (speed < 0.0f && value <= low) {
        value = low;
        speed = -speed;
    }
    return computed;
}

int PingPongValue::GetInt() const
{
    return static_cast<int>(std::nearbyint(value));
}
