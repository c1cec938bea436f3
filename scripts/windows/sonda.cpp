// Probe for the Windows build, run under Wine by scripts/check-wine: a console
// program that takes a folder and an accented word, and reports how Windows
// hands them over and how each path route treats a UTF-8 name in that folder.
// Exits 1 when the basics fail (argument, a file written and listed by its
// UTF-16 name); the library routes are observations for the porting plan.
//
//   sonda.exe PASTA PALAVRA
// windows.h first: the other Windows headers need its definitions, and the
// formatter would sort it after them.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The first call, with no buffer, only returns the size in bytes; the second fills the text. The
// length is passed explicitly, so no terminator is counted: "ação" is 4 UTF-16 units and comes out
// as 6 bytes. Empty text leaves early because the API treats a zero length as an error.
std::string Utf8(const std::wstring& largo) {
  if (largo.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string texto(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()), texto.data(), n,
                      nullptr, nullptr);
  return texto;
}

std::wstring Largo(const std::string& texto) {
  if (texto.empty()) return {};
  // With MB_ERR_INVALID_CHARS, bytes that are not valid UTF-8 give a size of 0, so the result is
  // an empty string instead of one with replacement characters.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(),
                                    static_cast<int>(texto.size()), nullptr, 0);
  std::wstring largo(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), static_cast<int>(texto.size()),
                      largo.data(), n);
  return largo;
}

// Raised only by Relatar and turned into the exit code at the end of wmain. What goes through
// Observar never changes it.
int falhas = 0;

void Relatar(bool ok, const std::string& o_que) {
  std::printf("%s %s\n", ok ? "OK    " : "FALHA ", o_que.c_str());
  if (!ok) ++falhas;
}

void Observar(const std::string& o_que) { std::printf("VISTO  %s\n", o_que.c_str()); }

