#include "scenes/city/city_scene.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "objects/effect.h"
#include "objects/label.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "scene_table.h"
#include "scenes/city/blink_effect.h"
#include "scenes/city/common_city.h"

#include <utility>

namespace {

constexpr int fader_order = 100;
constexpr int fader_speed = 250;
constexpr int black = 255;

} // namespace

CCityScene::CCityScene(std::shared_ptr<CCommonCity> city)
    : AScene(SceneName(SCENE_CITY)), flow_(this, STATE_FLOW), city_(std::move(city))
{
}

CCityScene::~CCityScene()
{
    Unload();
}

bool CCityScene::DoLoad()
{
    const velmo::CXmlFile file(script, false);
    const velmo::CXmlNode hint = file.SelectNode(GetId()).SelectNode("ClickButtonLabel");
    hint_.reset();
    if (hint.IsValid() && velmo::rm_locale_cache.is_available()) {
        hint_ = std::make_shared<velmo::CLabel>(hint.GetString("string", ""),
                                                velmo::rm_locale_cache->GetStyle(hint.GetString("style", "")),
                                                hint.GetFloat("left", 0.0f), hint.GetFloat("top", 0.0f));
        hint_->AttachEffect(std::make_shared<CBlinkEffect>(hint.GetFloat("blink_period", 0.0f)));
        hint_->SetVisible(false);
    }
    if (fader_)
        RemoveWidget(fader_.get());
    fader_ = std::make_shared<CScreenFader>(fader_order, black, fader_speed);
    // Its fade in is the scene's own entry, with nothing behind to click
    // but the city that a click leaves: the city takes clicks once it is
    // fully shown and its hint says so.
    fader_->SetInputThroughWhileClearing(false);
    AddWidget(fader_);
    if (!flow_.IsRunning())
        flow_.state = STATE_IDLE;
    return true;
}

void CCityScene::DoPreRun()
{
    city_->SetScene(this);
    // Full screen, with no panel over it: the city stands where its layout
    // puts it, whatever view the scene before had set.
    city_->SetViewOffset(0.0f);
    switch (GetEntryCode()) {
    case ENTRY_BEST_CITY:
        city_->ApplyUserCity(true);
        flow_.StartFlow(&CCityScene::FadingEntryFlow);
        break;
    case ENTRY_AFTER_LEVEL:
        flow_.StartFlow(&CCityScene::FadingEntryFlow);
        break;
    case ENTRY_AT_ONCE:
        flow_.StartFlow(&CCityScene::ImmediateEntryFlow);
        break;
    default:
        break;
    }
}

void CCityScene::DoPostRun()
{
    if (GetEntryCode() == ENTRY_BEST_CITY)
        city_->ApplyUserCity(false);
    if (hint_)
        hint_->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Stop);
}

void CCityScene::DoPressMainButton()
{
    switch (GetEntryCode()) {
    case ENTRY_AT_ONCE:
        flow_.StartFlow(&CCityScene::ImmediateLeaveFlow);
        break;
    case ENTRY_AFTER_LEVEL:
    case ENTRY_BEST_CITY:
        flow_.StartFlow(&CCityScene::FadingLeaveFlow);
        break;
    default:
        break;
    }
    city_->HideInfo();
    ShowHint(false);
}

void CCityScene::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    if (event == CCommonCity::event_construction_press)
        DoPressMainButton();
}

void CCityScene::DoReleaseOtherButton()
{
    city_->HideInfo();
}

bool CCityScene::DoUpdateAfterWidgets(float dt)
{
    if (hint_)
        hint_->Update(dt);
    // A second step on top of its own as a child: this scene fades at twice
    // the fader's speed, about half a second from black to the city.
    fader_->Update(dt);
    flow_.Run();
    return GetRunState() == RUNNING;
}

void CCityScene::DoRenderAfterWidgets()
{
    if (hint_)
        hint_->Render();
}

void CCityScene::ShowHint(bool show)
{
    if (!hint_)
        return;
    if (show)
        hint_->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
    hint_->SetVisible(show);
}

void CCityScene::Finish(int result)
{
    flow_.EndFlow();
    SetResult(result);
    SetRunState(STOPPING);
}

void CCityScene::FadingEntryFlow()
{
    if (flow_.stage == 0) {
        fader_->FadeIn(black, 0);
        flow_.stage = 1;
        return;
    }
    if (fader_->IsFading())
        return;
    ShowHint(true);
    city_->SetInfoEnabled(true);
    flow_.EndFlowTo(STATE_IDLE);
}

void CCityScene::ImmediateEntryFlow()
{
    fader_->SetAlpha(0);
    ShowHint(true);
    city_->SetInfoEnabled(true);
    flow_.EndFlowTo(STATE_IDLE);
}

void CCityScene::FadingLeaveFlow()
{
    if (flow_.stage == 0) {
        city_->SetInfoEnabled(false);
        fader_->FadeTo(black);
        flow_.stage = 1;
        return;
    }
    if (fader_->IsFading())
        return;
    ShowHint(false);
    Finish(RESULT_FADED);
}

void CCityScene::ImmediateLeaveFlow()
{
    ShowHint(false);
    city_->SetInfoEnabled(false);
    Finish(RESULT_AT_ONCE);
}
