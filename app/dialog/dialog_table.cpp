/*
 * Searches by identifier in table order; among duplicates the first row wins.
 */
#include "app/dialog/dialog_table.h"

namespace orvo::app {

const ControlSpec* FindControl(DialogTable table, int id) {
  for (const ControlSpec& spec : table) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

}  // namespace orvo::app
