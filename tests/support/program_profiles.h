// The seven programs' profiles and framework styles, for tests of the
// layers below the report bodies that want a real program's settings.
#pragma once

#include "atneed/cash_service_profile.h"
#include "atneed/vestrasales_profile.h"
#include "collection/arcollect_run.h"
#include "preneed/pnmerch_profile.h"
#include "preneed/pnsales_profile.h"
#include "preneed/pnservice_profile.h"
