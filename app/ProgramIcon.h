#pragma once

// The program's icon: two pages of a text cut apart along a dashed line.

#include <QIcon>

namespace txt {

/// Drawn at the usual icon sizes.
QIcon ProgramIcon();

}  // namespace txt