// Whether `nome` (UTF-16) is an entry of `pasta`, by the system's own listing.
bool Listado(const std::wstring& pasta, const std::wstring& nome) {
  WIN32_FIND_DATAW dados;
  HANDLE busca = FindFirstFileExW((pasta + L"\\*").c_str(), FindExInfoBasic, &dados,
                                  FindExSearchNameMatch, nullptr, 0);
  if (busca == INVALID_HANDLE_VALUE) return false;
  bool achou = false;
  // FindFirstFileExW has already filled dados with the first entry, so the comparison comes before
  // the first FindNextFileW. The match is exact, case included, although Windows itself ignores
  // case when it opens a file.
  do {
    if (nome == dados.cFileName) achou = true;
  } while (!achou && FindNextFileW(busca, &dados));
  FindClose(busca);
  return achou;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: sonda PASTA PALAVRA\n");
    return 2;
  }
  const std::wstring pasta = argv[1];
  const std::string palavra = Utf8(argv[2]);
  // "ação" in UTF-8 bytes, so the check does not depend on the source encoding.
  Relatar(palavra == "a\xc3\xa7\xc3\xa3o",
          "argumento acentuado chega como UTF-16 correto: " + palavra);

  int n_args = 0;
  // Parses the process's raw command line a second time, to compare with what wmain received. The
  // count includes the program's name, hence 3. The array is one block that belongs to the caller
  // and is released with LocalFree, which accepts null.
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &n_args);
  Relatar(args != nullptr && n_args == 3 && Utf8(args[2]) == palavra,
          "GetCommandLineW + CommandLineToArgvW dão o mesmo argumento");
  LocalFree(args);

  Observar("GetACP " + std::to_string(GetACP()) + ", GetConsoleOutputCP " +
           std::to_string(GetConsoleOutputCP()));

  const std::wstring arquivo = pasta + L"\\ol\u00e1-" + argv[2] + L".txt";
  if (FILE* f = _wfopen(arquivo.c_str(), L"wb")) {
    const bool escrito = std::fputs("ol\xc3\xa1\n", f) >= 0;
    // fputs may only fill the buffer, so a write error can first show in fclose; both results
    // count. fclose stands first in the condition so the file is closed even when the write
    // failed.
    Relatar(std::fclose(f) == 0 && escrito, "_wfopen grava " + Utf8(arquivo));
  } else {
    Relatar(false, "_wfopen grava " + Utf8(arquivo));
  }
  Relatar(Listado(pasta, L"ol\u00e1-" + std::wstring(argv[2]) + L".txt"),
          "FindFirstFileExW lista o arquivo pelo nome UTF-16");

  wchar_t decimal[8] = {}, grupo[8] = {};
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, grupo, 8);
  Observar("separadores do usuário: decimal \"" + Utf8(decimal) + "\", milhar \"" + Utf8(grupo) +
           "\"");

  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  Observar("GetModuleFileNameW: " + Utf8(exe));

  // C runtime traps met when porting file code.
  const std::wstring a = pasta + L"\\a.tmp", b = pasta + L"\\b.tmp";
  // Both files must exist before the rename, since the question is what happens when the target is
  // already there.
  for (const std::wstring& nome : {a, b}) {
    if (FILE* f = _wfopen(nome.c_str(), L"wb")) std::fclose(f);
  }
  errno = 0;
  const int renomeado = _wrename(a.c_str(), b.c_str());
  Observar("_wrename sobre um arquivo existente: " +
           (renomeado == 0 ? std::string("substituiu")
                           : "falhou, " + std::string(std::strerror(errno))));
  // Relies on a.tmp still being there, which holds when the _wrename above refused to replace
  // b.tmp. Had it succeeded, this call would find no source and print "falhou".
  Observar(std::string("MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH): ") +
           (MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                ? "substituiu"
                : "falhou"));
  if (FILE* f = _wfopen(b.c_str(), L"wb")) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x1ac" would
    // be read as one character, not as 0x1A and then "c".
    std::fwrite(
        "a\r\nb\x1a"
        "c",
        1, 6, f);
    std::fclose(f);
  }
  // In text mode the Microsoft runtime turns CR LF into LF and takes 0x1A as the end of the file,
  // so 3 bytes (a, LF, b) are expected against 6 in binary mode. A count of -1 means the open or
  // the read failed.
  for (const int modo : {_O_TEXT, _O_BINARY}) {
    const int fd = _wopen(b.c_str(), _O_RDONLY | modo);
    char buffer[16];
    const int n = fd >= 0 ? _read(fd, buffer, sizeof buffer) : -1;
    if (fd >= 0) _close(fd);
    Observar(std::string(modo == _O_TEXT ? "_O_TEXT" : "_O_BINARY") + " lê " + std::to_string(n) +
             " de 6 bytes (a CR LF b 0x1A c)");
  }
  // NUL is a character device, and _isatty answers for any such device, not just for a console. -1
  // means NUL could not be opened.
  const int nul = _wopen(L"NUL", _O_WRONLY);
  Observar("_isatty(NUL) = " + std::to_string(nul >= 0 ? _isatty(nul) : -1));
  if (nul >= 0) _close(nul);

  // The routes a UTF-8 path takes in the libraries and the C++ library.
  const std::string pasta8 = Utf8(pasta);
  // Each route below gets its own prefix plus this suffix, such as "fopen-ação.txt", so their
  // files do not collide and Listado can look for each one by its UTF-16 name.
  const std::string sufixo = "-" + palavra;

  // The encoding of a narrow string here depends on the C++ library, so the path's wide form is
  // compared with the conversion done by Largo.
  const std::filesystem::path caminho_fs(pasta8 + "\\fs" + sufixo);
  Observar(std::string("std::filesystem::path(std::string UTF-8) ") +
           (caminho_fs.wstring() == Largo(pasta8 + "\\fs" + sufixo) ? "lê UTF-8" : "NÃO lê UTF-8"));
  // char8_t text is UTF-8 by definition, so this constructor does not depend on the code page. The
  // cast only relabels the same bytes.
  const std::filesystem::path caminho_u8(
      std::u8string(reinterpret_cast<const char8_t*>(palavra.data()), palavra.size()));
  Observar(std::string("std::filesystem::path(std::u8string) ") +
           (caminho_u8.wstring() == argv[2] ? "lê UTF-8" : "NÃO lê UTF-8"));

  // A successful open proves little: bytes read in another code page still make a file, under a
  // garbled name. The listing tells the two cases apart.
  if (FILE* f = std::fopen((pasta8 + "\\fopen" + sufixo + ".txt").c_str(), "wb")) {
    std::fclose(f);
    Observar(std::string("fopen(UTF-8) ") +
             (Listado(pasta, L"fopen-" + std::wstring(argv[2]) + L".txt")
                  ? "criou o nome certo"
                  : "criou outro nome (página de código ANSI)"));
  } else {
    Observar("fopen(UTF-8) falhou");
  }

  sqlite3* db = nullptr;
  const std::string banco = pasta8 + "\\banco" + sufixo + ".sqlite";
  int rc = sqlite3_open_v2(banco.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Creating a table makes SQLite write to the file, so rc covers more than the open; IF NOT
  // EXISTS lets the probe run again in the same folder. The close below runs after a failed open
  // too, as SQLite usually hands back a handle even then.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (x TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Observar("sqlite3_open_v2(UTF-8): " + std::string(sqlite3_errstr(rc)) + ", " +
           (Listado(pasta, L"banco-" + std::wstring(argv[2]) + L".sqlite") ? "nome certo"
                                                                           : "nome errado"));

  lxw_workbook* livro = workbook_new((pasta8 + "\\livro" + sufixo + ".xlsx").c_str());
  if (livro != nullptr) {
    worksheet_write_string(workbook_add_worksheet(livro, nullptr), 0, 0, "x", nullptr);
    // libxlsxwriter writes the file only at this point, so a bad path shows up in this result and
    // not in workbook_new. The call also frees the workbook, so livro must be assigned again
    // before its next use.
    const lxw_error erro = workbook_close(livro);
    Observar("workbook_new(UTF-8): " + std::string(lxw_strerror(erro)) + ", " +
             (Listado(pasta, L"livro-" + std::wstring(argv[2]) + L".xlsx") ? "nome certo"
                                                                           : "nome errado"));
  } else {
    Observar("workbook_new(UTF-8) devolveu NULL");
  }

  // As the program saves: constant_memory with the temporary files in the
  // target folder.
  std::string tmpdir = pasta8;
  lxw_workbook_options opcoes{};
  // In this mode rows go to a temporary file as they are written, so the UTF-8 folder name is
  // tried for that file as well as for the workbook. Only the library's error code is reported
  // here; the final name is not looked up.
  opcoes.constant_memory = LXW_TRUE;
  opcoes.tmpdir = tmpdir.data();
  livro = workbook_new_opt((pasta8 + "\\livro2" + sufixo + ".xlsx").c_str(), &opcoes);
  if (livro != nullptr) {
    worksheet_write_string(workbook_add_worksheet(livro, nullptr), 0, 0, "x", nullptr);
    const lxw_error erro = workbook_close(livro);
    Observar("workbook_new_opt(UTF-8, tmpdir UTF-8 na pasta): " + std::string(lxw_strerror(erro)));
  } else {
    Observar("workbook_new_opt(UTF-8, tmpdir UTF-8 na pasta) devolveu NULL");
  }

  std::printf("%d falha(s)\n", falhas);
  return falhas == 0 ? 0 : 1;
}
