#include "console/program_style.h"

namespace zt {

const ProgramStyle kStylePnsales{"pnsales", OpenWait::kWaitWithPrompt, false, true, 15, 15};
const ProgramStyle kStyleCashadv{"cashadv", OpenWait::kRetryWithStar, false, true, 15, 15};
const ProgramStyle kStyleArcollect{"arcollect", OpenWait::kNoWait, false, true, 4, 15};
const ProgramStyle kStyleVestrasales{"vestrasales", OpenWait::kNoWait, true, false, 4, 4};
const ProgramStyle kStyleSrvincome{"srvincome", OpenWait::kNoWait, true, false, 4, 15};
const ProgramStyle kStylePnmerch{"pnmerch", OpenWait::kNoWait, true, false, 4, 15};
const ProgramStyle kStylePnservice{"pnservice", OpenWait::kNoWait, true, false, 4, 15};

namespace {
const ProgramStyle* g_style = &kStylePnsales;
}

const ProgramStyle& program_style() { return *g_style; }
void set_program_style(const ProgramStyle& style) { g_style = &style; }

}  // namespace zt
