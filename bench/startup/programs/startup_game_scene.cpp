// The game started as the player starts it, up to a level opened from the
// menu: a first player is named, the adventure begins without its intro, and
// the epoch selector's PLAY button is clicked with the real mouse.  It
// prints the monotonic clock in nanoseconds when the first splash page has
// been presented, when PLAY was clicked, when the game scene's first frame
// has been presented and when the first frame of the opened board has been
// presented, then ends at once.  Exit code 3: the menu never offered PLAY.
#include "game.h"
#include "game_entry.h"
#include "support/forwarding_runnable.h"
#include "support/sdl_input.h"

#include "core/handles.h"
#include "engine/ini.h"
#include "gui/gui_text_edit.h"
#include "gui/widget.h"
#include "kernel/input.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/menu/user_dialogs.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/loop.h"
#include "user/user.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Frames the menu may take to offer PLAY before the run gives up.
constexpr int menu_frame_limit = 20000;

class OpenBoardFrame final : public velmo::test::ForwardingRunnable {
public:
    explicit OpenBoardFrame(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    bool Update(float dt) override
    {
        if (board_drawn_) {
            std::printf("%lld %lld %lld %lld\n", splash_ns_, click_ns_, scene_ns_, monotonic_ns());
            std::fflush(stdout);
            ::_exit(0);
        }
        if (splash_drawn_ && splash_ns_ == 0)
            splash_ns_ = monotonic_ns();
        if (scene_drawn_ && scene_ns_ == 0)
            scene_ns_ = monotonic_ns();
        if (game_->GetCurrentSceneId() == SCENE_MENU && click_ns_ == 0)
            PlayTheMenu();
        return ForwardingRunnable::Update(dt);
    }
    void Render() override
    {
        ForwardingRunnable::Render();
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        if (splash != nullptr && splash->GetSplashDialog()->GetOpenState() != velmo::AWidget::CLOSED)
            splash_drawn_ = true;
        const auto* scene = dynamic_cast<const CGameScene*>(game_->GetCurrentScene().get());
        scene_drawn_ = click_ns_ != 0 && scene != nullptr;
        board_drawn_ = scene_drawn_ && scene->GetField()->GetOpenState() == velmo::AWidget::OPENED;
    }

private:
    // One step a frame: the first player named, PLAY on the main menu, the
    // mouse onto the epoch selector's PLAY, then its click.
    void PlayTheMenu()
    {
        if (++menu_frames_ > menu_frame_limit)
            ::_exit(3);
        auto& menu = dynamic_cast<CMenuScene&>(*game_->GetCurrentScene());
        if (menu.IsFlowRunning())
            return;
        switch (menu.GetState()) {
        case CMenuScene::STATE_FIRST_USER: {
            CAddUserDialog& dialog = *menu.GetNewUserDialog();
            if (auto edit = dialog.GetContent().GetWidget<velmo::CGuiTextEdit>("ID_USER_NAME"))
                edit->SetText("Player");
            dialog.SetResult(CAddUserDialog::RESULT_OK);
            break;
        }
        case CMenuScene::STATE_MAIN:
            // An adventure begun already: no intro on the way to the epochs.
            if (user_record.exists() && !user_record->_adv_is_started)
                user_record->StartAdventure();
            menu.GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
            break;
        case CMenuScene::STATE_EPOCHS:
            ClickPlay(*game_->GetCommonDialogs()->GetEpochSelector());
            break;
        default:
            break;
        }
    }

    void ClickPlay(CEpochSelectorDialog& selector)
    {
        const auto play = selector.FindWidget("ID_PLAY");
        if (!play || selector.GetOpenState() != velmo::AWidget::OPENED)
            return;
        const velmo::core::rect2f r = play->GetRect();
        const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
        if (velmo::kernel_mouse->GetPosX() != x || velmo::kernel_mouse->GetPosY() != y) {
            if (warps_++ % 10 == 0)
                SDL_WarpMouseInWindow(velmo::test::GameWindow(), x, y);
            return;
        }
        // The button goes down on one frame and up on the next: the click.
        velmo::test::PushButton(!pressed_, x, y);
        if (pressed_)
            click_ns_ = monotonic_ns();
        pressed_ = true;
    }

    std::shared_ptr<CGame> game_;
    int menu_frames_ = 0;
    int warps_ = 0;
    bool pressed_ = false;
    bool splash_drawn_ = false;
    bool scene_drawn_ = false;
    bool board_drawn_ = false;
    long long splash_ns_ = 0;
    long long click_ns_ = 0;
    long long scene_ns_ = 0;
};

} // namespace

int main()
{
    CInstanceLock lock;
    velmo::engine::ini description;
    std::shared_ptr<CGame> game;
    try {
        game = StartMarvanta(description, lock);
    } catch (const StartStopped&) {
        return 2;
    }
    velmo::engine_loop->Run(std::make_shared<OpenBoardFrame>(game));
    return 1; // the board never opened
}
