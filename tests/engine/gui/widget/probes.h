// Widgets for the toolkit's tests: each writes its hooks to a shared
// journal as "<id>:<event>".
#pragma once

#include "gui/widget_container.h"

#include <functional>
#include <string>
#include <vector>

namespace velmo::test {

using Journal = std::vector<std::string>;

// Wraps any widget base so that each overridden hook appends one journal entry. Tests read those
// entries back with `Only`.
template <class Base>
class Probed : public Base {
public:
    // The remaining arguments are forwarded by value to the base constructor, and the id is set
    // once the base exists.
    template <class... Args>
    Probed(Journal& journal, const std::string& id, Args... args) : Base(args...), journal_(journal)
    {
        this->SetId(id);
    }

    // Runs inside the widget's update, after it is journaled.
    std::function<void()> on_update;
    // Runs inside the main-button press, after "press" has been journaled.
    std::function<void()> on_press;

protected:
    // Entries take the form "id:event", such as "button:press".
    void Note(const char* event) { journal_.push_back(this->GetId() + ":" + event); }
    // Always returns true after the journal entry and the optional hook.
    bool DoUpdate(float) override
    {
        Note("update");
        if (on_update)
            on_update();
        return true;
    }
    void DoRender() override { Note("render"); }
    void DoGainFocus() override { Note("focus"); }
    void DoLoseFocus() override { Note("blur"); }
    void DoEnterMouse() override { Note("enter"); }
    void DoLeaveMouse() override { Note("leave"); }
    void DoHoldMouse() override { Note("hold"); }
    void DoLoseLock() override { Note("unlock"); }
    void DoUseKeys() override { Note("keys"); }
    // The character is written as a decimal code, so 'x' becomes "a:char 120".
    void DoPressChar(unsigned c) override { journal_.push_back(this->GetId() + ":char " + std::to_string(c)); }
    void DoPressMainButton() override
    {
        Note("press");
        if (on_press)
            on_press();
    }
    void DoReleaseMainButton() override { Note("release"); }
    void DoPressOtherButton() override { Note("press2"); }
    void DoScrollWheelButton(int) override { Note("wheel"); }
    void DoSetModal() override { Note("modal"); }

private:
    // Held by reference, so the journal must outlive every probe that writes to it.
    Journal& journal_;
};

using Probe = Probed<AWidget>;
using ProbeBox = Probed<AWidgetContainer>;

// A probe of the given input types and rectangle, owned by a shared pointer.
template <class T = Probe>
std::shared_ptr<T> MakeProbe(Journal& journal, const std::string& id, KeyboardInputType keyboard,
                             MouseInputType mouse, float left, float top, float width, float height, int order = 0)
{
    // Every probe is created opened. The order defaults to 0, which sorts it before any sibling
    // with a positive order.
    auto probe = std::make_shared<T>(journal, id, keyboard, mouse, AWidget::OPENED);
    probe->SetPosition(left, top);
    probe->SetSize(width, height);
    probe->SetOrder(order);
    return probe;
}

// Only the entries of the given events.
inline Journal Only(const Journal& journal, const std::vector<std::string>& events)
{
    // An entry is kept when it ends in one of the events with a ':' just before it. So "a:press2"
    // does not match "press", and "a:char 120" matches "char 120" but not "120". Kept entries stay
    // in journal order, not in the order of the events.
    Journal kept;
    for (const std::string& entry : journal)
        for (const std::string& event : events)
            if (entry.size() > event.size() && entry.compare(entry.size() - event.size(), event.size(), event) == 0 &&
                entry[entry.size() - event.size() - 1] == ':')
                kept.push_back(entry);
    return kept;
}

} // namespace velmo::test
