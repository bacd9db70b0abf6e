// The libraries SETUP.EXE binds on first use (shell32 and ole32, see the
// build's delay imports) and where they come from.
//
// They are not bound at start because the libraries they need would then be
// loaded with them, before the installer can restrict the DLL search: under
// Wine, shell32 brings shlwapi and shcore, and a shcore.dll beside the
// installer is taken in place of the system's.
#pragma once

// Makes the delay-load helper take each library bound on first use from the
// system folder by its full path (LoadSystemLibrary) instead of searching for
// it by name. Loads nothing itself; call it before the first call into the
// shell or COM. Should that load fail, the helper falls back to its search by
// name, which RestrictDllSearch has limited to the system folder wherever the
// system allows it.
void TakeDelayLoadsFromSystemFolder();
