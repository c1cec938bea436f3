// SaveAs of the spreadsheet engine: the saved .xlsx read back by real readers
// (openpyxl and LibreOffice), and the atomic save that leaves nothing behind
// and an existing file untouched when it fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "comum/Cancelamento.h"
#include "comum/Erro.h"
#include "report/excel/ArquivoExistente.h"
#include "report/excel/Excel.h"
#include "support/ConferirXlsx.h"
#include "support/LeituraXlsx.h"
#include "support/Suporte.h"

namespace tavolux::excel {
namespace {

namespace fs = std::filesystem;
using testes::GravarArquivo;
using testes::PastaTemporaria;

const std::string kChave = "35240112345678000195550010000012341000012345";

// Runs a shell command; its standard output, and its exit status in `status`.
std::string Executar(const std::string& comando, int& status) {
  return testes::ExecutarComando(comando, status);
}

std::string Ler(const fs::path& caminho) { return testes::LerArquivo(caminho.string()); }

// The workbook the report would build: two named sheets, the default one
// deleted, widths and centring on the first, numbers, texts, a quoted code,
// the key and an apostrophe alone.
std::shared_ptr<Pasta> PastaDeExemplo(std::shared_ptr<Aplicacao>& app) {
  app = Aplicacao::Criar(Separadores::PtBR());
  auto pasta = app->WorkbooksAdd();
  pasta->WorksheetsAdd()->SetName("Notas Canceladas");
  auto autorizadas = pasta->WorksheetsAdd();
  autorizadas->SetName("Notas Autorizadas");
  pasta->Worksheets("Planilha1")->Delete();

  autorizadas->SetCellsHorizontalAlignment(3);
  autorizadas->SetColumnWidth("A", 20);
  autorizadas->SetColumnWidth("B", 40);
  autorizadas->SetColumnWidth("H", 50);
  autorizadas->SetCells(1, 1, "Numero da NF-e/NFC-e");
  autorizadas->SetCells(2, 1, "12345");
  autorizadas->SetCells(2, 2, "Empresa Ação & <Cia> Ltda");
  autorizadas->SetCells(2, 3, "'040");
  autorizadas->SetCells(2, 4, "00");
  autorizadas->SetCells(2, 5, "1.234,56");
  autorizadas->SetCells(2, 6, "-10,5");
  autorizadas->SetCells(2, 7, "0,00");
  autorizadas->SetCells(2, 8, kChave);
  autorizadas->SetCells(2, 10, "'");
  autorizadas->SetCells(4, 1, "depois da linha vazia");

  auto canceladas = pasta->Worksheets("Notas Canceladas");
  canceladas->SetCells(1, 1, "1234,56");
  canceladas->SetCells(1, 2, "2024-01-15T10:30:00-03:00");
  return pasta;
}

// openpyxl's view of a saved workbook: per sheet its cells (type, value,
// number format, alignment), then the width and default alignment of the
// columns that have a record (a centred column without a width of its own
// gets the standard width, 8.43, which the file stores as 9.14).
constexpr const char* kLeitorPython = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("folha", ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            print(c.coordinate, c.data_type, repr(c.value), c.number_format,
                  c.alignment.horizontal)
    for letra, dim in sorted(ws.column_dimensions.items()):
        if dim.customWidth or dim.style_id:
            print("coluna", letra, int(dim.width), dim.alignment.horizontal)
)PY";

TEST(ExcelSalvar, OpenpyxlLeFolhasCelulasFormatosELarguras) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  const std::string arquivo = tmp / "relatório.xlsx";
  pasta->SaveAs(arquivo);
  GravarArquivo(tmp / "ler.py", kLeitorPython);

