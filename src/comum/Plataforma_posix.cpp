// The operating system's operations on Linux and other POSIX systems (see
// Plataforma.h). Paths are bytes here, passed on as they come.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "comum/Cancelamento.h"
#include "comum/Plataforma.h"

extern char** environ;

namespace tavolux {

std::filesystem::path CaminhoDoSistema(const std::string& caminho) { return caminho; }

std::string TextoDoCaminho(const std::filesystem::path& caminho) { return caminho.string(); }

const char kSeparadorDePastas = '/';

// "/dados" becomes "/dados/", "/dados/" stays as it is and "" becomes "/". The empty test must
// come first, because back() on an empty string is undefined.
std::string PastaComSeparador(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

std::string PastaDoExecutavel() {
  char caminho[PATH_MAX];
  // readlink writes no terminating zero, so its count is what delimits the text built below.
  const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
  if (n <= 0) return "./";
  std::string texto(caminho, static_cast<std::size_t>(n));
  // In "/opt/app/prog" the last slash is at 8, so the first 9 characters, "/opt/app/", are
  // returned.
  return texto.substr(0, texto.rfind('/') + 1);
}

const bool kListagemNaOrdemDoSistema = false;

std::vector<std::string> ListarPasta(const std::string& pasta, int* erro) {
  std::vector<std::string> nomes;
  if (erro != nullptr) *erro = 0;
  DIR* dir = opendir(pasta.c_str());
  if (dir == nullptr) {
    if (erro != nullptr) *erro = errno;
    return nomes;
  }
  for (;;) {
    // readdir returns null both at the end and on a failure; only errno
    // tells them apart.
    errno = 0;
    const dirent* entrada = readdir(dir);
    if (entrada == nullptr) {
      if (errno != 0 && erro != nullptr) *erro = errno;
      break;
    }
    const std::string_view nome = entrada->d_name;
    // The name is copied because the entry belongs to the directory stream, and the next readdir
    // may overwrite it.
    if (nome != "." && nome != "..") nomes.emplace_back(nome);
  }
  closedir(dir);
  // A listing cut short by a failure is emptied, so a caller that asked for the error does not
  // take part of a folder for the whole.
  if (erro != nullptr && *erro != 0) nomes.clear();
  return nomes;
}

namespace {

// Shared by the query by path and the query of an open file, so both classify alike. Character and
// block devices are both Dispositivo.
void Preencher(const struct stat& st, InfoDeArquivo& info) {
  info.Tipo = S_ISREG(st.st_mode)                          ? TipoDeArquivo::Comum
              : S_ISDIR(st.st_mode)                        ? TipoDeArquivo::Pasta
              : S_ISFIFO(st.st_mode)                       ? TipoDeArquivo::Fifo
              : S_ISSOCK(st.st_mode)                       ? TipoDeArquivo::Socket
              : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? TipoDeArquivo::Dispositivo
                                                           : TipoDeArquivo::Outro;
  info.Tamanho = static_cast<std::int64_t>(st.st_size);
}

}  // namespace

int ConsultarCaminho(const std::string& caminho, InfoDeArquivo& info) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return errno;
  Preencher(st, info);
  return 0;
}

int IdentificarArquivo(const std::string& caminho, IdentidadeDeArquivo& identidade) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return errno;
  // Inode numbers repeat from one file system to another, so the device number has to be part of
  // the identity.
  identidade.Volume = static_cast<std::uint64_t>(st.st_dev);
  identidade.Indice = static_cast<std::uint64_t>(st.st_ino);
  return 0;
}

int IdentificarPrograma(IdentidadeDeArquivo& identidade) {
  // The system's link to the file the process runs, whatever path started
  // it.
  return IdentificarArquivo("/proc/self/exe", identidade);
}

ArquivoParaLer::~ArquivoParaLer() {
  if (fd_ >= 0) ::close(fd_);
}

int ArquivoParaLer::Abrir(const std::string& caminho) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; O_NOCTTY keeps a terminal
  // opened by mistake from becoming the process's controlling one.
  fd_ = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

// Asks the descriptor, not the path, so the answer stays about the opened file even if its name
// now leads elsewhere.
int ArquivoParaLer::Consultar(InfoDeArquivo& info) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  Preencher(st, info);
  return 0;
}

