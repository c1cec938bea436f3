// The six choices a run reads: both paths, the sheet mode and three flags.
// Defaults are those of the window at start-up and after every run.
#pragma once

#include <string>

namespace tavolux {

struct OpcoesExecucao {
  std::string CaminhoXML;       // folder of the XML files
  std::string CaminhoExcel;     // workbook to write
  int ModeloExcel = 0;          // 0 "Analitico" (29 columns), 1 "Sintético" (23)
  bool FormatoChave = true;     // "Utilizar Formatação na Chave de Acesso"
  bool EmiteCancelados = true;  // "Gravar XMLs Cancelados"
  bool EmiteDenegados = false;  // "Gravar XMLs Denegados"
};

}  // namespace tavolux