  int status = 0;
  const std::string saida =
      Executar("/usr/bin/python3 '" + (tmp / "ler.py") + "' '" + arquivo + "' 2>&1", status);
  ASSERT_EQ(status, 0) << saida;
  EXPECT_EQ(saida,
            "folha Notas Autorizadas\n"
            "A1 s 'Numero da NF-e/NFC-e' General center\n"
            "A2 n 12345 0 center\n"
            "B2 s 'Empresa Ação & <Cia> Ltda' General center\n"
            "C2 s '040' General center\n"
            "D2 s '00' General center\n"
            "E2 n 1234.56 #,##0.00 center\n"
            "F2 n -10.5 0.0 center\n"
            "G2 n 0 0.00 center\n"
            "H2 s '" +
                kChave +
                "' General center\n"
                "J2 n None General center\n"
                "A4 s 'depois da linha vazia' General center\n"
                "coluna A 20 center\n"
                "coluna B 40 center\n"
                "coluna C 9 center\n"
                "coluna D 9 center\n"
                "coluna E 9 center\n"
                "coluna F 9 center\n"
                "coluna G 9 center\n"
                "coluna H 50 center\n"
                "coluna I 9 center\n"
                "coluna J 9 center\n"
                "folha Notas Canceladas\n"
                "A1 n 1234.56 0.00 None\n"
                "B1 s '2024-01-15T10:30:00-03:00' General None\n");
  // Nothing but the workbook is left in the folder.
  std::size_t entradas = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.Caminho())) ++entradas;
  EXPECT_EQ(entradas, 2u);
}

// Whatever text a cell is given, the saved file is XML a strict parser
// reads: U+FFFE and U+FFFF, like the controls, go as _xHHHH_, which
// LibreOffice (and Excel) turn back into the characters, every row after
// them still there; sheet names and a chart title that XML could not hold
// are refused before anything is written.
TEST(ExcelSalvar, NenhumCaractereQueOXmlProibeChegaAoArquivo) {
  PastaTemporaria tmp;
  auto app = Aplicacao::Criar(Separadores::PtBR());
  auto pasta = app->WorkbooksAdd();
  auto folha = pasta->Worksheets(1);
  folha->SetTexto(1, 1, "a\xEF\xBF\xBE b\xEF\xBF\xBF c");  // U+FFFE, U+FFFF
  folha->SetTexto(2, 1, "\xEF\xBF\xBF");                   // alone, the whole text
  folha->SetTexto(3, 1, "esc \x1b[2J vt \x0b fim");        // controls
  // U+FFFD, U+F8FF, U+FEFF and an emoji are characters XML allows.
  folha->SetTexto(4, 1, "\xEF\xBF\xBD \xEF\xA3\xBF \xEF\xBB\xBF 😀");
  folha->SetNumero(5, 1, 12.5, 2);
  // U+FFFF's bytes cut short are no UTF-8: refused, naming the cell.
  EXPECT_THROW(folha->SetTexto(6, 1, "quase \xEF\xBF"), Erro);
  EXPECT_THROW(folha->SetName("a\xEF\xBF\xBF"), Erro);
  EXPECT_THROW(folha->InserirGraficoDeBarras("t\x1b", "A", "A", 1, 2, 1, 3), Erro);
  folha->InserirGraficoDeBarras("Título \xEF\xBF\xBD", "A", "A", 1, 2, 1, 3);
  const std::string arquivo = tmp / "proibidos.xlsx";
  pasta->SaveAs(arquivo);

  // Every XML part through expat, then openpyxl, which leaves _xHHHH_ as
  // written.
  GravarArquivo(tmp / "ler.py", R"PY(
import sys, zipfile, xml.parsers.expat, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    partes = [n for n in z.namelist() if n.endswith(".xml") or n.endswith(".rels")]
    for nome in partes:
        xml.parsers.expat.ParserCreate().Parse(z.read(nome), True)
    print(len(partes), "partes")
for c in openpyxl.load_workbook(sys.argv[1]).worksheets[0]["A"]:
    print(ascii(c.value))
)PY");
  int status = 0;
  std::string saida =
      Executar("/usr/bin/python3 '" + (tmp / "ler.py") + "' '" + arquivo + "' 2>&1", status);
  ASSERT_EQ(status, 0) << saida;
  EXPECT_EQ(saida,
            "13 partes\n"
            "'a_xFFFE_ b_xFFFF_ c'\n"
            "'_xFFFF_'\n"
            "'esc _x001B_[2J vt _x000B_ fim'\n"
            "'\\ufffd \\uf8ff \\ufeff \\U0001f600'\n"
            "12.5\n");

  const std::string comando =
      "cd '" + tmp.Caminho().string() + "' && LC_ALL=C.UTF-8 soffice --headless " +
      "-env:UserInstallation=file://" + (tmp / "perfil") +
      " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + (tmp / "csv") +
      "' '" + arquivo + "' 2>&1";
  saida = Executar(comando, status);
  ASSERT_EQ(status, 0) << saida;
  EXPECT_EQ(Ler(tmp.Caminho() / "csv" / "proibidos.csv"),
            "a\xEF\xBF\xBE b\xEF\xBF\xBF c\n"
            "\xEF\xBF\xBF\n"
            "esc \x1b[2J vt \x0b fim\n"
            "\xEF\xBF\xBD \xEF\xA3\xBF \xEF\xBB\xBF 😀\n"
            "12.50\n")
      << saida;
}

