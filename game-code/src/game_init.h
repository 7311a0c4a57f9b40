#pragma once

// The game's staged initialisation, asked for one stage per frame by the
// splash scene's loading dialog.
class IGameInit {
public:
    virtual int GetStagesCount() = 0;
    // Stages outside 0 .. GetStagesCount() - 1 do nothing.
    virtual void InitStage(int stage) = 0;

protected:
    ~IGameInit() = default;
};
