// The operating system's operations on Windows (see Plataforma.h). Every
// path and name crosses into the system as UTF-16 through the wide-character
// API and comes back as UTF-8; nothing here depends on the ANSI code page.
#define NOMINMAX
#include <windows.h>
// windows.h first: the headers below need its types.
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <objbase.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <streambuf>
#include <thread>

#include "comum/Cancelamento.h"
#include "comum/Plataforma.h"

namespace tavolux {

namespace {

std::wstring Largo(std::string_view texto) {
  if (texto.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring largo(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), largo.data(), n);
  return largo;
}

std::string Estreito(std::wstring_view texto) {
  if (texto.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string estreito(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), estreito.data(), n,
                      nullptr, nullptr);
  return estreito;
}

// The errno number that CausaDoSistema words for a Windows error code. Any
// code not listed is reported as an input/output error.
int ErrnoDoWindows(DWORD codigo) {
  switch (codigo) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
      return ENOTCONN;
    default:
      return EIO;
  }
}

bool EhSeparador(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::filesystem::path CaminhoDoSistema(const std::string& caminho) {
  return std::filesystem::path(Largo(caminho));
}

std::string TextoDoCaminho(const std::filesystem::path& caminho) {
  return Estreito(caminho.native());
}

const char kSeparadorDePastas = '\\';

std::string PastaComSeparador(std::string pasta) {
  const bool so_o_disco = pasta.size() == 2 && pasta[1] == ':';
  if (pasta.empty() || (!EhSeparador(pasta.back()) && !so_o_disco)) pasta += '\\';
  return pasta;
}

namespace {

// The path of the running executable; empty when the system does not say.
std::string CaminhoDoExecutavel() {
  // The buffer grows while the name fills it: paths may be longer than
  // MAX_PATH.
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (n == 0) return {};
    if (n < caminho.size()) {
      caminho.resize(n);
      break;
    }
    caminho.resize(caminho.size() * 2);
  }
  return Estreito(caminho);
}

}  // namespace

std::string PastaDoExecutavel() {
  const std::string texto = CaminhoDoExecutavel();
  if (texto.empty()) return ".\\";
  return texto.substr(0, texto.find_last_of("\\/") + 1);
}

const bool kListagemNaOrdemDoSistema = true;

std::vector<std::string> ListarPasta(const std::string& pasta, int* erro) {
  std::vector<std::string> nomes;
  if (erro != nullptr) *erro = 0;
  // Every name ("*"), matched by the caller on its long name: a pattern such
  // as "*.xml" would also match short 8.3 names.
  const std::wstring padrao = Largo(PastaComSeparador(pasta) + "*");
  WIN32_FIND_DATAW dados;
  HANDLE busca = FindFirstFileExW(padrao.c_str(), FindExInfoBasic, &dados, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (busca == INVALID_HANDLE_VALUE) {
    // A folder without entries (a drive's empty root) finds no file: no
    // failure.
    const DWORD codigo = GetLastError();
    if (erro != nullptr && codigo != ERROR_FILE_NOT_FOUND) *erro = ErrnoDoWindows(codigo);
    return nomes;
  }
  do {
    const std::wstring_view nome = dados.cFileName;
    if (nome != L"." && nome != L"..") nomes.push_back(Estreito(nome));
  } while (FindNextFileW(busca, &dados));
  const DWORD codigo = GetLastError();
  FindClose(busca);
  if (codigo != ERROR_NO_MORE_FILES && erro != nullptr) {
    *erro = ErrnoDoWindows(codigo);
    nomes.clear();
  }
  return nomes;
}

namespace {

void Preencher(const struct _stat64& st, InfoDeArquivo& info) {
  switch (st.st_mode & _S_IFMT) {
    case _S_IFREG:
      info.Tipo = TipoDeArquivo::Comum;
      break;
    case _S_IFDIR:
      info.Tipo = TipoDeArquivo::Pasta;
      break;
    case _S_IFIFO:
      info.Tipo = TipoDeArquivo::Fifo;
      break;
    case _S_IFCHR:
      info.Tipo = TipoDeArquivo::Dispositivo;
      break;
    default:
      info.Tipo = TipoDeArquivo::Outro;
      break;
  }
  info.Tamanho = static_cast<std::int64_t>(st.st_size);
}

}  // namespace

int ConsultarCaminho(const std::string& caminho, InfoDeArquivo& info) {
  struct _stat64 st {};
  if (_wstat64(Largo(caminho).c_str(), &st) != 0) {
    // The C library's stat finds no folder named with a separator at the
    // end ("C:\Notas\") but a root; POSIX's does, and refuses a file named
    // so.
    std::string sem_separador = caminho;
    while (sem_separador.size() > 1 && EhSeparador(sem_separador.back())) sem_separador.pop_back();
    if (errno != ENOENT || sem_separador.size() == caminho.size()) return errno;
    if (_wstat64(Largo(sem_separador).c_str(), &st) != 0) return errno;
    if ((st.st_mode & _S_IFMT) != _S_IFDIR) return ENOTDIR;
  }
  Preencher(st, info);
  return 0;
}

int IdentificarArquivo(const std::string& caminho, IdentidadeDeArquivo& identidade) {
  // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so links and junctions lead
  // to their target; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened.
  // Asking for no access right reads the attributes of a file another
  // program holds open.
  HANDLE h =
      CreateFileW(Largo(caminho).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrnoDoWindows(GetLastError());
  BY_HANDLE_FILE_INFORMATION dados;
  const BOOL ok = GetFileInformationByHandle(h, &dados);
  const DWORD codigo = GetLastError();
  CloseHandle(h);
  if (!ok) return ErrnoDoWindows(codigo);
  identidade.Volume = dados.dwVolumeSerialNumber;
  identidade.Indice =
      (static_cast<std::uint64_t>(dados.nFileIndexHigh) << 32) | dados.nFileIndexLow;
  return 0;
}

int IdentificarPrograma(IdentidadeDeArquivo& identidade) {
  const std::string caminho = CaminhoDoExecutavel();
  if (caminho.empty()) return ENOENT;
  return IdentificarArquivo(caminho, identidade);
}

ArquivoParaLer::~ArquivoParaLer() {
  if (fd_ >= 0) _close(fd_);
}

int ArquivoParaLer::Abrir(const std::string& caminho) {
  fd_ = _wopen(Largo(caminho).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd_ < 0 ? errno : 0;
}

int ArquivoParaLer::Consultar(InfoDeArquivo& info) const {
  struct _stat64 st {};
  if (_fstat64(fd_, &st) != 0) return errno;
  Preencher(st, info);
  return 0;
}

// Opening a file never waits on Windows: nothing to undo.
void ArquivoParaLer::LeiturasComEspera() {}

long long ArquivoParaLer::Ler(char* destino, std::size_t n) {
  // _read counts in unsigned int and answers in int.
  const auto pedido = static_cast<unsigned>(n < static_cast<std::size_t>(INT_MAX) ? n : INT_MAX);
  return _read(fd_, destino, pedido);
}

long long ArquivoParaLer::Posicionar(long long deslocamento, int origem) {
  return _lseeki64(fd_, deslocamento, origem);
}

long long ArquivoParaLer::LerEm(char* destino, std::size_t n, std::int64_t posicao) const {
  // ReadFile with an offset reads there whatever the file's position, on a
  // handle opened for ordinary (synchronous) reads as _wopen opens it.
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED onde{};
  onde.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(posicao) & 0xFFFFFFFFu);
  onde.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(posicao) >> 32);
  const auto pedido = static_cast<DWORD>(n < 0x40000000u ? n : 0x40000000u);
  DWORD lidos = 0;
  if (!ReadFile(h, destino, pedido, &lidos, &onde)) {
    const DWORD codigo = GetLastError();
    if (codigo == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoDoWindows(codigo);
    return -1;
  }
  return static_cast<long long>(lidos);
}

ArquivoParaGravar::~ArquivoParaGravar() {
  if (fd_ >= 0) _close(fd_);
}

int ArquivoParaGravar::Abrir(const std::string& caminho) {
  fd_ = _wopen(Largo(caminho).c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
  return fd_ < 0 ? errno : 0;
}

int ArquivoParaGravar::Gravar(const char* dados, std::size_t n) {
  while (n > 0) {
    // _write counts in unsigned int and answers in int.
    const auto pedido = static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30));
    const int gravados = _write(fd_, dados, pedido);
    if (gravados < 0) return errno;
    if (gravados == 0) return ENOSPC;
    dados += gravados;
    n -= static_cast<std::size_t>(gravados);
  }
  return 0;
}

int ArquivoParaGravar::Fechar() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || _close(fd) == 0 ? 0 : errno;
}

namespace {

// The hold of an ArquivoReservado: a lock of one byte far past any data the
// file will hold, so the lock, which Windows enforces on reads and writes,
// never stands in the way of the writing of the file itself (by this handle
// or another). The system drops it when the handle is closed, and closes
// the handles of a process that ends.
bool Travar(HANDLE h) {
  OVERLAPPED onde{};
  onde.Offset = 0;
  onde.OffsetHigh = 0x40000000;  // 2^62
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &onde) != 0;
}

// True when the file of `h` is to be deleted once its handles close.
bool ParaApagar(HANDLE h) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

}  // namespace

