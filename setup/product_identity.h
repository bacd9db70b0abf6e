// The product's name, maker, version and copyright: the one place of these
// values, which the settings record (setup/config.cpp) and the programs'
// version resources (resources/version.rc) take. Plain macros, since the
// resource compiler reads this file too.
#pragma once

#define QM_PRODUCT_NAME "Quelmar!"
#define QM_PUBLISHER "Brevanto Software"
// The version as four numbers (the version resource's binary form) and as text.
#define QM_VERSION_NUMBERS 1, 0, 0, 0
#define QM_VERSION_TEXT "1.0.0.0"
// "\251" is the copyright sign in the Windows ANSI code page.
#define QM_COPYRIGHT "Copyright \251 1997-1999 Brevanto Software"
