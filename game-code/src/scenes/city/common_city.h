// The player's city as every scene shows it: a background picture, the
// constructions, a foreground picture and the construction info window.
// One object moves from scene to scene (the menu, the city, the shop); it
// rebuilds itself from the player's saved city, shows a construction's info
// page while the mouse rests on it, passes presses on to its scene, and is
// the link through which the user-event rules build in the city.
#pragma once

#include "scenes/city/construction.h"
#include "systems/observers.h"
#include "user/progress_links.h"

#include <memory>
#include <string>

namespace velmo {
class AScene;
class CPicture;
} // namespace velmo

class CInfoDialog;

class CCommonCity : public IConstructionEvent, public velmo::IObserver {
public:
    // The event a press on a construction sends to the scene.
    static constexpr int event_construction_press = 500;

    CCommonCity();
    ~CCommonCity() override;
    CCommonCity(const CCommonCity&) = delete;
    CCommonCity& operator=(const CCommonCity&) = delete;

    // (Re)builds the four widgets from "Settings/Scenes/City/city_view.xml"
    // and "city_info_dialog.xml"; every construction starts unbuilt.
    void Init();
    // Attaches the widgets to the scene, or detaches them (null).
    void SetScene(velmo::AScene* scene);
    // Rebuilds the view and shows the player's bought constructions at once:
    // the best city or the current one.
    void ApplyUserCity(bool best_city);
    void SetInfoEnabled(bool enabled);
    // Moves the whole city (background, constructions, foreground) down by
    // `y` pixels (up for a negative one), kept through rebuilds: a scene with
    // a panel over the city's bottom raises the city above it.
    void SetViewOffset(float y);
    float GetViewOffset() const { return _view_offset; }
    // The view a scene wants next: StepView slides the city there at
    // view_slide_speed, so the city follows a panel that comes or goes
    // (raised above it while it stands, down to the screen's bottom edge
    // once it has gone).  SetViewOffset places it at once.
    void SlideViewTo(float y) { _view_target = y; }
    float GetViewTarget() const { return _view_target; }
    void StepView(float dt);
    // Pixels a second.
    static constexpr float view_slide_speed = 600.0f;
    // The view offset that raises every construction of the city, built or
    // not (so the view stands still as the city grows), to stand above
    // `bottom`: 0 when all do, else negative.
    float ViewOffsetAbove(float bottom) const;
    void HideInfo();
    void HideNow();
    void ShowNow();

    // Modes: 0 animated, 1 quiet, 2 immediate.
    bool SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode);
    bool IsConstructionBusy(const std::string& id);
    void StopConstructionEffects(const std::string& id);

    void OnConstructionPress(CConstruction* construction) override;
    void OnConstructionRelease(CConstruction*) override {}
    void OnConstructionHold(CConstruction* construction) override;
    void OnConstructionLeave(CConstruction* construction) override;
    // The developer keys 1, 2 and 3 build every construction at level 0, 1, 2.
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    const std::shared_ptr<velmo::CPicture>& GetBackground() const { return _background; }
    const std::shared_ptr<CConstructions>& GetConstructions() const { return _constructions; }
    const std::shared_ptr<velmo::CPicture>& GetForeground() const { return _foreground; }
    const std::shared_ptr<CInfoDialog>& GetInfoDialog() const { return _info_dialog; }
    bool IsInfoEnabled() const { return _info_enabled; }
    velmo::AScene* GetScene() const { return _scene; }

private:
    // What the user-event rules reach: they build in the city through it.
    class DepotLink : public ICityDepot {
    public:
        explicit DepotLink(CCommonCity& city) : _city(city) {}
        void SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode) override
        {
            _city.SetConstructionUpgrade(id, upgrade, mode);
        }

    private:
        CCommonCity& _city;
    };

    // Replaces a widget, keeping its place in the scene while attached.
    template <class T>
    void Replace(std::shared_ptr<T>& slot, std::shared_ptr<T> widget);
    void ShowBallResource(const std::string& id);

    std::shared_ptr<velmo::CPicture> _background;
    std::shared_ptr<CConstructions> _constructions;
    std::shared_ptr<velmo::CPicture> _foreground;
    std::shared_ptr<CInfoDialog> _info_dialog;
    bool _info_enabled = false;
    float _view_offset = 0.0f;
    float _view_target = 0.0f;
    velmo::AScene* _scene = nullptr;
    velmo::IObserver* _scene_observer = nullptr;
    DepotLink _depot_link{*this};
};