TEST(ExcelSalvar, LibreOfficeAbreEMostraOsValores) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  const std::string arquivo = tmp / "notas.xlsx";
  pasta->SaveAs(arquivo);

  // A private profile so parallel runs do not share LibreOffice's lock; every
  // sheet exported as it is shown, one CSV per sheet.
  const std::string comando =
      "cd '" + tmp.Caminho().string() + "' && LC_ALL=C.UTF-8 soffice --headless " +
      "-env:UserInstallation=file://" + (tmp / "perfil") +
      " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,"
      "false,-1' --outdir '" +
      (tmp / "csv") + "' '" + arquivo + "' 2>&1";
  int status = 0;
  const std::string saida = Executar(comando, status);
  ASSERT_EQ(status, 0) << saida;
  const std::string autorizadas = Ler(tmp.Caminho() / "csv" / "notas-Notas Autorizadas.csv");
  const std::string canceladas = Ler(tmp.Caminho() / "csv" / "notas-Notas Canceladas.csv");
  EXPECT_EQ(autorizadas,
            // LibreOffice leaves out J2, the apostrophe typed alone: a blank
            // cell at the end of the rows.
            "Numero da NF-e/NFC-e,,,,,,,\n"
            "12345,Empresa Ação & <Cia> Ltda,040,00,\"1,234.56\",-10.5,0.00," +
                kChave +
                "\n"
                ",,,,,,,\n"
                "depois da linha vazia,,,,,,,\n")
      << saida;
  EXPECT_EQ(canceladas, "1234.56,2024-01-15T10:30:00-03:00\n") << saida;
}

// The process locale set to `nome` for the life of the object, as a window
// toolkit sets it from the environment; the previous one comes back after.
class LocaleDoProcesso {
 public:
  explicit LocaleDoProcesso(const char* nome) : anterior_(std::setlocale(LC_ALL, nullptr)) {
    ativo_ = std::setlocale(LC_ALL, nome) != nullptr;
  }
  ~LocaleDoProcesso() { std::setlocale(LC_ALL, anterior_.c_str()); }
  LocaleDoProcesso(const LocaleDoProcesso&) = delete;
  LocaleDoProcesso& operator=(const LocaleDoProcesso&) = delete;
  bool Ativo() const { return ativo_; }

 private:
  std::string anterior_;
  bool ativo_ = false;
};

// 1.5 as printf writes it under the current locale.
std::string UmEMeio() {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%.1f", 1.5);
  return texto;
}

