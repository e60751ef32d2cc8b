// The layouts of the three main windows.
#pragma once

#include "app/form_layout.h"

namespace duolex {
const app::FormLayout& WindowLayout();
}

namespace trilex {
const app::FormLayout& WindowLayout();
}

namespace polylex {
const app::FormLayout& WindowLayout();
}
