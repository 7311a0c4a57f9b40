/*
 * Builds the city's widgets (background picture, constructions, foreground picture, info dialog)
 * from XML and carries them from scene to scene. Init rebuilds them, and Replace swaps each one in
 * place in whatever scene is attached; SetScene attaches or detaches all four and makes the scene
 * the receiver of construction presses. The view offset reaches the three city layers as relative
 * moves, so it survives rebuilds. Construction callbacks drive the info dialog, and the engine
 * observer hook reads the developer keys.
 */
#include "scenes/city/common_city.h"

#include "controls/info_dialog.h"
#include "core/handles.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/picture.h"
#include "gui/scene.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "scenes/shop/epochs_depot.h"
#include "user/user.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const city_view_file = "Settings/Scenes/City/city_view.xml";
const char* const city_info_file = "Settings/Scenes/City/city_info_dialog.xml";

// The developer keys 1, 2 and 3.
const int level_keys[] = {2, 3, 4};

// The widget `id` of the dialog itself, else of the active page of each of
// the page controls named, in turn.
template <class T>
std::shared_ptr<T> FindInDialog(velmo::AWidgetContainer& dialog, const std::string& id,
                                std::initializer_list<const char*> page_controls)
{
    // The dialog itself is searched first, then the active page of each named page control in the
    // given order; a missing control or page is skipped.
    if (auto widget = std::dynamic_pointer_cast<T>(dialog.FindWidget(id)))
        return widget;
    for (const char* name : page_controls) {
        const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(dialog.FindWidget(name));
        const auto page = pages ? pages->GetPage(pages->GetActiveIndex()) : nullptr;
        if (!page)
            continue;
        if (auto widget = std::dynamic_pointer_cast<T>(page->FindWidget(id)))
            return widget;
    }
    return nullptr;
}

} // namespace

CCommonCity::CCommonCity()
{
    // Registers this city's link so the user-event rules build through it; constructing another
    // city replaces the registration.
    progress_links.city = &_depot_link;
}

CCommonCity::~CCommonCity()
{
    // Clears the link only while it is still this city's, so another city's registration stays.
    if (progress_links.city == &_depot_link)
        progress_links.city = nullptr;
}

template <class T>
void CCommonCity::Replace(std::shared_ptr<T>& slot, std::shared_ptr<T> widget)
{
    // The old widget leaves the scene only when one is attached, and the new one joins it, so a
    // rebuild needs no further SetScene.
    if (_scene != nullptr && slot)
        slot->DetachFromContainer();
    slot = std::move(widget);
    if (_scene != nullptr)
        slot->AttachToContainer(_scene);
}

void CCommonCity::Init()
{
    const velmo::CXmlFile view(city_view_file, false);
    const velmo::CXmlNode city = view.SelectNode("City");
    auto background = std::make_shared<velmo::CPicture>(city.SelectNode("Background"), nullptr);
    background->Open();
    Replace(_background, background);
    auto constructions = std::make_shared<CConstructions>(city.SelectNode("Constructions"), this);
    constructions->Open();
    Replace(_constructions, constructions);
    auto foreground = std::make_shared<velmo::CPicture>(city.SelectNode("Foreground"), nullptr);
    foreground->Open();
    Replace(_foreground, foreground);

    // New widgets stand at their layout positions; shifting them by the stored offset keeps the
    // view where SetViewOffset put it. The info dialog is not shifted.
    for (const std::shared_ptr<velmo::AWidget>& widget :
         {std::static_pointer_cast<velmo::AWidget>(_background), std::static_pointer_cast<velmo::AWidget>(_constructions),
          std::static_pointer_cast<velmo::AWidget>(_foreground)})
        widget->Move(widget->GetLeft(), widget->GetTop() + _view_offset);

    const velmo::CXmlFile info(city_info_file, false);
    Replace(_info_dialog,
            std::make_shared<CInfoDialog>(info.SelectNode("//ConstructionsInfo/ConstructionInfoDialog"), nullptr));

    if (velmo::engine_observers.is_available())
        velmo::engine_observers->AddObserver(this, 1);
}

void CCommonCity::SetScene(velmo::AScene* scene)
{
    _scene = scene;
    const std::shared_ptr<velmo::AWidget> widgets[] = {_background, _constructions, _foreground, _info_dialog};
    for (const auto& widget : widgets) {
        if (!widget)
            continue;
        if (scene != nullptr)
            widget->AttachToContainer(scene);
        else
            widget->DetachFromContainer();
    }
    // Null when the scene is not an observer, and then construction presses reach no one.
    _scene_observer = dynamic_cast<velmo::IObserver*>(scene);
}

void CCommonCity::ApplyUserCity(bool best_city)
{
    // Init resets every construction to unbuilt first, so without a user record the city stays
    // empty; only bought constructions are shown, at their saved upgrade, with no animation.
    Init();
    if (!user_record.exists())
        return;
    const CUser::CityState& city = best_city ? user_record->_best_city : user_record->_city;
    for (const auto& [id, state] : city.constructions)
        if (state.bought)
            SetConstructionUpgrade(id, state.upgrade, CConstruction::UPGRADE_IMMEDIATE);
}

void CCommonCity::StepView(float dt)
{
    if (_view_offset == _view_target)
        return;
    // A negative dt gives no step. Example: offset 0, target -100, dt 0.1 s: the step is 60, so
    // -60 this frame and -100 the next, once |dy| 40 <= 60.
    const float step = view_slide_speed * std::max(dt, 0.0f);
    const float dy = _view_target - _view_offset;
    // SetViewOffset resets the target to the offset it sets, so the target is saved here and
    // restored after the call.
    const float target = _view_target;
    SetViewOffset(std::fabs(dy) <= step ? target : _view_offset + (dy > 0.0f ? step : -step));
    _view_target = target;
}