// Under a decimal-comma locale the file still holds every number with a
// point (cell values, column widths, page margins): a comma there makes the
// file unreadable. The caller's locale is back after the save, whether it
// succeeded or failed.
TEST(ExcelSalvar, LocaleComVirgulaDecimalGravaNumerosComPonto) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  const std::string arquivo = tmp / "notas.xlsx";
  {
    LocaleDoProcesso pt_br("pt_BR.UTF-8");
    ASSERT_TRUE(pt_br.Ativo())
        << "o locale pt_BR.UTF-8 não está instalado nesta máquina; rode scripts/bootstrap";
    ASSERT_EQ(UmEMeio(), "1,5");
    pasta->SaveAs(arquivo);
    EXPECT_EQ(UmEMeio(), "1,5") << "o locale do chamador não voltou depois de salvar";
    EXPECT_THROW(pasta->SaveAs(tmp / "nao-existe/notas.xlsx"), Erro);
    EXPECT_EQ(UmEMeio(), "1,5") << "o locale do chamador não voltou depois de uma falha";
  }

  int status = 0;
  const std::string folha = Executar(
      "/usr/bin/python3 -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1])"
      ".read(\"xl/worksheets/sheet1.xml\").decode())' '" +
          arquivo + "' 2>&1",
      status);
  ASSERT_EQ(status, 0) << folha;
  for (const char* esperado :
       {"<v>12345</v>", "<v>1234.56</v>", "<v>-10.5</v>", "width=\"20.7109375\"",
        "width=\"50.7109375\"", "left=\"0.7\"", "top=\"0.75\""}) {
    EXPECT_NE(folha.find(esperado), std::string::npos) << esperado << " em\n" << folha;
  }
  // No number anywhere with a comma: neither a cell value nor an attribute.
  const std::regex virgula(R"((<v>|="\s*)-?[0-9]+,[0-9])");
  EXPECT_FALSE(std::regex_search(folha, virgula)) << folha;

  const auto lida = testes::LerXlsx(arquivo);
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "E2"), "1234.56");
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "F2"), "-10.5");
  EXPECT_EQ(lida.Valor("Notas Canceladas", "A1"), "1234.56");
}

TEST(ExcelSalvar, SubstituiUmArquivoExistente) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  const std::string arquivo = tmp / "notas.xlsx";
  GravarArquivo(arquivo, "versão anterior");
  pasta->SaveAs(arquivo);
  const std::string conteudo = Ler(arquivo);
  ASSERT_GE(conteudo.size(), 4u);
  EXPECT_EQ(conteudo.substr(0, 2), "PK");  // a zip container now
  struct stat info {};
  ASSERT_EQ(::stat(arquivo.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u) << "file left private to its owner";
}

