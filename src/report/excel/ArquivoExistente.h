// What a file that a workbook is about to replace holds, told cheaply: an
// .xlsx is a ZIP whose central directory lists "[Content_Types].xml" and
// "xl/workbook.xml"; only the end of the file and that directory are read.
#pragma once

#include <string>

namespace tavolux::excel {

enum class ConteudoExistente {
  Vazio,            // 0 bytes: nothing to lose
  PastaDeTrabalho,  // an Excel workbook (.xlsx, .xlsm)
  Outro,            // anything else: a note, a database, a program, a text...
};

// Looks at the regular file `caminho`. Returns 0 with what it holds in
// `conteudo`, or errno when it cannot be read.
int ExaminarArquivoExistente(const std::string& caminho, ConteudoExistente& conteudo);

}  // namespace tavolux::excel
