#pragma once

// The code-list forms, for the form registry.
#include "app/codelists/Sipart.h"
#include "app/codelists/Sisikopl.h"
#include "app/codelists/Siupor.h"
#include "app/codelists/SmallCodeList.h"