// What a file about to be replaced holds, told from its ZIP end record and
// central directory: a workbook (also with a comment after it, or in the
// 64-bit form), an empty file, or anything else (a text, a cut workbook, a
// ZIP without the workbook's parts).
TEST(ExcelSalvar, ReconheceUmaPastaDeTrabalhoExistente) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  pasta->SaveAs(tmp / "livro.xlsx");
  const std::string livro = Ler(tmp / "livro.xlsx");
  ASSERT_GE(livro.size(), 22u);
  // The same ZIP in its 64-bit form: the end record points to a ZIP64 end
  // record and its locator, put before it.
  const auto u16 = [&](std::size_t p) {
    return static_cast<unsigned>(static_cast<unsigned char>(livro[p])) |
           static_cast<unsigned>(static_cast<unsigned char>(livro[p + 1])) << 8;
  };
  const auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
  const auto por = [](std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::size_t fim = livro.size() - 22;
  ASSERT_EQ(u32(fim), 0x06054b50u);
  std::string zip64 = livro.substr(0, fim);
  const std::uint64_t registro64 = zip64.size();
  por(zip64, 0x06064b50, 4);
  por(zip64, 44, 8);
  por(zip64, 45, 2);
  por(zip64, 45, 2);
  por(zip64, 0, 4);
  por(zip64, 0, 4);
  por(zip64, u16(fim + 8), 8);
  por(zip64, u16(fim + 10), 8);
  por(zip64, u32(fim + 12), 8);
  por(zip64, u32(fim + 16), 8);
  por(zip64, 0x07064b50, 4);
  por(zip64, 0, 4);
  por(zip64, registro64, 8);
  por(zip64, 1, 4);
  por(zip64, 0x06054b50, 4);
  por(zip64, 0, 4);
  por(zip64, 0xFFFF, 2);
  por(zip64, 0xFFFF, 2);
  por(zip64, 0xFFFFFFFF, 4);
  por(zip64, 0xFFFFFFFF, 4);
  por(zip64, 0, 2);
  // A ZIP that is no workbook: the same parts, one of them renamed.
  std::string sem_livro = livro;
  for (std::size_t p = 0; (p = sem_livro.find("xl/workbook.xml", p)) != std::string::npos;) {
    sem_livro[p + 10] = 'q';
  }
  std::string com_comentario = livro;
  com_comentario[com_comentario.size() - 2] = 9;
  com_comentario += "conferido";

  using C = ConteudoExistente;
  const struct {
    const char* nome;
    std::string bytes;
    ConteudoExistente esperado;
  } casos[] = {
      {"planilha", livro, C::PastaDeTrabalho},
      {"planilha com comentário", com_comentario, C::PastaDeTrabalho},
      {"planilha ZIP64", zip64, C::PastaDeTrabalho},
      {"vazio", "", C::Vazio},
      {"texto", "<nfeProc>...</nfeProc>", C::Outro},
      {"cabeçalho de ZIP e lixo", std::string("PK\x03\x04", 4) + std::string(100, 'x'), C::Outro},
      {"planilha cortada", livro.substr(0, livro.size() - 10), C::Outro},
      {"ZIP sem xl/workbook.xml", sem_livro, C::Outro},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    GravarArquivo(tmp / "existente", caso.bytes);
    ConteudoExistente conteudo = C::Vazio;
    EXPECT_EQ(ExaminarArquivoExistente(tmp / "existente", conteudo), 0);
    EXPECT_EQ(conteudo, caso.esperado);
  }
  ConteudoExistente conteudo = C::Vazio;
  EXPECT_EQ(ExaminarArquivoExistente(tmp / "nao-existe", conteudo), ENOENT);
}

