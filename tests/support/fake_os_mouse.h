// An OS mouse whose position, "inside the window" flag and speed the test
// sets; it remembers where it was asked to warp the cursor.
#pragma once

#include "os/services.h"

namespace velmo::test {

class FakeOsMouse : public IOsMouse {
public:
    int GetSpeed() override { return system_speed; }
    void SetSpeed(int speed) override { last_set_speed = speed; }
    void GetPos(void*, int& px, int& py, bool* in) override
    {
        px = x;
        py = y;
        if (in != nullptr)
            *in = inside;
    }
    void SetPos(void*, int px, int py) override
    {
        warped_x = px;
        warped_y = py;
    }

    int x = 0, y = 0;
    bool inside = true;
    int system_speed = 7;
    int last_set_speed = -1;
    int warped_x = -1, warped_y = -1;
};

} // namespace velmo::test
