// A value that runs back and forth between two bounds at a constant speed
// (a blinking highlight's alpha).
#pragma once

struct PingPongValue {
    bool active = false;
    float low = 0.0f;
    float value = 0.0f;
    float high = 0.0f;
    float speed = 0.0f;

    // From `from` towards `to`; one sweep takes `period` seconds.
    void Start(int from, int to, float period);
    // Returns the value before it is clamped at a bound.
    float Update(float dt);
    // Rounded to the nearest integer, halves to even.
    int GetInt() const;
};
