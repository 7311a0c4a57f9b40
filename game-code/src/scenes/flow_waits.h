// What a scene's flows ask of the widgets they wait for: whether one is
// still opening or closing (a missing one never is), and a dialog's result,
// read and cleared (a missing dialog answers 0), so that each result is
// acted on once.
#pragma once

#include "gui/scene.h"
#include "gui/widget.h"

namespace flow_waits {

inline bool Opening(const velmo::AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == velmo::AWidget::OPENING;
}

inline bool Opening(const velmo::AWidget& widget)
{
    return Opening(&widget);
}

inline bool Closing(const velmo::AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == velmo::AWidget::CLOSING;
}

inline bool Closing(const velmo::AWidget& widget)
{
    return Closing(&widget);
}

inline int TakeResult(velmo::AResultable* dialog)
{
    if (dialog == nullptr)
        return 0;
    const int result = dialog->GetResult();
    dialog->ClearResult();
    return result;
}

inline int TakeResult(velmo::AResultable& dialog)
{
    return TakeResult(&dialog);
}

} // namespace flow_waits
