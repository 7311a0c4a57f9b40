// The results a dialog's controls give: a table from control id to the
// integer result the dialog closes with, declared once per dialog instead of
// a chain of id comparisons in its click handler.
//
//     const CDialogResults results{{"ID_OK", 1}, {"ID_CANCEL", 0}};
//     void OnControlClick(CGuiControl* control) override { results.Apply(control, *this); }
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace velmo {

class CGuiControl;
class CGuiDialog;

class CDialogResults {
public:
    using Entry = std::pair<std::string, std::int32_t>;

    // Of two entries for one id the first counts.
    CDialogResults(std::initializer_list<Entry> entries);

    // The result bound to the id; none for an id the table does not name.
    std::optional<std::int32_t> Find(const std::string& control_id) const;
    // When the control's id is bound, the dialog takes that result and
    // closes (as AWidget::Close does: only an open dialog starts closing);
    // true.  A null control or an unbound id changes nothing; false.
    bool Apply(const CGuiControl* control, CGuiDialog& dialog) const;

private:
    std::map<std::string, std::int32_t> results_;
};

} // namespace velmo
