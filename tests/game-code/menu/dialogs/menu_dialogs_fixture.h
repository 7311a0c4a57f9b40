// The menu's panels and dialogs on fakes of the engine's services: the
// engine's controls with looks held in code, scripted input, a hand-driven
// loop clock, emitters with a life, a media journal that also keeps the
// queued samples, the game values the panels read, the player record and
// a profiles file in a temporary folder, and a desktop that records what it
// is asked to open.
#pragma once

#include "../../../engine/gui/controls/controls_fakes.h"

#include "controls/gui_area.h"
#include "core/handles.h"
#include "core/timers.h"
#include "os/services.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "os/services/os_services.h"
#include "resources/gui_parsers.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "temp_folder.h"
#include "timed_particles.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

// Keeps the samples queued for a frame, in order.
class QueueJournal final : public MediaCallJournal {
public:
    void RegisterSample(const std::string& alias) override { queued.push_back(alias); }
    std::vector<std::string> queued;
};

// What the game asks the desktop to open; `shown` answers the file viewer
// and the browser.
class DesktopJournal final : public IOsRun {
public:
    bool OpenUrl(const std::string& url) override
    {
        urls.push_back(url);
        return shown;
    }
    bool ShowInFileViewer(const char* path) override
    {
        folders.emplace_back(path != nullptr ? path : "(null)");
        return shown;
    }
    std::vector<std::string> urls;
    std::vector<std::string> folders;
    bool shown = true;
};

class MenuDialogsFixture : public ControlsFixture {
protected:
    MenuDialogsFixture()
    {
        core::loop_time::reset();
        RegisterGameControls(*engine_controls);
        kinds_.buttons["0"] =
            Parse<GuiButtonDesc>("<Button width='80' height='30'><Glyph><Sprite normal='face'/></Glyph></Button>",
                                 ParseGuiButtonDesc);
        sprites_.kinds["box"] = PlainKind(20.0f, 20.0f);
        sprites_.kinds["tick"] = PlainKind(20.0f, 20.0f);
        sprites_.kinds["back"] = PlainKind(100.0f, 10.0f);
        kinds_.check_boxes["0"] = Parse<GuiCheckBoxDesc>(
            "<CheckBox><Box sprite='box'/><Check sprite='tick'/></CheckBox>", ParseGuiCheckBoxDesc);
        GuiTrackBarDesc slider;
        slider.has_back = true;
        slider.back_sprite = "back";
        kinds_.track_bars["0"] = slider;
        locale_.AddString("param", "%s");
        locale_.AddString("number", "%d");
        locale_.AddString("default_name", "Builder");
        values_ = engine_impl::CreateValuesSystem();
        engine_values = values_->GetValuesSystem();
        engine_values->Create("game_version", core::param("1.2.3"));
        engine_values->Create("for_tarv_site", core::param(1));
        engine_media = core::static_interface<IMedia>(&queue_);
        // The OS services move to the program's folder; the test works in
        // a folder of its own, with the file service the kernel would make.
        previous_folder_ = std::filesystem::current_path();
        os_impl::CreateOsServices();
        std::filesystem::current_path(folder_.Path());
        kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        files_ = kernel_impl::CreateFileSystemManager(nullptr, ini);
        kernel_file_system = files_->GetFileSystem();
        kernel_file_system_internal = files_->GetFileSystemInternal();
        services_run_ = os_run;
        os_run = core::static_interface<IOsRun>(&desktop_);
        user_record.Create();
        user_profiles.Create(CUserProfiles::archive_binary, "profiles.xml", DataHook(), DataHook());
    }
    ~MenuDialogsFixture() override
    {
        dialogs_.clear();
        user_profiles.Destroy();
        user_record.Destroy();
        os_run = services_run_;
        files_->Destroy();
        kernel_file_system = {};
        kernel_file_system_internal = {};
        os_impl::DestroyOsServices();
        std::filesystem::current_path(previous_folder_);
        engine_values = {};
        values_->Destroy();
    }

    CXmlNode Node(const std::string& xml)
    {
        documents_.push_back(std::make_unique<CXmlFile>(xml, true));
        return documents_.back()->SelectNode("/*");
    }
    // The dialog built from `xml` (kept until the fixture ends).
    template <class Dialog, class... Args>
    std::shared_ptr<Dialog> Make(const std::string& xml, Args&&... args)
    {
        auto dialog = std::make_shared<Dialog>(Node(xml), std::forward<Args>(args)...);
        dialogs_.push_back(dialog);
        return dialog;
    }
    static void ClickOn(CGuiDialog& dialog, AWidgetContainer& content, const std::string& id)
    {
        dialog.OnControlClick(content.GetWidget<CGuiControl>(id).get());
    }
    static void ClickOn(CGuiDialog& dialog, const std::string& id) { ClickOn(dialog, dialog, id); }
    // One frame of `ms` milliseconds of loop time for the dialog.
    void Step(AWidget& dialog, std::uint64_t ms = 100)
    {
        core::loop_time::advance(ms);
        dialog.ProcessInput(static_cast<float>(ms) / 1000.0f);
        dialog.Update(static_cast<float>(ms) / 1000.0f);
        input_.NextFrame();
    }

    TempFolder folder_;
    QueueJournal queue_;
    DesktopJournal desktop_;
    TimedParticles particles_;

private:
    core::static_interface<engine_impl::IValuesProvider> values_;
    core::static_interface<IOsRun> services_run_;
    core::static_interface<kernel_impl::IFileSystemManager> files_;
    std::filesystem::path previous_folder_;
    std::vector<std::unique_ptr<CXmlFile>> documents_;
    std::vector<std::shared_ptr<AWidget>> dialogs_;
};

} // namespace velmo::test
