// The product's shortcut in its program group.
#pragma once

// Writes the shell link file ShortcutName + ".LNK" through the system's shell
// link object: target JoinPath(DestinationDir, MainExeName with its extension
// made ".Exe") (so the main executable's own name also while MainExeName
// has the ".$$$" form; MainExeName itself is not changed), working folder
// DestinationDir, show command 1 (normal window); no description,
// arguments, icon or hot key. The
// link is saved under a temporary name in its folder and then put in place
// (PlaceFile), so a full disk never leaves a link cut short. A file name of
// more than 254 UTF-16 units is not saved. True when the link is in place
// (or waits for the next start of Windows beside one in use); false when it
// could not be written (no shell link object, a missing folder, a full
// disk).
bool CreateProductShortcut();
