// What the OS services share with the process-wide platform functions.
#pragma once

namespace velmo::os_impl {

// Shows a modal alert, or hands it to the installed alert hook.
int ShowAlertOrHook(int kind, const char* text, const char* caption);

} // namespace velmo::os_impl
