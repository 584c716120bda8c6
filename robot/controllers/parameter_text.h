#pragma once
// Tuning values typed into the controller debug window: one number, or several separated by
// commas ("20,15"), in the C locale whatever the process's locale.

#include <span>

namespace orvo::robot {

// True when `text` holds exactly out.size() finite numbers separated by commas (blanks around
// them allowed); `out` is written only then.
bool ParseParameterNumbers(const char* text, std::span<double> out);

// names[index]; null outside the list.
const char* ListedName(std::span<const char* const> names, int index);

// Logs to the hardware log that `controller` refused `text` for parameter `name`.
void LogRefusedParameter(const char* controller, const char* name, const char* text);

// A tuning value that takes one number, by name.
struct NamedValue {
  const char* name;
  double* value;
};

// Sets the value named `name` in `values` from `text`: 1 when taken, 0 for an unknown name or
// a refused text (logged as LogRefusedParameter does).
int SetNamedValue(const char* controller, std::span<const NamedValue> values, const char* name,
                  const char* text);

}  // namespace orvo::robot