void CCommonCity::SetViewOffset(float y)
{
    // The widgets already stand at the old offset, so only the difference is applied.
    const float dy = y - _view_offset;
    _view_offset = y;
    _view_target = y;
    for (const std::shared_ptr<velmo::AWidget>& widget :
         {std::static_pointer_cast<velmo::AWidget>(_background), std::static_pointer_cast<velmo::AWidget>(_constructions),
          std::static_pointer_cast<velmo::AWidget>(_foreground)})
        if (widget)
            widget->Move(widget->GetLeft(), widget->GetTop() + dy);
}

float CCommonCity::ViewOffsetAbove(float bottom) const
{
    // Every construction counts, built or not; subtracting the current offset compares layout
    // positions, so the result does not depend on the view. Example: bottom 600, a construction
    // bottom seen at 600 with offset -50: lowest 650, result -50.
    float lowest = bottom;
    if (_constructions)
        for (const std::string& id : _constructions->GetConstructionIds())
            if (const CConstruction* construction = _constructions->FindConstruction(id))
                lowest = std::max(lowest, construction->GetRect().bottom - _view_offset);
    return bottom - lowest;
}

void CCommonCity::SetInfoEnabled(bool enabled)
{
    _info_enabled = enabled;
    // Disabling also hides an open info page and clears the hovered construction; enabling shows
    // nothing until the next hold.
    if (!enabled && _info_dialog) {
        _info_dialog->Hide();
        if (_constructions)
            _constructions->SetHoveredConstruction(nullptr);
    }
}

void CCommonCity::HideInfo()
{
    // Closed at once rather than by Hide; the hover is cleared even without a dialog.
    if (_info_dialog)
        _info_dialog->CloseImmediately();
    if (_constructions)
        _constructions->SetHoveredConstruction(nullptr);
}

void CCommonCity::HideNow()
{
    const std::shared_ptr<velmo::AWidget> widgets[] = {_background, _constructions, _foreground};
    for (const auto& widget : widgets)
        if (widget)
            widget->CloseImmediately();
}

void CCommonCity::ShowNow()
{
    const std::shared_ptr<velmo::AWidget> widgets[] = {_background, _constructions, _foreground};
    for (const auto& widget : widgets)
        if (widget)
            widget->OpenImmediately();
}

bool CCommonCity::SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode)
{
    return _constructions && _constructions->SetConstructionUpgrade(id, upgrade, mode);
}

bool CCommonCity::IsConstructionBusy(const std::string& id)
{
    return _constructions && _constructions->IsConstructionBusy(id);
}

void CCommonCity::StopConstructionEffects(const std::string& id)
{
    if (_constructions)
        _constructions->StopConstructionEffects(id);
}

void CCommonCity::OnConstructionPress(CConstruction*)
{
    if (_scene_observer != nullptr)
        _scene_observer->OnEvent(event_construction_press, velmo::core::param(0), velmo::core::param(0));
}

void CCommonCity::OnConstructionHold(CConstruction* construction)
{
    // Holds are ignored while info is disabled; the city scene enables it only once its entry flow
    // ends.
    if (!_info_enabled || !_info_dialog)
        return;
    _info_dialog->ShowPage(construction->GetId(), static_cast<long>(static_cast<int>(construction->GetUpgrade())));
    if (_constructions)
        _constructions->SetHoveredConstruction(construction);
    ShowBallResource(construction->GetId());
}

void CCommonCity::ShowBallResource(const std::string& id)
{
    std::string sprite;
    std::string text;
    unsigned color = 0;
    if (epochs_depot.exists())
        epochs_depot->GetBallResourceInfo(id, sprite, text, color);
    // Without a ball resource sprite for the construction, the dialog's image and text are left as
    // they were.
    if (sprite.empty())
        return;
    // The image may sit in the dialog, in ID_BOX's active page or in ID_PAGES'; the label only in
    // the dialog or in ID_BOX's.
    if (auto image = FindInDialog<velmo::CGuiImage>(*_info_dialog, "ID_BALL_IMG", {"ID_BOX", "ID_PAGES"})) {
        if (velmo::rm_sprite_cache.is_available()) {
            velmo::SpriteDesc desc = velmo::rm_sprite_cache->GetDesc(sprite.c_str());
            desc.hot_spot = {0.0f, 0.0f};
            image->SetSprite(desc);
        }
    }
    if (auto label = FindInDialog<velmo::CGuiLabel>(*_info_dialog, "ID_BALL_RESOURCE", {"ID_BOX"}))
        label->GetLabel().SetParam(text);
}

void CCommonCity::OnConstructionLeave(CConstruction*)
{
    if (!_info_dialog)
        return;
    _info_dialog->Hide();
    if (_constructions)
        _constructions->SetHoveredConstruction(nullptr);
}

void CCommonCity::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    // Acts only on event 1, and only while the scene runs, the constructions exist and a keyboard
    // is available.
    if (event != 1 || _scene == nullptr || _scene->GetRunState() != velmo::AScene::RUNNING || !_constructions ||
        !velmo::kernel_keyboard.is_available())
        return;
    // The first key found pressed wins, in the order 1, 2, 3; SetAllUpgrades animates only
    // constructions not built yet.
    for (unsigned level = 0; level < 3; ++level) {
        if (velmo::kernel_keyboard->IsPressed(level_keys[level])) {
            _constructions->SetAllUpgrades(level);
            return;
        }
    }
}