ArquivoReservado::~ArquivoReservado() { Soltar(); }

void ArquivoReservado::Soltar() {
  if (reserva_ != -1) CloseHandle(reinterpret_cast<HANDLE>(reserva_));
  reserva_ = -1;
}

int ArquivoReservado::Criar(std::string& caminho) {
  Soltar();
  // The process, a counter and the clock make the name; one taken already
  // (a leftover of an earlier run) just means another try.
  static std::atomic<unsigned> contador{0};
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    char sufixo[64];
    std::snprintf(sufixo, sizeof sufixo, "%lx-%x-%llx",
                  static_cast<unsigned long>(GetCurrentProcessId()), contador.fetch_add(1),
                  static_cast<unsigned long long>(GetTickCount64() & 0xFFFFF));
    const std::string nome = caminho + sufixo;
    // Shared for writing and deleting: the file can still be written by
    // other opens, renamed over its target and removed while held. Reading
    // is the least right a lock needs.
    HANDLE h = CreateFileW(Largo(nome).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD codigo = GetLastError();
      if (codigo == ERROR_FILE_EXISTS || codigo == ERROR_ALREADY_EXISTS) continue;
      return ErrnoDoWindows(codigo);
    }
    if (!Travar(h)) {
      // Another run found the new file unheld and is removing it: another
      // name. A file system without locks leaves it unheld.
      if (GetLastError() == ERROR_LOCK_VIOLATION) {
        CloseHandle(h);
        continue;
      }
    } else if (ParaApagar(h)) {
      CloseHandle(h);
      continue;
    }
    reserva_ = reinterpret_cast<std::intptr_t>(h);
    caminho = nome;
    return 0;
  }
  return EEXIST;
}