void ArquivoParaLer::LeiturasComEspera() {
  const int estado = ::fcntl(fd_, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
  // O_NONBLOCK is taken out.
  if (estado != -1) ::fcntl(fd_, F_SETFL, estado & ~O_NONBLOCK);
}

long long ArquivoParaLer::Ler(char* destino, std::size_t n) {
  for (;;) {
    const ssize_t lidos = ::read(fd_, destino, n);
    if (lidos < 0 && errno == EINTR) continue;
    // May be fewer than `n` bytes before the end of the file; only 0 means the end.
    return lidos;
  }
}

long long ArquivoParaLer::Posicionar(long long deslocamento, int origem) {
  return static_cast<long long>(::lseek(fd_, static_cast<off_t>(deslocamento), origem));
}

long long ArquivoParaLer::LerEm(char* destino, std::size_t n, std::int64_t posicao) const {
  for (;;) {
    const ssize_t lidos = ::pread(fd_, destino, n, static_cast<off_t>(posicao));
    if (lidos < 0 && errno == EINTR) continue;
    return lidos;
  }
}

ArquivoParaGravar::~ArquivoParaGravar() {
  if (fd_ >= 0) ::close(fd_);
}

int ArquivoParaGravar::Abrir(const std::string& caminho) {
  // Without O_CREAT a missing file is not created: the open fails with ENOENT.
  fd_ = ::open(caminho.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

int ArquivoParaGravar::Gravar(const char* dados, std::size_t n) {
  while (n > 0) {
    // write may take only part of the data: if it takes 4 of 10 bytes, the pointer moves on 4 and
    // the loop goes round for the other 6.
    const ssize_t gravados = ::write(fd_, dados, n);
    if (gravados < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Going round again on zero could loop forever.
    if (gravados == 0) return ENOSPC;
    dados += gravados;
    n -= static_cast<std::size_t>(gravados);
  }
  return 0;
}

int ArquivoParaGravar::Fechar() {
  const int fd = fd_;
  // Cleared before the close, so the destructor does not close the same number again, which by
  // then may belong to another file. A second Fechar finds -1 and returns 0.
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

namespace {

// True while the open file `fd` is still the one named `caminho`: neither
// removed nor replaced since it was opened.
bool AindaNoLugar(int fd, const std::string& caminho) {
  struct stat aberto {};
  struct stat nomeado {};
  return ::fstat(fd, &aberto) == 0 && aberto.st_nlink > 0 &&
         ::stat(caminho.c_str(), &nomeado) == 0 && nomeado.st_dev == aberto.st_dev &&
         nomeado.st_ino == aberto.st_ino;
}

}  // namespace

// The hold is a BSD lock (flock) on a descriptor kept open: it belongs to
// that open file, not to the process as fcntl's locks do (which another
// open and close of the same file by this process would drop), two opens in
// one process exclude each other, and the system drops it when the process
// dies. NFS carries it to the server.
ArquivoReservado::~ArquivoReservado() { Soltar(); }

void ArquivoReservado::Soltar() {
  if (reserva_ >= 0) ::close(static_cast<int>(reserva_));
  reserva_ = -1;
}

int ArquivoReservado::Criar(std::string& caminho) {
  Soltar();
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    std::string modelo = caminho + "XXXXXX";
    // Not inherited: a program started later would keep the hold alive.
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // mkstemp creates the file private (0600).
    ::fchmod(fd, 0666 & ~mascara);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Another run found the new file unheld and is removing it: another
      // name. A file system without locks leaves it unheld.
      if (errno == EWOULDBLOCK) {
        ::close(fd);
        continue;
      }
    } else if (!AindaNoLugar(fd, modelo)) {
      // Removed by another run before the hold was taken.
      ::close(fd);
      continue;
    }
    reserva_ = fd;
    caminho = std::move(modelo);
    return 0;
  }
  return EEXIST;
}

int RemoverSeAbandonado(const std::string& caminho) {
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int resultado = 0;
  if (::fstat(fd, &st) != 0) {
    resultado = errno;
  } else if (!S_ISREG(st.st_mode)) {
    resultado = EINVAL;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held by a live process, or a file system that cannot say.
    resultado = EBUSY;
  } else if (!AindaNoLugar(fd, caminho)) {
    resultado = ENOENT;
  } else if (::unlink(caminho.c_str()) != 0) {
    resultado = errno;
  }
  // Closing drops the hold, after the name is gone.
  ::close(fd);
  return resultado;
}

int RemoverArquivo(const std::string& caminho) {
  return ::unlink(caminho.c_str()) == 0 ? 0 : errno;
}

int GravarNoDisco(const std::string& caminho) {
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is taken before the close, which could replace it.
  const int resultado = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return resultado;
}

int SubstituirArquivo(const std::string& novo, const std::string& alvo) {
  if (::rename(novo.c_str(), alvo.c_str()) != 0) return errno;
  // The rename is durable once the folder is synced; the file itself is
  // complete already, so a failure here is not reported.
  const std::string::size_type barra = alvo.rfind('/');
  // The slash is kept so that "/a.xlsx" gives "/", not an empty path; a bare name gives the
  // current folder.
  const std::string pasta = barra == std::string::npos ? "." : alvo.substr(0, barra + 1);
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return 0;
}

namespace {

// What silencing standard error needs, taken as the program loads: the null
// device, and a descriptor that keeps standard error while it is silenced
// (the null device again while it is not). Both above 2, not inherited.
struct ReservaDaSaidaDeErro {
  ReservaDaSaidaDeErro() {
    const int aberto = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (aberto < 0) return;
    nulo = ::fcntl(aberto, F_DUPFD_CLOEXEC, 3);
    guarda = nulo >= 0 ? ::fcntl(nulo, F_DUPFD_CLOEXEC, 3) : -1;
    ::close(aberto);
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
  // dup2 and dup3 reuse descriptors that are open already: none is made.
  if (r.silenciadas == 0) {
    if (::dup3(STDERR_FILENO, r.guarda, O_CLOEXEC) < 0) return;
    if (::dup2(r.nulo, STDERR_FILENO) < 0) {
      ::dup3(r.nulo, r.guarda, O_CLOEXEC);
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
      ::dup2(r.guarda, STDERR_FILENO);
      ::dup3(r.nulo, r.guarda, O_CLOEXEC);
    }
  }
  errno = numero;
}

std::optional<Separadores> SeparadoresDoSistema(const std::string& nome_locale) {
  // newlocale would read an empty name as the environment's locale, so it is answered here.
  if (nome_locale.empty()) return std::nullopt;
  locale_t local = newlocale(LC_NUMERIC_MASK, nome_locale.c_str(), static_cast<locale_t>(0));
  if (local == static_cast<locale_t>(0)) return std::nullopt;
  Separadores sep{nl_langinfo_l(RADIXCHAR, local), nl_langinfo_l(THOUSEP, local)};
  freelocale(local);
  return sep;
}

namespace {

// LC_CTYPE of C.UTF-8 over the C locale, made once and kept for the
// process's life (a locale object is read-only once made, so threads share
// it). Null when the C library does not know C.UTF-8.
locale_t LocaleUtf8() {
  static const locale_t local = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return local;
}

}  // namespace

CaracteresEmUtf8::CaracteresEmUtf8() {
  const locale_t utf8 = LocaleUtf8();
  // uselocale returns the previous locale, which is not null even for a thread on the process
  // locale; a null `anterior_` therefore means nothing was switched.
  if (utf8 != static_cast<locale_t>(0)) anterior_ = uselocale(utf8);
}

CaracteresEmUtf8::~CaracteresEmUtf8() {
  if (anterior_ != nullptr) uselocale(static_cast<locale_t>(anterior_));
}

// `proprio` is owned and freed by the destructor; `anterior` is only put back, never freed here.
struct NumerosNoPadraoC::Estado {
  locale_t proprio;
  locale_t anterior;
};

NumerosNoPadraoC::NumerosNoPadraoC() {
  // duplocale accepts LC_GLOBAL_LOCALE, what uselocale reports for a thread
  // that follows the process locale.
  const locale_t copia = duplocale(uselocale(static_cast<locale_t>(0)));
  if (copia == static_cast<locale_t>(0)) return;
  // On success newlocale takes over `copia`, which must not be used or freed again; on failure
  // `copia` is untouched and still has to be freed.
  const locale_t proprio = newlocale(LC_NUMERIC_MASK, "C", copia);
  if (proprio == static_cast<locale_t>(0)) {
    freelocale(copia);
    return;
  }
  estado_ = std::make_unique<Estado>(Estado{proprio, uselocale(proprio)});
}

NumerosNoPadraoC::~NumerosNoPadraoC() {
  if (!estado_) return;
  // The thread must leave `proprio` before it is freed, since freeing a locale in use is
  // undefined.
  uselocale(estado_->anterior);
  freelocale(estado_->proprio);
}

std::vector<std::string> ArgumentosDoPrograma(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::ostream& SaidaPadrao() { return std::cout; }

std::ostream& SaidaDeErro() { return std::cerr; }

bool SaidaDeErroEhTerminal() { return isatty(STDERR_FILENO) != 0; }

namespace {

// Where the signals go; set once, before the handlers are installed.
Cancelamento* destino_dos_sinais = nullptr;

void AoReceberSinal(int sinal) { destino_dos_sinais->Pedir(sinal); }

}  // namespace

void EncaminharPedidosDeInterrupcao(Cancelamento& destino) {
  // Only the address is kept, so `destino` must outlive any signal that may still arrive.
  destino_dos_sinais = &destino;
  // The zeroed flags leave SA_RESTART out, so a blocked read or write can return EINTR; Ler and
  // Gravar then try again.
  struct sigaction acao {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
}

void AbrirComOSistema(const std::string& caminho) {
  // The desktop's opener, without a shell.
  pid_t pid = 0;
  std::string programa = "xdg-open";
  // The path travels as a single argument, so spaces and quotes in it need no escaping.
  char* argv[] = {programa.data(), const_cast<char*>(caminho.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    // Collects the child so it does not stay a zombie; the call blocks until xdg-open ends.
    waitpid(pid, &status, 0);
  }
}

void LerFusoHorarioUmaVez() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}

void DevolverMemoriaLivre() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::optional<std::uint64_t> LimiteDeEnderecos() {
  struct rlimit limite {};
  if (getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limite.rlim_cur);
}

unsigned ProcessadoresDisponiveis() {
#if defined(__linux__)
  cpu_set_t conjunto;
  if (sched_getaffinity(0, sizeof conjunto, &conjunto) == 0) {
    const int n = CPU_COUNT(&conjunto);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  // Reached when the affinity cannot be read; hardware_concurrency may answer 0 for "unknown",
  // which becomes 1.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace tavolux
