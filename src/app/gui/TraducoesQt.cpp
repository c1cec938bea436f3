// Loading Qt's translations of its own texts (see TraducoesQt.h).
#include "TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavolux {

bool InstalarTraducoesQt(QCoreApplication& aplicacao) {
  auto* traducao = new QTranslator(&aplicacao);
  // For each language the user lists, in order, the most specific file
  // first: qtbase_pt_BR.qm, then qtbase_pt.qm.
  if (!traducao->load(QLocale::system(), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(traducao)) {
    delete traducao;
    return false;
  }
  return true;
}

}  // namespace tavolux
