// Draws the open folder with QPainter on a 32-unit grid scaled to the side.
#include "IconePasta.h"

#include <QPainter>
#include <QPainterPath>

namespace tavolux {

QPixmap DesenharPastaAberta(int lado) {
  QPixmap imagem(lado, lado);
  imagem.fill(Qt::transparent);
  if (lado < 8) return imagem;

  QPainter pintor(&imagem);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.scale(lado / 32.0, lado / 32.0);
  QPen contorno(QColor(96, 96, 96), 1.6);
  contorno.setJoinStyle(Qt::RoundJoin);
  pintor.setPen(contorno);

  // Back of the folder with its tab.
  QPainterPath fundo;
  fundo.moveTo(3, 26);
  fundo.lineTo(3, 7);
  fundo.lineTo(11, 7);
  fundo.lineTo(13.5, 9.5);
  fundo.lineTo(25, 9.5);
  fundo.lineTo(25, 14);
  pintor.setBrush(QColor(225, 225, 225));
  pintor.drawPath(fundo);

  // A sheet of paper peeking out.
  pintor.setBrush(Qt::white);
  pintor.drawRect(QRectF(7, 11.5, 14, 6));

  // The front flap, opened towards the viewer.
  QPainterPath frente;
  frente.moveTo(3, 26);
  frente.lineTo(8, 14);
  frente.lineTo(30, 14);
  frente.lineTo(25, 26);
  frente.closeSubpath();
  pintor.setBrush(QColor(200, 200, 200));
  pintor.drawPath(frente);
  return imagem;
}

QIcon IconePastaAberta() {
  QIcon icone;
  for (int lado : {16, 20, 24, 32}) icone.addPixmap(DesenharPastaAberta(lado));
  return icone;
}

}  // namespace tavolux