TEST(ExcelSalvar, FalhasDeixamODestinoIntactoENadaParaTras) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);

  // Folder missing: Erro naming it, nothing created.
  const std::string sem_pasta = tmp / "nao-existe/notas.xlsx";
  try {
    pasta->SaveAs(sem_pasta);
    FAIL() << "salvou numa pasta inexistente";
  } catch (const Erro& e) {
    EXPECT_NE(std::string(e.what()).find("não existe"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(tmp / "nao-existe"));

  // A "folder" that is a regular file fails even for root.
  GravarArquivo(tmp / "arquivo-comum", "x");
  try {
    pasta->SaveAs(tmp / "arquivo-comum/notas.xlsx");
    FAIL() << "salvou dentro de um arquivo comum";
  } catch (const Erro& e) {
    EXPECT_NE(std::string(e.what()).find("não é uma pasta"), std::string::npos) << e.what();
  }

  // The target is a folder: refused, the folder untouched.
  fs::create_directory(tmp / "destino.xlsx");
  EXPECT_THROW(pasta->SaveAs(tmp / "destino.xlsx"), Erro);
  EXPECT_TRUE(fs::is_directory(tmp / "destino.xlsx"));

  EXPECT_THROW(pasta->SaveAs(""), Erro);

  // An existing target survives a save that fails while writing. A file size
  // limit makes every write past a few bytes fail (EFBIG), even for root.
  const std::string existente = tmp / "existente.xlsx";
  GravarArquivo(existente, "conteúdo original");
  {
    struct rlimit antes {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto sinal_antes = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit pequeno = antes;
    pequeno.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    bool falhou = false;
    // The library's own English lines never reach the user's stderr.
    testing::internal::CaptureStderr();
    try {
      pasta->SaveAs(existente);
    } catch (const Erro& e) {
      falhou = true;
      EXPECT_NE(std::string(e.what()).find("existente.xlsx"), std::string::npos) << e.what();
    }
    const std::string saida_de_erro = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal_antes);
    EXPECT_TRUE(falhou);
    EXPECT_EQ(saida_de_erro, "");
  }
  EXPECT_EQ(Ler(existente), "conteúdo original");

  // Only what the test itself made is in the folder: no temporary left.
  std::size_t entradas = 0;
  for (const auto& e : fs::directory_iterator(tmp.Caminho())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    ++entradas;
  }
  EXPECT_EQ(entradas, 3u);  // arquivo-comum, destino.xlsx, existente.xlsx
}

// No descriptor left (a process that holds many files, a low "ulimit -n"):
// wherever the save runs out of them, it ends with our Portuguese message
// naming the cause and nothing of libxlsxwriter's own English on stderr
// ("[ERROR] workbook_close(): ... Too many open files"), the old file kept
// and no temporary left; given enough, it saves.
TEST(ExcelSalvar, SemDescritoresLivresUmaMensagemSoNossa) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  const std::string existente = tmp / "notas.xlsx";
  // One save and one failure with descriptors to spare first: the
  // sanitizers check a type the first time they meet it, with descriptors of
  // their own.
  pasta->SaveAs(existente);
  EXPECT_THROW(pasta->SaveAs(tmp / "nao-existe/x.xlsx"), Erro);
  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  int falhas = 0;
  bool salvou = false;
  for (int folga = 0; folga < 64 && !salvou; ++folga) {
    SCOPED_TRACE("descritores livres: " + std::to_string(folga));
    GravarArquivo(existente, "versão anterior");
    testing::internal::CaptureStderr();
    const int livre = ::dup(0);
    ASSERT_GE(livre, 0);
    ::close(livre);
    struct rlimit limite = antes;
    limite.rlim_cur = static_cast<rlim_t>(livre + folga);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limite), 0);
    std::exception_ptr falha;
    try {
      pasta->SaveAs(existente);
      salvou = true;
    } catch (...) {
      falha = std::current_exception();
    }
    ::setrlimit(RLIMIT_NOFILE, &antes);
    std::string erro;
    try {
      if (falha) std::rethrow_exception(falha);
    } catch (const Erro& e) {
      erro = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (!salvou) {
      ++falhas;
      // The workbook or its folder named, with the system's cause.
      EXPECT_NE(erro.find(tmp.Caminho().string()), std::string::npos) << erro;
      EXPECT_NE(erro.find(": há arquivos abertos demais."), std::string::npos) << erro;
      EXPECT_EQ(Ler(existente), "versão anterior");
    }
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(tmp.Caminho()))
      nomes.push_back(e.path().filename());
    EXPECT_EQ(nomes, std::vector<std::string>{"notas.xlsx"});
  }
  EXPECT_TRUE(salvou);
  EXPECT_GE(falhas, 3);
  EXPECT_EQ(testes::LerXlsx(existente).Valor("Notas Autorizadas", "B2"),
            "Empresa Ação & <Cia> Ltda");
}

TEST(ExcelSalvar, LimiteDeTamanhoNoMeioDaGravacaoEhDescoberto) {
  // A sheet of 20,000 rows: its XML is compressed and written in many
  // pieces, every one of which must reach the file.
  PastaTemporaria tmp;
  auto app = Aplicacao::Criar(Separadores::PtBR());
  auto pasta = app->WorkbooksAdd();
  auto folha = pasta->Worksheets(1);
  for (int linha = 1; linha <= 20000; ++linha) {
    for (int coluna = 1; coluna <= 8; ++coluna) {
      folha->SetCells(linha, coluna, coluna % 2 ? "1.234,5" + std::to_string(coluna) : "texto");
    }
  }
  const std::string inteira = tmp / "inteira.xlsx";
  pasta->SaveAs(inteira);
  // Read back, the file holds every row (the pieces the rows are read in
  // split some tags, which must count once).
  EXPECT_EQ(LinhasPorPlanilha(inteira), std::vector<std::size_t>{20000});
  const auto tamanho = fs::file_size(inteira);

  // A file size limit at half the workbook's size: a write fails midway, as
  // on a full disk, and says so.
  const std::string existente = tmp / "existente.xlsx";
  GravarArquivo(existente, "conteúdo original");
  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  const auto sinal_antes = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = antes;
  limite.rlim_cur = tamanho / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  std::string mensagem;
  try {
    pasta->SaveAs(existente);
  } catch (const Erro& e) {
    mensagem = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinal_antes);
  EXPECT_EQ(mensagem,
            "Não foi possível gravar o arquivo \"" + existente + "\": o arquivo é grande demais.");
  EXPECT_EQ(Ler(existente), "conteúdo original");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Caminho()), fs::directory_iterator{}), 2);
}

