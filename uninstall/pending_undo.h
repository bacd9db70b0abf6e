// The replacements that earlier installations left waiting for the next
// start of Windows, taken back so that no product file comes back after the
// removal (an installation not yet followed by a restart).
#pragma once

#include <string>
#include <vector>

#include "uninstall/product_layout.h"

// Withdraws every line of WININIT.INI's [Rename] sections and every NT
// delayed move whose target or source is a file of the layout (IsProductPath),
// whichever run wrote it. The rename list is opened only when a line has to
// go. Returns the sources of the replacements withdrawn (the stand-ins
// that waited to take a product file's place), as the lines named them.
std::vector<std::string> WithdrawEarlierReplacements(const ProductLayout& layout);
