#include "controls/timed_effect.h"

void ATimedEffect::DoAttach()
{
    if (play_on_attach)
        Play();
}

void ATimedEffect::DoReset(bool to_end)
{
    elapsed = to_end ? duration : 0.0f;
}

void ATimedEffect::End()
{
    elapsed = 0.0f;
    Stop();
    if (detach_at_end)
        Detach();
}

void ATweenEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    if (delay != 0.0f) {
        delay -= dt;
        if (delay > 0.0f)
            return;
        // The frame in which the delay runs out goes on with its whole step.
        delay = 0.0f;
    }
    elapsed += dt;
    if (elapsed < duration) {
        Apply(values, from + (to - from) * elapsed / duration);
        return;
    }
    Apply(values, to);
    End();
}