// The same cells written twice: once all kept until SaveAs, once started
// early, each row final as soon as complete. A row is first written half
// and overwritten, a text is overwritten before its row is final, and the
// two sheets take turns.
void EscreverNotas(Pasta& pasta, bool gravando, const std::string& destino) {
  auto autorizadas = pasta.Worksheets("Notas Autorizadas");
  auto canceladas = pasta.Worksheets("Notas Canceladas");
  if (gravando) pasta.IniciarGravacao(destino);
  for (int linha = 5; linha <= 400; ++linha) {
    autorizadas->SetCells(linha, 1, "meia linha que será sobrescrita");
    autorizadas->SetCells(linha, 1, std::to_string(linha));
    autorizadas->SetCells(linha, 2, "Empresa " + std::to_string(linha % 7));
    autorizadas->SetCells(linha, 3, std::to_string(linha) + ",25");
    autorizadas->ConcluirLinhas(linha);
    if (linha % 3 == 0) {
      canceladas->SetCells(linha, 4, "'" + std::to_string(linha));
      canceladas->ConcluirLinhas(linha);
    }
  }
  autorizadas->SetCells(402, 3, "Total");
}

TEST(ExcelSalvar, LinhasGravadasAoConcluirDaoOMesmoArquivo) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app_inteira, app_aos_poucos;
  auto inteira = PastaDeExemplo(app_inteira);
  EscreverNotas(*inteira, false, "");
  inteira->SaveAs(tmp / "inteira.xlsx");

  auto aos_poucos = PastaDeExemplo(app_aos_poucos);
  EscreverNotas(*aos_poucos, true, tmp / "aos-poucos.xlsx");
  EXPECT_TRUE(aos_poucos->Gravando());
  // Final rows are gone from memory; the shape of the workbook is fixed.
  auto folha = aos_poucos->Worksheets("Notas Autorizadas");
  EXPECT_THROW(folha->Cells(10, 1), Erro);
  EXPECT_THROW(folha->SetCells(400, 1, "x"), Erro);
  EXPECT_EQ(folha->Cells(402, 3), "Total");
  EXPECT_THROW(folha->SetName("Outra"), Erro);
  EXPECT_THROW(folha->SetCellsHorizontalAlignment(2), Erro);
  EXPECT_THROW(aos_poucos->WorksheetsAdd(), Erro);
  EXPECT_THROW(aos_poucos->SaveAs(tmp / "outro.xlsx"), Erro);
  aos_poucos->SaveAs(tmp / "aos-poucos.xlsx");
  EXPECT_FALSE(aos_poucos->Gravando());

  const auto a = testes::LerXlsx(tmp / "inteira.xlsx");
  const auto b = testes::LerXlsx(tmp / "aos-poucos.xlsx");
  EXPECT_EQ(a.Folhas, b.Folhas);
  EXPECT_EQ(a.Celulas, b.Celulas);
  EXPECT_EQ(b.Valor("Notas Autorizadas", "A400"), "400");
  EXPECT_EQ(b.Valor("Notas Canceladas", "D399"), "399");
}

