/*
 * A scene is a top-level container sized to the graphics world, with a run state: DoLoad leads to
 * LOADED, PreRun to RUNNING and PostRun back to LOADED. STARTING and STOPPING mark the time while
 * a hook runs.
 */
#include "gui/scene.h"

#include "core/handles.h"
#include "kernel/graphics.h"

namespace velmo {

AScene::AScene(const std::string& name) : AWidgetContainer(KEYBOARD_FOCUSABLE, MOUSE_TAKES, CLOSED)
{
    SetId(name);
    if (kernel_graphics.is_available())
        SetSize(static_cast<float>(kernel_graphics->GetWorldWidth()),
                static_cast<float>(kernel_graphics->GetWorldHeight()));
}

// Refused while a hook runs. From RUNNING the order is DoPreReset, PostRun, DoUnload, DoLoad,
// PreRun, DoPostReset. If DoLoad fails, the scene is left NOT_LOADED.
bool AScene::Reset()
{
    const int s = run_state_;
    if (s == STARTING || s == STOPPING)
        return false;
    if (s != NOT_LOADED) {
        DoPreReset();
        if (s == RUNNING)
            PostRun();
        if (run_state_ == LOADED)
            DoUnload();
        run_state_ = NOT_LOADED;
    }
    if (!DoLoad())
        return false;
    run_state_ = LOADED;
    if (s == NOT_LOADED)
        return true;
    if (s == RUNNING)
        PreRun();
    DoPostReset();
    return true;
}

void AScene::Unload()
{
    if (run_state_ != LOADED)
        return;
    DoUnload();
    run_state_ = NOT_LOADED;
}

void AScene::PreRun()
{
    run_state_ = STARTING;
    DoPreRun();
    run_state_ = RUNNING;
    ClearResult();
}

void AScene::PostRun()
{
    run_state_ = STOPPING;
    DoPostRun();
    run_state_ = LOADED;
    entry_code_ = 0;
}

} // namespace velmo
