// The choices a run reads: both paths, the sheet mode and three flags, which
// the window resets after every run, and the user's preferences (sub-folders
// and archives, the tax reform's columns, the extra sheets, dates), which it
// keeps.
#pragma once

#include <string>

namespace tavolux {

struct OpcoesExecucao {
  std::string CaminhoXML;    // folder of the XML files, or an archive (ZIP, 7z, RAR)
  std::string CaminhoExcel;  // workbook to write
  // The person agreed to replace whatever file is at CaminhoExcel (the
  // window's save dialog asks); without it only a workbook, or an empty
  // file, is replaced.
  bool SubstituicaoConfirmada = false;
  int ModeloExcel = 0;          // 0 "Analitico" (29 columns), 1 "Sintético" (23)
  bool FormatoChave = true;     // "Utilizar Formatação na Chave de Acesso"
  bool EmiteCancelados = true;  // "Gravar XMLs Cancelados"
  bool EmiteDenegados = false;  // "Gravar XMLs Denegados"

  // The note sheets' columns of the tax reform's totals: when a note written
  // carries them, always, or never.
  enum class ColunasReforma { Automatico, Sempre, Nunca };
  ColunasReforma Reforma = ColunasReforma::Automatico;
  bool Itens = false;    // the sheet "Itens"
  bool Resumo = false;   // the sheet "Resumo"
  bool Eventos = false;  // the sheet "Eventos"
  bool Datas = false;    // dates as date cells, not texts
  // The walk of the folder's sub-folders and archives (ZIP, 7z, RAR), not
  // only the "*.xml" files directly in it.
  bool Subpastas = false;
  bool Arquivos = false;  // the sheet "Arquivos": what became of each document
};

}  // namespace tavolux
