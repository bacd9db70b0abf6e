// The product's shortcut in its program group.
#pragma once

// Writes the shell link file ShortcutName + ".LNK" through the system's shell
// link object: target JoinPath(DestinationDir, MainExeName with its extension
// made ".Exe") (so "Quelmr.Exe" also while MainExeName has the ".$$$" form;
// MainExeName itself is not changed), working folder DestinationDir, show
// command 1 (normal window); no description, arguments, icon or hot key. A
// file name of more than 254 UTF-16 units is not saved. Failures (no shell
// link object, a missing folder) are silent.
void CreateProductShortcut();
