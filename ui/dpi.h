// The display's DPI and the scaling of the installer's own drawing to it.
// The programs are DPI-aware (their manifests): below the dialogs, which the
// system lays out in dialog units, everything they draw themselves is given
// in pixels at 96 DPI and scaled here, so that it keeps its size on the
// screen at 150 % or 200 % and stays pixel for pixel as it was at 96 DPI.
#pragma once

// The display's pixels per logical inch (LOGPIXELSY of the screen), as the
// system tells a DPI-aware program; 96 when it tells none.
int DisplayDpi();

// `pixels` at 96 DPI at `dpi`: pixels x dpi / 96, rounded to the nearest
// (halves away from zero). Unchanged at 96.
int ScaledToDpi(int pixels, int dpi);