int RemoverSeAbandonado(const std::string& caminho) {
  // The link itself, were it one, not what it leads to.
  HANDLE h = CreateFileW(Largo(caminho).c_str(), GENERIC_READ | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrnoDoWindows(GetLastError());
  int resultado = 0;
  BY_HANDLE_FILE_INFORMATION dados;
  if (!GetFileInformationByHandle(h, &dados)) {
    resultado = ErrnoDoWindows(GetLastError());
  } else if ((dados.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
             0) {
    resultado = EINVAL;
  } else if (!Travar(h)) {
    // Held by a live process, or a file system that cannot say.
    resultado = EBUSY;
  } else {
    FILE_DISPOSITION_INFO apagar{};
    apagar.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &apagar, sizeof apagar)) {
      resultado = ErrnoDoWindows(GetLastError());
    }
  }
  // The file goes as the handle closes, which drops the hold.
  CloseHandle(h);
  return resultado;
}

int RemoverArquivo(const std::string& caminho) {
  return _wunlink(Largo(caminho).c_str()) == 0 ? 0 : errno;
}

int GravarNoDisco(const std::string& caminho) {
  const int fd = _wopen(Largo(caminho).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return errno;
  const int resultado = _commit(fd) == 0 ? 0 : errno;
  _close(fd);
  return resultado;
}

int SubstituirArquivo(const std::string& novo, const std::string& alvo) {
  // The C library's rename refuses an existing target. MOVEFILE_WRITE_THROUGH
  // returns once the move is on the disk, so the folder needs no sync.
  if (MoveFileExW(Largo(novo).c_str(), Largo(alvo).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ErrnoDoWindows(GetLastError());
}

namespace {

// What silencing standard error needs, taken as the program loads: the NUL
// device, and a descriptor that keeps standard error while it is silenced
// (NUL again while it is not). Neither inherited.
struct ReservaDaSaidaDeErro {
  ReservaDaSaidaDeErro() {
    nulo = _open("NUL", _O_WRONLY | _O_NOINHERIT);
    guarda = nulo >= 0 ? _dup(nulo) : -1;
  }
  int nulo = -1;
  int guarda = -1;
  std::mutex mutex;
  int silenciadas = 0;  // objects alive
};

ReservaDaSaidaDeErro& ReservaDaSaida() {
  static ReservaDaSaidaDeErro reserva;
  return reserva;
}

// Taken while the program loads, not when first needed.
[[maybe_unused]] const bool kReservaFeita = (ReservaDaSaida(), true);

}  // namespace

SaidaDeErroSilenciada::SaidaDeErroSilenciada() {
  std::fflush(stderr);
  ReservaDaSaidaDeErro& r = ReservaDaSaida();
  const std::lock_guard<std::mutex> trava(r.mutex);
  if (r.nulo < 0 || r.guarda < 0) return;
  // _dup2 reuses descriptors that are open already: none is made. For
  // descriptor 2 it also sets the process's standard error handle.
  if (r.silenciadas == 0) {
    if (_dup2(2, r.guarda) != 0) return;
    if (_dup2(r.nulo, 2) != 0) {
      _dup2(r.nulo, r.guarda);
      return;
    }
  }
  ++r.silenciadas;
  silenciada_ = true;
}

SaidaDeErroSilenciada::~SaidaDeErroSilenciada() {
  const int numero = errno;
  std::fflush(stderr);
  if (silenciada_) {
    ReservaDaSaidaDeErro& r = ReservaDaSaida();
    const std::lock_guard<std::mutex> trava(r.mutex);
    if (--r.silenciadas == 0) {
      _dup2(r.guarda, 2);
      _dup2(r.nulo, r.guarda);
    }
  }
  errno = numero;
}

std::optional<Separadores> SeparadoresDoSistema(const std::string& nome_locale) {
  // "pt_BR.UTF-8" is "pt-BR" to Windows; an empty name asks for the user's
  // regional settings (LOCALE_NAME_USER_DEFAULT).
  std::wstring nome;
  if (!nome_locale.empty()) {
    nome = Largo(nome_locale.substr(0, nome_locale.find_first_of(".@")));
    for (wchar_t& c : nome) {
      if (c == L'_') c = L'-';
    }
  }
  const wchar_t* local = nome_locale.empty() ? LOCALE_NAME_USER_DEFAULT : nome.c_str();
  wchar_t decimal[16];
  wchar_t grupo[16];
  if (GetLocaleInfoEx(local, LOCALE_SDECIMAL, decimal, 16) == 0 ||
      GetLocaleInfoEx(local, LOCALE_STHOUSAND, grupo, 16) == 0) {
    return std::nullopt;
  }
  return Separadores{Estreito(decimal), Estreito(grupo)};
}

// msvcrt.dll has no UTF-8 locale and no locale per thread to set one in;
// libarchive does not need it there (see Plataforma.h).
CaracteresEmUtf8::CaracteresEmUtf8() {}

CaracteresEmUtf8::~CaracteresEmUtf8() {}

namespace {

// The fallback where the C library has no locale per thread (msvcrt.dll, the
// one mingw-w64 links: its _configthreadlocale refuses): LC_NUMERIC of the
// whole process is "C" while any thread needs it, and comes back when the
// last one is done. Nothing else in the program reads numbers through the C
// library's locale (Qt formats its own; the core uses to_chars/from_chars).
std::mutex numeros_mutex;
int numeros_usuarios = 0;
std::string numeros_do_processo;

}  // namespace

struct NumerosNoPadraoC::Estado {
  bool por_thread;
  int modo_anterior;
  std::string numeros_anteriores;
};

NumerosNoPadraoC::NumerosNoPadraoC() {
  // The Windows C library has no uselocale: a locale of this thread's own,
  // with the C rules for numbers.
  const int modo = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  if (modo != -1) {
    const char* atual = std::setlocale(LC_NUMERIC, nullptr);
    std::string anteriores = atual != nullptr ? atual : "C";
    if (std::setlocale(LC_NUMERIC, "C") == nullptr) {
      _configthreadlocale(modo);
      return;
    }
    estado_ = std::make_unique<Estado>(Estado{true, modo, std::move(anteriores)});
    return;
  }
  const std::lock_guard<std::mutex> trava(numeros_mutex);
  if (numeros_usuarios == 0) {
    const char* atual = std::setlocale(LC_NUMERIC, nullptr);
    numeros_do_processo = atual != nullptr ? atual : "C";
    if (numeros_do_processo != "C" && std::setlocale(LC_NUMERIC, "C") == nullptr) return;
  }
  ++numeros_usuarios;
  estado_ = std::make_unique<Estado>(Estado{false, 0, {}});
}

NumerosNoPadraoC::~NumerosNoPadraoC() {
  if (!estado_) return;
  if (estado_->por_thread) {
    std::setlocale(LC_NUMERIC, estado_->numeros_anteriores.c_str());
    _configthreadlocale(estado_->modo_anterior);
    return;
  }
  const std::lock_guard<std::mutex> trava(numeros_mutex);
  if (--numeros_usuarios == 0 && numeros_do_processo != "C") {
    std::setlocale(LC_NUMERIC, numeros_do_processo.c_str());
  }
}

std::vector<std::string> ArgumentosDoPrograma(int, char**) {
  std::vector<std::string> argumentos;
  int n = 0;
  LPWSTR* lista = CommandLineToArgvW(GetCommandLineW(), &n);
  if (lista == nullptr) return argumentos;
  for (int i = 1; i < n; ++i) argumentos.push_back(Estreito(lista[i]));
  LocalFree(lista);
  return argumentos;
}

namespace {

// A standard stream for UTF-8 text: on a console each complete character
// goes out through WriteConsoleW; to a file or a pipe the bytes go out as
// they are, "\n" included (no "\r\n": the same bytes as on Linux). The
// handle is asked for at every write, since the C library may swap it (see
// SaidaDeErroSilenciada).
class SaidaDoConsole : public std::streambuf {
 public:
  explicit SaidaDoConsole(DWORD qual) : qual_(qual) {}
  ~SaidaDoConsole() override { Descarregar(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pendente_.push_back(traits_type::to_char_type(c));
    if (pendente_.size() >= 4096) Descarregar();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pendente_.append(s, static_cast<std::size_t>(n));
    if (pendente_.size() >= 4096) Descarregar();
    return n;
  }
  int sync() override {
    Descarregar();
    return 0;
  }

 private:
  void Descarregar() {
    if (pendente_.empty()) return;
    HANDLE h = GetStdHandle(qual_);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
      pendente_.clear();
      return;
    }
    DWORD modo = 0;
    if (!GetConsoleMode(h, &modo)) {
      EscreverBytes(h, pendente_);
      pendente_.clear();
      return;
    }
    // A character cut between two writes waits for its last bytes.
    std::size_t completo = pendente_.size();
    for (std::size_t k = 1; k <= 3 && k <= pendente_.size(); ++k) {
      const auto c = static_cast<unsigned char>(pendente_[pendente_.size() - k]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t tamanho = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (tamanho > k) completo = pendente_.size() - k;
      break;
    }
    const std::wstring texto = Largo(std::string_view(pendente_).substr(0, completo));
    for (std::size_t feito = 0; feito < texto.size();) {
      DWORD escritos = 0;
      const auto parte = static_cast<DWORD>(std::min<std::size_t>(texto.size() - feito, 8192));
      if (!WriteConsoleW(h, texto.data() + feito, parte, &escritos, nullptr) || escritos == 0) {
        break;
      }
      feito += escritos;
    }
    pendente_.erase(0, completo);
  }
  static void EscreverBytes(HANDLE h, const std::string& bytes) {
    for (std::size_t feito = 0; feito < bytes.size();) {
      DWORD escritos = 0;
      const auto parte = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - feito, 1 << 20));
      if (!WriteFile(h, bytes.data() + feito, parte, &escritos, nullptr) || escritos == 0) break;
      feito += escritos;
    }
  }

  DWORD qual_;
  std::string pendente_;
};

}  // namespace

std::ostream& SaidaPadrao() {
  static SaidaDoConsole buffer(STD_OUTPUT_HANDLE);
  static std::ostream saida(&buffer);
  return saida;
}

std::ostream& SaidaDeErro() {
  static SaidaDoConsole buffer(STD_ERROR_HANDLE);
  static std::ostream saida(&buffer);
  return saida;
}

bool SaidaDeErroEhTerminal() {
  // _isatty is true for the NUL device too; a console answers GetConsoleMode.
  DWORD modo = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &modo) != 0;
}

namespace {

// Where the console's requests go; set once, before the handler is installed.
Cancelamento* destino_dos_sinais = nullptr;

BOOL WINAPI AoEventoDoConsole(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      destino_dos_sinais->Pedir(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      destino_dos_sinais->Pedir(SIGTERM);
      // Returning would end the process at once, with a temporary workbook
      // left behind. This thread waits instead while the run stops and
      // cleans up; the run's end ends the process, or Windows does after
      // its grace period.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void EncaminharPedidosDeInterrupcao(Cancelamento& destino) {
  destino_dos_sinais = &destino;
  SetConsoleCtrlHandler(AoEventoDoConsole, TRUE);
}

void AbrirComOSistema(const std::string& caminho) {
  // Some file associations are COM objects, which the shell expects to find
  // in a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteW(nullptr, L"open", Largo(caminho).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}

// The Windows C library takes the zone from the system once.
void LerFusoHorarioUmaVez() {}

void DevolverMemoriaLivre() {}

std::optional<std::uint64_t> LimiteDeEnderecos() { return std::nullopt; }

unsigned ProcessadoresDisponiveis() {
  DWORD_PTR do_processo = 0, do_sistema = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &do_processo, &do_sistema) && do_processo != 0) {
    unsigned n = 0;
    for (; do_processo != 0; do_processo &= do_processo - 1) ++n;
    return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace tavolux
