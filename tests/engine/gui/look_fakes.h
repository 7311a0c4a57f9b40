// Stand-ins for the control tests: a sprite cache whose kinds the test
// declares (each on a picture of its own in memory), a GUI cache holding the
// kinds the test puts in it, and the engine's controls and values services
// with a loop whose frame and step the test sets.  The locale is the label
// tests' one: square glyphs 10 units wide.
#pragma once

#include "../objects/text/text_fakes.h"
#include "dialog/dialog_fakes.h"

#include "capture_log.h"
#include "fake_gui_kinds.h"
#include "fake_sprites.h"
#include "core/handles.h"
#include "gui/controls/engine_controls.h"
#include "kernel/data.h"
#include "systems/controls.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace velmo::test {

// A document read from a named stream, so that its elements know a file.
class TextStream final : public core::referrable_of<IReadData> {
public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    const void* GetData() override { return text_.data(); }
    unsigned long GetSize() override { return static_cast<unsigned long>(text_.size()); }
    unsigned long GetPos() override { return pos_; }
    void Preload(bool) override {}
    bool Seek(std::int32_t offset, int origin) override
    {
        const long base = origin == sys::seek_end ? static_cast<long>(text_.size())
                                                  : (origin == sys::seek_current ? static_cast<long>(pos_) : 0);
        const long target = base + offset;
        pos_ = target < 0 ? 0 : static_cast<unsigned long>(target);
        return target >= 0;
    }
    unsigned long Read(void* destination, unsigned long count) override
    {
        if (pos_ >= text_.size())
            return 0;
        const unsigned long n = std::min<unsigned long>(count, static_cast<unsigned long>(text_.size()) - pos_);
        std::memcpy(destination, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string text_;
    unsigned long pos_ = 0;
};

inline std::unique_ptr<CXmlFile> NamedDocument(const std::string& text, const char* name)
{
    return std::make_unique<CXmlFile>(core::dynamic_interface<IReadData>(new TextStream(text)), name);
}

// The services a dialog of real controls needs: the control registry with
// the built-in tags, the values service and a loop the test drives.
class ControlServices {
public:
    ControlServices()
        : controls_(engine_impl::CreateControlsSystem()), values_(engine_impl::CreateValuesSystem())
    {
        engine_controls = controls_->GetControlsSystem();
        engine_values = values_->GetValuesSystem();
        engine_loop = core::static_interface<ILoop>(&loop);
    }
    ~ControlServices()
    {
        engine_loop = {};
        engine_values = {};
        engine_controls = {};
        values_->Destroy();
        controls_->Destroy();
    }
    ControlServices(const ControlServices&) = delete;
    ControlServices& operator=(const ControlServices&) = delete;

    StepLoop loop;

private:
    core::static_interface<engine_impl::IControlsProvider> controls_;
    core::static_interface<engine_impl::IValuesProvider> values_;
};

} // namespace velmo::test
