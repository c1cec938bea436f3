// The open-folder picture of the window's two chooser buttons, drawn in code
// so the program ships no image file.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tavolux {

// An open folder as a grey outline on a transparent square of `lado` pixels;
// a side below 8 gives an empty transparent square.
QPixmap DesenharPastaAberta(int lado);

// The picture at 32 pixels, with smaller drawings for small buttons.
QIcon IconePastaAberta();

}  // namespace tavolux
