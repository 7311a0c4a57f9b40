/*
 * Drives the time panel's two pages: one for blitz and one for every other mode. Both pages are
 * found once, at construction, in the page control. Opening picks the current page from the user's
 * game mode and makes it active. The water effect and the hint rectangle come only from that
 * current page, while SetTimeLeft writes the bars of both pages, so either page is up to date when
 * shown. Before the first open there is no current page, so the water calls do nothing and the
 * positions come back empty.
 */
#include "scenes/game/game_scene/time_game_panel.h"

#include "game_types.h"
#include "gui/gui_control.h"
#include "gui/gui_dialog.h"
#include "gui/gui_emitter.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "objects/xml.h"
#include "user/user.h"

namespace {

const char* const blitz_page = "BLITZ";
const char* const adventure_page = "ADV_AND_TRN";

// A page id missing from the layout gives a negative index and so a null page; every use below
// checks for null.
std::shared_ptr<velmo::CGuiDialog> PageById(velmo::CGuiPageControl& pages, const char* id)
{
    const long index = pages.GetPageIndex(id);
    return index >= 0 ? pages.GetPage(static_cast<unsigned long>(index)) : nullptr;
}

} // namespace

CTimeGamePanel::CTimeGamePanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    // The offset defaults to zero, so without the setting the hint sits at the bar's top-left
    // corner.
    time_left_hint_offset_ = settings.GetVector2f("time_left_hint_offset", velmo::core::vector2f(0.0f, 0.0f));
    const auto pages = GetWidget<velmo::CGuiPageControl>("ID_PAGES");
    blitz_page_ = PageById(*pages, blitz_page);
    adventure_page_ = PageById(*pages, adventure_page);
    // The water emitters start stopped on both pages, so none plays until StartTimeWater.
    for (const auto& page : {blitz_page_, adventure_page_})
        if (page)
            page->GetWidget<velmo::CGuiEmitter>("ID_BNS_TIME_WATER")->Stop();
}

void CTimeGamePanel::DoOpen()
{
    // Without a user record the adventure page is used, the same as for any mode other than blitz.
    const bool blitz = user_record.exists() && user_record->_game_mode == GAME_MODE_BLITZ;
    current_page_ = blitz ? blitz_page_ : adventure_page_;
    // The page control is switched by the same name the current page was found by, keeping the two
    // in step.
    GetWidget<velmo::CGuiPageControl>("ID_PAGES")->SetActivePage(std::string(blitz ? blitz_page : adventure_page));
}

void CTimeGamePanel::SetTimeLeft(bool smooth, float fraction)
{
    for (const auto& page : {blitz_page_, adventure_page_}) {
        if (!page)
            continue;
        // Each page carries two bars, and both get the fraction as a percent; for example 0.25 is
        // set as 25.
        for (const char* id : {"ID_TIME_LEFT", "ID_TIME_LEFT_1"})
            page->GetWidget<velmo::CGuiProgressBar>(id)->SetValue(fraction * 100.0f, smooth);
    }
}

std::shared_ptr<velmo::CGuiEmitter> CTimeGamePanel::Water()
{
    if (!current_page_)
        return nullptr;
    return current_page_->GetWidget<velmo::CGuiEmitter>("ID_BNS_TIME_WATER");
}

void CTimeGamePanel::StartTimeWater()
{
    if (const auto water = Water())
        water->Play(true);
}

void CTimeGamePanel::StopTimeWater()
{
    if (const auto water = Water())
        water->Stop();
}

bool CTimeGamePanel::IsTimeWaterPlaying()
{
    const auto water = Water();
    return water && water->IsAlive();
}

velmo::core::point2f CTimeGamePanel::GetTimeWaterPos()
{
    const auto water = Water();
    return water ? velmo::core::point2f(water->GetLeft(), water->GetTop()) : velmo::core::point2f();
}

velmo::core::rect2f CTimeGamePanel::GetTimeLeftHintRect()
{
    if (!current_page_)
        return {};
    const auto bar = current_page_->GetWidget("ID_TIME_LEFT");
    const float x = bar->GetLeft() + time_left_hint_offset_.x;
    const float y = bar->GetTop() + time_left_hint_offset_.y;
    // Left equals right and top equals bottom: a zero-size rectangle that serves as a point
    // anchor.
    return {x, y, x, y};
}

void CTimeGamePanel::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    // Clicks on any other control leave the result unchanged.
    if (id == "ID_HELP")
        SetResult(RESULT_HELP);
    else if (id == "ID_MENU")
        SetResult(RESULT_MENU);
}