// The sheets that come last are added while the file is being written, and
// the widths, which go in at the end, may still change: the file holds them
// as they were when it was finished.
TEST(ExcelSalvar, PlanilhaAcrescentadaDuranteAGravacao) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  EscreverNotas(*pasta, true, tmp / "x.xlsx");
  auto eventos = pasta->AcrescentarPlanilha("Eventos", 3);
  eventos->SetTexto(1, 1, "Tipo");
  eventos->SetColumnWidth("A", 12);
  for (int linha = 2; linha <= 1500; ++linha) {
    eventos->SetTexto(linha, 1, "110110");
    eventos->SetData(linha, 2, 46086.432303240741);  // 2026-03-05 10:22:31
    eventos->ConcluirLinhas(linha);
  }
  eventos->SetColumnWidth("A", 14);
  pasta->Worksheets("Notas Autorizadas")->SetColumnWidth("B", 33);
  pasta->SaveAs(tmp / "x.xlsx");

  const auto lida = testes::LerXlsx(tmp / "x.xlsx");
  EXPECT_EQ(lida.Folhas,
            (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas", "Eventos"}));
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "A400"), "400");
  const testes::CelulaLida codigo = lida.Celulas.at("Eventos!A1500");
  EXPECT_EQ(codigo.Tipo, 's');
  EXPECT_EQ(codigo.Valor, "110110");
  EXPECT_EQ(codigo.Alinhamento, "center");
  const testes::CelulaLida data = lida.Celulas.at("Eventos!B2");
  EXPECT_EQ(data.Tipo, 'd');
  EXPECT_EQ(data.Valor, "2026-03-05 10:22:31");
  EXPECT_EQ(data.Formato, "dd/mm/yyyy hh:mm:ss");
  int status = 0;
  const std::string larguras = Executar(
      "/usr/bin/python3 -c 'import sys, openpyxl; w = openpyxl.load_workbook(sys.argv[1]); "
      "print(w[\"Eventos\"].column_dimensions[\"A\"].width, "
      "w[\"Notas Autorizadas\"].column_dimensions[\"B\"].width)' '" +
          tmp / "x.xlsx" + "'",
      status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(larguras.substr(0, 2), "14") << larguras;
  EXPECT_NE(larguras.find(" 33"), std::string::npos) << larguras;
}

TEST(ExcelSalvar, GravacaoAbandonadaOuImpossivelNaoDeixaNada) {
  PastaTemporaria tmp;
  std::shared_ptr<Aplicacao> app;
  auto pasta = PastaDeExemplo(app);
  EXPECT_THROW(pasta->IniciarGravacao(tmp / "nao-existe/x.xlsx"), Erro);
  EXPECT_FALSE(pasta->Gravando());
  // Started, then the engine quits without saving: nothing is left.
  EscreverNotas(*pasta, true, tmp / "x.xlsx");
  app->Quit();
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Caminho()), fs::directory_iterator{}), 0);
}

TEST(ExcelSalvar, PedidoDeInterrupcaoParaOSalvamentoSemDeixarNada) {
  PastaTemporaria tmp;
  Cancelamento cancelamento;
  // Each engine looks at the request it was given, and only at that one.
  auto pasta = Aplicacao::Criar(Separadores::PtBR(), &cancelamento)->WorkbooksAdd();
  std::shared_ptr<Aplicacao> outra_app;
  auto outra = PastaDeExemplo(outra_app);
  for (auto* p : {pasta.get(), outra.get()}) {
    for (int linha = 1; linha <= 3; ++linha) p->Worksheets(1)->SetCells(linha, 1, "x");
  }
  const std::string existente = tmp / "notas.xlsx";
  GravarArquivo(existente, "versão anterior");
  cancelamento.Pedir(SIGINT);
  try {
    pasta->SaveAs(existente);
    ADD_FAILURE() << "salvou depois do pedido de interrupção";
  } catch (const Interrompido& i) {
    EXPECT_EQ(i.Motivo(), SIGINT);
  }
  EXPECT_EQ(Ler(existente), "versão anterior");
  std::size_t entradas = 0;
  for (const auto& e : fs::directory_iterator(tmp.Caminho())) {
    EXPECT_EQ(e.path().filename(), "notas.xlsx");
    ++entradas;
  }
  EXPECT_EQ(entradas, 1u);
  // The other engine's save was not asked to stop.
  EXPECT_NO_THROW(outra->SaveAs(tmp / "outra.xlsx"));
}

}  // namespace
}  // namespace tavolux::excel
