#pragma once
// The page tables' shorthands (app/dialog/page_table.h) under the behaviour pages' namespace.

#include "app/dialog/page_table.h"

namespace orvo::behaviors::pages {

using app::AddSpinEdit;
using app::ControlKind;
using app::ControlSpec;
using app::kPageSize;
using app::kStaticIds;
using app::Radio;
using app::Rect;
using app::Row;
using app::Spin;

}  // namespace orvo::behaviors::pages
