/*
 * Clips a particle emitter to the filled part of a progress bar that it finds by id among its
 * parent's widgets. The first Update binds the bar and moves the control to the bottom centre of
 * its width_ by height_ rectangle. From then on, Update and Render do nothing while the parent is
 * opening or closing. Render narrows the viewport to a strip whose height follows the bar's shown
 * value.
 */
#include "controls/gui_progress_emitter.h"

#include "core/handles.h"
#include "gui/gui_emitter.h"
#include "gui/gui_progress_bar.h"
#include "gui/widget_container.h"
#include "kernel/graphics.h"
#include "objects/xml.h"

CGuiProgressEmitter::CGuiProgressEmitter(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiEmitter(node, receiver), width_(node.GetInt("width", 0)), height_(node.GetInt("height", 0)),
      progress_bar_id_(node.GetString("progress_bar_id", ""))
{
}

CGuiProgressEmitter::~CGuiProgressEmitter() = default;

velmo::core::rect2f CGuiProgressEmitter::GetRect() const
{
    return {GetLeft(), GetTop(), GetLeft() + static_cast<float>(width_), GetTop() + static_cast<float>(height_)};
}

void CGuiProgressEmitter::BindProgressBar()
{
    // bound_ is set even when no parent or no bar is found, so the lookup is tried only once;
    // without a bar the fill stays 0 and nothing is drawn.
    if (GetParent() != nullptr)
        progress_bar_ = std::dynamic_pointer_cast<velmo::CGuiProgressBar>(GetParent()->FindWidget(progress_bar_id_));
    Move(GetLeft() + static_cast<float>(width_ / 2), GetTop() + static_cast<float>(height_));
    bound_ = true;
}

bool CGuiProgressEmitter::ParentSettled() const
{
    const velmo::AWidgetContainer* parent = GetParent();
    return parent != nullptr && parent->GetOpenState() != OPENING && parent->GetOpenState() != CLOSING;
}

bool CGuiProgressEmitter::Update(float dt)
{
    if (!bound_)
        BindProgressBar();
    if (!ParentSettled())
        return true;
    return CGuiEmitter::Update(dt);
}

void CGuiProgressEmitter::Render()
{
    if (!bound_ || !ParentSettled() || !velmo::kernel_graphics.is_available())
        return;
    float fill = 0.0f;
    // Example: min 0, max 100, shown value 25 and height 160 give a fill of 0.25 and a 40-pixel
    // strip; equal min and max leave the fill at 0.
    if (progress_bar_ && progress_bar_->GetMax() != progress_bar_->GetMin())
        fill = (progress_bar_->GetShownValue() - progress_bar_->GetMin()) /
               (progress_bar_->GetMax() - progress_bar_->GetMin());
    const float shown = static_cast<float>(height_) * fill;
    if (shown < 1.0f)
        return;
    // After binding, GetTop is the rectangle's bottom edge and GetLeft its centre, so the strip
    // runs from the bottom up by `shown` and spans the full width.
    velmo::kernel_graphics->SetViewport(static_cast<int>(GetLeft()) - width_ / 2,
                                        static_cast<int>(GetTop() - shown), width_, static_cast<int>(shown));
    CGuiEmitter::Render();
    velmo::kernel_graphics->SetViewport(0, 0, 0, 0);
}
